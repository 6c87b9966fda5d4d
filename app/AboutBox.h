#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace norvane {

// The About box: the application icon, the program's title and its maker,
// with room for the window manager to show the whole caption.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* owner);

    QLabel* icon;
    QLabel* title;
    QLabel* maker;
    QPushButton* ok;
};

} // namespace norvane
