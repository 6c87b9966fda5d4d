#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// While it lives, answers every modal message box of the program by clicking
// its Yes button as the operator does (a box without one, such as an error
// box, by its default button), and keeps the caption and text of each.
class YesClicker : public QObject {
    Q_OBJECT
public:
    YesClicker();

    // "caption: text" of each box answered, in order.
    const QStringList &answered() const { return m_answered; }

private:
    void answer();

    QTimer m_timer;
    QStringList m_answered;
};
