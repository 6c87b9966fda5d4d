#pragma once

#include <QObject>
#include <QString>

class QProgressBar;

namespace norvane {

class DisplayFrame;

// The progress bar as a session steps it, hundreds of times a second: a
// QProgressBar repaints itself and measures its text on every new value, so
// the value and the text are kept here and applied to the bar when the next
// display frame begins, at most once a frame and only when they changed.
class PacedProgress : public QObject {
    Q_OBJECT
public:
    PacedProgress(QProgressBar* bar, DisplayFrame& frame, QObject* parent = nullptr);

    QProgressBar* bar() const { return m_bar; }

    // What the bar is to show from the next frame on.
    void setValue(int value);
    void setFormat(const QString& format);
    // Shows what waits at once: the bar is reset while no message waits for
    // an answer.
    void applyNow();

private:
    void apply();

    QProgressBar* m_bar;
    DisplayFrame& m_frame;
    int m_value;
    QString m_format;
    bool m_pending = false;
};

} // namespace norvane
