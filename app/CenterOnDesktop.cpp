#include "app/CenterOnDesktop.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace norvane {

namespace {

QMargins frameMargins(const QWidget* window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The window's own frame once the window manager has framed it; before, the
// frame of a shown window of the program, its owner first.
QMargins expectedFrame(const QWidget* window)
{
    const QMargins own = frameMargins(window);
    if (!own.isNull())
        return own;
    QWidgetList others = QApplication::topLevelWidgets();
    if (const QWidget* owner = window->parentWidget())
        others.prepend(owner->window());
    for (const QWidget* other : std::as_const(others)) {
        if (other == window || !other->isVisible())
            continue;
        const QMargins frame = frameMargins(other);
        if (!frame.isNull())
            return frame;
    }
    return {};
}

QScreen* screenFor(const QWidget* window)
{
    if (!window->isVisible()) {
        const QWidget* owner = window->parentWidget();
        if (owner && owner->window()->isVisible())
            return owner->window()->screen();
    }
    return window->screen();
}

void moveToCentre(QWidget* window)
{
    const QScreen* screen = screenFor(window);
    if (!screen)
        return;
    const QMargins frame = expectedFrame(window);
    const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                              window->size().grownBy(frame),
                                              screen->availableGeometry());
    // Qt takes the position of a native window for its frame's where it knows
    // the frame, else for its client area's.
    const bool frameKnown = !frameMargins(window).isNull();
    const QPoint target = frameKnown ? centred.topLeft()
                                     : centred.topLeft() + QPoint(frame.left(), frame.top());
    const QPoint now = frameKnown ? window->frameGeometry().topLeft() : window->geometry().topLeft();
    if (now != target)
        window->move(target);
}

// Keeps a window centred while it shows: its size may still change as it
// shows (a message box sizes itself then), and its frame becomes known once
// the window manager has framed it. A window manager that frames a window
// without moving it sends no event for it, so the watch also looks now and
// then, for a second at most. After that the window is the operator's to move.
class CentringWatch : public QObject {
    Q_OBJECT
public:
    explicit CentringWatch(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        m_looks.setInterval(25);
        connect(&m_looks, &QTimer::timeout, this, [this] {
            recentre();
            if (++m_looksTaken >= 40)
                disarm();
        });
    }

    void arm()
    {
        m_armed = true;
        m_looksTaken = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || !m_armed)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            m_looks.start();
            recentre();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            recentre();
            break;
        case QEvent::Hide:
            disarm();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void recentre()
    {
        if (!m_armed || !m_window->isVisible())
            return;
        m_armed = false; // the move below must not come back here
        moveToCentre(m_window);
        m_armed = true;
        if (!frameMargins(m_window).isNull())
            disarm();
    }

    void disarm()
    {
        m_armed = false;
        m_looks.stop();
    }

    QWidget* m_window;
    QTimer m_looks;
    int m_looksTaken = 0;
    bool m_armed = false;
};

} // namespace

void centerOnDesktop(QWidget* window)
{
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    // Without a native window Qt keeps a position aside until it makes one;
    // with it, every showing follows the rule above.
    window->winId();
    auto* watch = window->findChild<CentringWatch*>(QString(), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new CentringWatch(window);
    moveToCentre(window);
    watch->arm();
}

} // namespace norvane

#include "CenterOnDesktop.moc"
