/*
 * Turns the link options into a line ready for use: an empty ptyLink selects the serial port, any
 * other value a pseudo-terminal. Both ways fail alike, with a text on err, an exit status and
 * null. On success the status is left untouched, so callers must test the pointer.
 */
#include "tools/norvane-device/OpenLink.h"

#include "tools/norvane-device/ExitStatus.h"
#include "tools/norvane-device/PtyLink.h"
#include "tools/norvane-device/SerialPortLink.h"

namespace norvane::device {

namespace {

void error(QTextStream &err, const QString &text)
{
    err << "norvane-device: " << text << Qt::endl;
}

std::unique_ptr<DeviceLink> openPort(const LinkOptions &options, QTextStream &err, int *status)
{
    auto link = std::make_unique<SerialPortLink>(options);
    QString why;
    if (link->open(&why))
        return link;
    error(err, QStringLiteral("cannot open port %1: %2").arg(options.path, why));
    *status = PortUnavailable;
    return nullptr;
}

std::unique_ptr<DeviceLink> makePty(const LinkOptions &options, QTextStream &err, int *status)
{
    auto link = std::make_unique<PtyLink>(options);
    QString why;
    switch (link->make(&why)) {
    case PtyMaster::Made::Ok:
        break;
    case PtyMaster::Made::LinkOccupied:
        error(err, QStringLiteral("cannot make the link: %1").arg(why));
        *status = BadOptions;
        return nullptr;
    case PtyMaster::Made::Failed:
        error(err, why);
        *status = PortUnavailable;
        return nullptr;
    }
    // Announced before the wait, because the PC program needs the path to open it; Qt::endl
    // flushes, so a reader gets the line at once.
    err << "pty: " << options.ptyLink << " -> " << link->slavePath() << Qt::endl;
    if (link->waitForOpen(options.waitOpen))
        return link;
    // Reached only with a limit set, as waitForOpen() does not return false without one; so
    // waitOpen holds a value here.
    error(err, QStringLiteral("the PC did not open %1 within %2 ms").arg(options.ptyLink).arg(options.waitOpen->count()));
    *status = ProtocolFailure;
    return nullptr;
}

} // namespace

std::unique_ptr<DeviceLink> openLink(const LinkOptions &options, QTextStream &err, int *status)
{
    return options.ptyLink.isEmpty() ? openPort(options, err, status) : makePty(options, err, status);
}

} // namespace norvane::device
