#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

class QWidget;

namespace norvane {

// Paces the repaints of some widgets while a stream of events changes them.
// A device answers at once and sends its next message, hundreds a second;
// repainting the logs after every message would take longer than the message
// itself and hold up the next one. Hold() defers repaints of the widgets for
// one interval, after which they are repainted with what they hold then.
// Nothing but the moment of painting changes.
class PaintPacer : public QObject {
    Q_OBJECT
public:
    PaintPacer(QList<QWidget*> widgets, int intervalMs, QObject* parent = nullptr);

    void Hold();

private:
    void Release();

    QList<QWidget*> m_widgets;
    QTimer m_release;
};

} // namespace norvane
