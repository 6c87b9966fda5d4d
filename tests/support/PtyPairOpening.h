#pragma once

#include <QByteArray>
#include <QString>

namespace norvane::test {

// The master side of a fresh pseudo-terminal pair, raw and non-blocking, and
// the path of its slave side. master is -1 when no pair could be had; the
// caller owns the descriptor.
struct PtyMasterSide {
    int master = -1;
    QString slavePath;
};

PtyMasterSide OpenPtyMaster();

// Everything that can be read from a non-blocking descriptor right now.
QByteArray ReadAvailable(int fd);

// Collects what arrives on fd, running the event loop every pollMs, until
// count bytes have come or timeoutMs has passed.
QByteArray ReadAtLeast(int fd, qsizetype count, int timeoutMs, int pollMs);

// Bytes waiting in the input queue of the terminal descriptor fd.
int PendingInput(int fd);

// Waits, without running the event loop and checking every pauseUs, until
// count bytes wait in fd's input queue.
bool WaitPendingInput(int fd, int count, int timeoutMs, int pauseUs);

} // namespace norvane::test
