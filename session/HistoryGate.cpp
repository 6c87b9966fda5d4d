#include "session/HistoryGate.h"

#include "platform/HistoryError.h"
#include "serial/SerialLine.h"
#include "session/HistoryEvents.h"

#include <QDateTime>
#include <QDir>

#include <utility>

namespace norvane {

HistoryGate::HistoryGate(SerialLine& port, SessionLog& log, history::HashingDataStore& hashing, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_log(log)
    , m_hashing(hashing)
{
    connect(&m_history, &history::SessionHistory::ready, this, &HistoryGate::onReady);
    connect(&m_history, &history::SessionHistory::ended, this, &HistoryGate::onEnded);
    connect(&m_history, &history::SessionHistory::statusLine, this, &HistoryGate::onLine);
    connect(&m_history, &history::SessionHistory::warning, this, &HistoryGate::onWarning);
    connect(&m_history, &history::SessionHistory::generationRemoved, this,
            [this](const QString& stamp, const QString& by) { m_log.write(generationRemovedEvent(stamp, by)); });
    connect(&m_history, &history::SessionHistory::progress, this, [this](int done, int total) {
        if (m_receiveHeld)
            emit keepingProgressed(done, total);
    });
}

bool HistoryGate::reserve(const QString& workingFolder, QString* refusal)
{
    // The folder's lock is still the ending history's.
    m_history.waitForEnd();
    auto lock = std::make_unique<history::HistoryLock>(workingFolder);
    QString busy;
    if (lock->acquire(&busy)) {
        m_reservedLock = std::move(lock);
        m_reservedFolder = workingFolder;
        return true;
    }
    if (!lock->heldByOther())
        return true;
    *refusal = refusalOf(busy);
    return false;
}

void HistoryGate::release()
{
    m_reservedLock.reset();
}

void HistoryGate::standAside()
{
    m_due = false;
    m_refusalShown = false;
    release();
}

QString HistoryGate::refusalOf(const QString& busy)
{
    m_log.write(QStringLiteral("history-refused text=\"%1\"").arg(busy));
    return QStringLiteral("Nie można rozpocząć sesji: %1.").arg(busy);
}

bool HistoryGate::begin(const QString& workingFolder, const RangedSetting& keep, QString* refusal)
{
    m_folder = workingFolder;
    m_keep = keep;
    m_refusalShown = false;
    QString busy;
    if (beginHistory(&busy))
        return true;
    *refusal = refusalOf(busy);
    return false;
}

bool HistoryGate::beginHistory(QString* busy)
{
    // The last device session's end is told before this one holds anything.
    m_history.waitForEnd();
    m_due = false;
    m_hashing.clearReceived();
    m_startLines.clear();
    m_keepStartLines = true;
    setReceiveHeld(true);
    std::unique_ptr<history::HistoryLock> reserved = std::move(m_reservedLock);
    if (m_reservedFolder != m_folder)
        reserved.reset();
    if (!m_history.begin(m_folder, m_keep, QDateTime::currentDateTimeUtc(), busy, std::move(reserved))) {
        m_keepStartLines = false;
        setReceiveHeld(false);
        return false;
    }
    m_begun = true;
    m_refusalShown = false;
    return true;
}

bool HistoryGate::takesArrival()
{
    // The first bytes of the device's next session: they wait in the port
    // until its generation is kept.
    if (!m_due)
        return false;
    QString busy;
    if (beginHistory(&busy))
        return true;
    // Nothing of this session may be stored while another holds the folder:
    // the device hears no answer and gives up.
    m_port.readAvailable();
    m_due = true;
    // Once, not for every delivery while the holder keeps the folder.
    if (!std::exchange(m_refusalShown, true))
        emit statusLine(refusalOf(busy), true);
    return true;
}

bool HistoryGate::receiveHeld() const
{
    return m_receiveHeld || m_due;
}

void HistoryGate::setReceiveHeld(bool held)
{
    m_receiveHeld = held;
    m_port.setReceiveHeld(held);
}

void HistoryGate::onReady()
{
    if (!m_begun || !m_receiveHeld)
        return;
    m_receiveHeld = false;
    emit released();
    m_port.setReceiveHeld(false);
}

void HistoryGate::onLine(const QString& line)
{
    if (m_keepStartLines)
        m_startLines << line;
    emit statusLine(line, true);
    m_log.write(QStringLiteral("history text=\"%1\"").arg(line));
}

void HistoryGate::onWarning(const QString& line)
{
    if (m_keepStartLines)
        m_startLines << line;
    emit statusWarning(line);
    m_log.write(QStringLiteral("history text=\"%1\"").arg(line));
}

void HistoryGate::statusLogCleared()
{
    if (!std::exchange(m_keepStartLines, false))
        return;
    // What the history said at the start stays in view for the session.
    for (const QString& line : std::as_const(m_startLines))
        emit statusLine(line, false);
    m_startLines.clear();
}

void HistoryGate::fileReceivedWhole(const QString& name)
{
    if (!m_begun)
        return;
    QByteArray sha256 = m_hashing.receivedFiles().value(name).sha256;
    // Slots out of order leave the file unhashed on the way: it is read back.
    if (sha256.isEmpty()) {
        try {
            sha256 = history::sha256File(QDir(m_folder).filePath(name));
        } catch (const history::HistoryError&) {
            // Unread, it counts as changed: the summary never calls it the same.
        }
    }
    emit fileStored(name, m_history.changeOf(name, sha256));
}

void HistoryGate::finish()
{
    // A device session's end still under way is done first, and told.
    m_history.waitForEnd();
    if (!m_begun)
        return;
    m_begun = false;
    m_keepStartLines = false;
    m_startLines.clear();
    // The keeping's last progress, still queued, no longer shows.
    const bool held = std::exchange(m_receiveHeld, false);
    m_history.end(m_hashing.receivedFiles());
    m_hashing.clearReceived();
    if (held)
        m_port.setReceiveHeld(false);
}

void HistoryGate::onEnded()
{
    emit historyEnded(m_history.outcome());
    if (!std::exchange(m_closing, false))
        return;
    setReceiveHeld(false);
    emit deviceSessionClosed();
}

void HistoryGate::deviceSessionEnded(bool readSessionGoesOn)
{
    // The port stays open for the device's next session: it begins its own.
    m_due = readSessionGoesOn;
    if (!m_begun) {
        emit deviceSessionClosed();
        return;
    }
    m_begun = false;
    m_keepStartLines = false;
    m_startLines.clear();
    // The next session's bytes wait in the port until the manifest is
    // written and the prune done, off the window's thread.
    m_closing = true;
    setReceiveHeld(true);
    m_history.startEnd(m_hashing.receivedFiles());
    m_hashing.clearReceived();
}

void HistoryGate::end()
{
    finish();
    m_due = false;
}

} // namespace norvane
