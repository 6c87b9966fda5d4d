#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace norvane {

// Paints a window at most once a display frame, about 30 times a second,
// and never inside the handler that asked for it. A device waits for each
// answer and sends its next message, hundreds a second; a paint inside the
// handler of a message (a progress bar repaints itself at once) would hold
// up its answer. Every request to paint waits for the frame timer, which
// fires once the handler has returned (its answer written) and paints
// everything that changed meanwhile in one go, and only when something did.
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
    // While the frame begins, what its handlers mark is painted right after.
    bool m_beginning = false;
    bool m_painting = false;
};

} // namespace norvane
