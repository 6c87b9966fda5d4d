#include "app/DisplayFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace norvane {

DisplayFrame::DisplayFrame(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &DisplayFrame::paint);
    // Every request to paint any part of a window reaches the window itself.
    m_window->installEventFilter(this);
}

void DisplayFrame::request()
{
    if (!m_next.isActive())
        m_next.start(msToNextFrame());
}

int DisplayFrame::msToNextFrame() const
{
    if (!m_sinceLast.isValid())
        return 0;
    return static_cast<int>(std::clamp<qint64>(IntervalMs - m_sinceLast.elapsed(), 0, IntervalMs));
}

void DisplayFrame::begin()
{
    m_next.stop();
    m_sinceLast.start();
    m_beginning = true;
    emit started();
    m_beginning = false;
}

void DisplayFrame::paint()
{
    begin();
    QEvent request(QEvent::UpdateRequest);
    m_painting = true;
    QCoreApplication::sendEvent(m_window, &request);
    m_painting = false;
}

bool DisplayFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_painting)
        return false;
    // What is marked stays marked; the frame paints it.
    if (!m_beginning)
        request();
    return true;
}

} // namespace norvane
