#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace norvane {

// Paints a window at most once a display frame, about 30 times a second.
// A device answers at once and sends its next message, hundreds a second;
// painting after every message (a progress bar repaints itself at once on
// every step) would take longer than the message and hold up the next one.
// Requests to paint that come within a frame of the last picture wait for
// the next frame, which paints everything that changed meanwhile in one go.
// Nothing is ever left unpainted: what is marked for painting is painted at
// the latest one frame later, and exposed parts of the window at once.
class DisplayFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 33;

    explicit DisplayFrame(QWidget* window);

    // Something that the next frame is to show has changed.
    void request();

signals:
    // A frame begins: bring scroll ranges up to date and mark what is to be
    // painted; the window is painted right after.
    void started();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();
    void paint();
    int msToNextFrame() const;

    QWidget* m_window;
    QTimer m_next;
    QElapsedTimer m_sinceLast;
    bool m_painting = false;
};

} // namespace norvane
