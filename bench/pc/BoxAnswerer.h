#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace norvane::bench {

// Plays the operator at the program's modal boxes: Yes to the old-data
// question; any other box is unexpected during a benchmark, so it is noted
// and closed with its first button.
class BoxAnswerer : public QObject {
    Q_OBJECT
public:
    BoxAnswerer();

    // A paused answerer does not wake the event loop.
    void pause() { m_timer.stop(); }
    void resume() { m_timer.start(); }

signals:
    void unexpectedBox(const QString& text);

private:
    void look();

    QTimer m_timer;
    bool m_busy = false;
};

} // namespace norvane::bench
