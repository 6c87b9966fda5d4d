#pragma once

#include <QObject>

class QSocketNotifier;

namespace norvane::cli {

// Ctrl-C, and the requests to end that a terminal or a service manager
// sends (SIGTERM, SIGHUP), as a signal on the event loop: the command ends
// its session as Reset does rather than being cut off. One at a time.
class InterruptSignal : public QObject {
    Q_OBJECT
public:
    explicit InterruptSignal(QObject* parent = nullptr);
    ~InterruptSignal() override;

signals:
    void interrupted();

private:
    int m_readEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace norvane::cli
