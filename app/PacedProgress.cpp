/*
 * Holds the newest value and text, marks them pending and asks for a display frame, whose started
 * signal writes both to the bar.
 */
#include "app/PacedProgress.h"

#include "app/DisplayFrame.h"

#include <QProgressBar>

namespace norvane {

// Both copies start from the bar, so setting what it already shows requests no frame.
PacedProgress::PacedProgress(QProgressBar* bar, DisplayFrame& frame, QObject* parent)
    : QObject(parent)
    , m_bar(bar)
    , m_frame(frame)
    , m_value(bar->value())
    , m_format(bar->format())
{
    connect(&m_frame, &DisplayFrame::started, this, &PacedProgress::apply);
}

void PacedProgress::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    m_pending = true;
    m_frame.request();
}

void PacedProgress::setFormat(const QString& format)
{
    if (format == m_format)
        return;
    m_format = format;
    m_pending = true;
    m_frame.request();
}

void PacedProgress::applyNow()
{
    // Forced, so the bar is written even when nothing was pending.
    m_pending = true;
    apply();
}

void PacedProgress::apply()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_bar->setFormat(m_format);
    m_bar->setValue(m_value);
}

} // namespace norvane
