#include "app/PaintPacer.h"

#include <QWidget>

namespace norvane {

PaintPacer::PaintPacer(QList<QWidget*> widgets, int intervalMs, QObject* parent)
    : QObject(parent)
    , m_widgets(std::move(widgets))
{
    m_release.setSingleShot(true);
    m_release.setInterval(intervalMs);
    connect(&m_release, &QTimer::timeout, this, &PaintPacer::Release);
}

void PaintPacer::Hold()
{
    if (m_release.isActive())
        return;
    for (QWidget* widget : m_widgets)
        widget->setUpdatesEnabled(false);
    m_release.start();
}

void PaintPacer::Release()
{
    // Enabling updates again repaints each widget whole. A widget hidden
    // meanwhile is not repainted, and hiding it did not repaint its parent
    // while its updates were off: its last picture would stay on screen.
    for (QWidget* widget : m_widgets) {
        widget->setUpdatesEnabled(true);
        if (widget->isHidden() && widget->parentWidget())
            widget->parentWidget()->update(widget->geometry());
    }
}

} // namespace norvane
