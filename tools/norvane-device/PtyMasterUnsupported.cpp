// Systems without pseudo-terminals: norvane-device runs on serial devices only.
#include "tools/norvane-device/PtyMaster.h"

namespace norvane::device {

bool PtyMaster::supported()
{
    return false;
}

PtyMaster::~PtyMaster() = default;

// Leaves linkPath untouched and reports Failed, not LinkOccupied, whatever is at that path. The
// text is written through error without a check, so the pointer must not be null.
PtyMaster::Made PtyMaster::make(const QString &, QString *error)
{
    *error = QStringLiteral("pseudo-terminals are not available on this system");
    return Made::Failed;
}

bool PtyMaster::slaveInUse() const
{
    return false;
}

qint64 PtyMaster::unreadBySlave() const
{
    return 0;
}

// Returns at once instead of waiting, and with -1, since 0 would mean that no bytes had come.
qint64 PtyMaster::receive(QByteArray *, int, QString *error)
{
    *error = QStringLiteral("pseudo-terminals are not available on this system");
    return -1;
}

bool PtyMaster::send(const char *, qint64, int, QString *error)
{
    *error = QStringLiteral("pseudo-terminals are not available on this system");
    return false;
}

void PtyMaster::close() {}

} // namespace norvane::device
