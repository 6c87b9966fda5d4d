#pragma once

#include "tools/norvane-device/DeviceLink.h"
#include "tools/norvane-device/SessionReport.h"
#include "tools/norvane-device/WakeUp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace norvane::device {

struct LoadOptions {
    std::chrono::milliseconds answerTimeout{15000};
    // A chunk shorter than 512 bytes shows the end of a file, but only by the
    // line going quiet: a chunk is complete when no byte has come for this
    // long, and no byte at all within it after an answer byte is the empty
    // last chunk of a file whose size is a multiple of 512.
    std::chrono::milliseconds endWait{300};
    WakeUpOptions wakeUp;
    // After the answer byte to a file's last chunk the next header follows
    // this much later instead of right behind it; 0 right behind it.
    std::chrono::milliseconds headerWait{0};
};

struct LoadedFile {
    QString name;
    QByteArray content;
};

// The device's side of reading files back from the PC: wake-up block, a file
// header per name (behind the answer byte of the previous file's last chunk
// when there was one), an answer byte per chunk, and the end: two bytes after
// a file's last chunk, a single EOT after a file that was not present.
class LoadSession {
public:
    using Progress = std::function<void(const QString &line)>;

    // names are data file names in upper case (dataFileName()).
    LoadSession(DeviceLink &link, QStringList names, LoadOptions options, Progress progress);

    // Throws ProtocolError when the exchange cannot go on.
    void run();

    const SessionReport &report() const { return m_report; }
    const QList<LoadedFile> &received() const { return m_received; }
    const QStringList &missing() const { return m_missing; }

private:
    void send(const QByteArray &message, const QString &what);
    Clock::time_point awaitAnswer(const QString &what);
    QByteArray readExactly(qsizetype count, const QString &what);
    void expectAck(const QString &what);
    QByteArray receiveChunks(const QString &name);
    QByteArray readChunk();
    // Waits up to the end-wait for a byte to arrive; an end-wait that runs
    // out counts as a wait of the device.
    std::optional<Clock::time_point> byteWithinEndWait();

    DeviceLink &m_link;
    QStringList m_names;
    LoadOptions m_options;
    Progress m_progress;
    SessionReport m_report;
    QList<LoadedFile> m_received;
    QStringList m_missing;
};

} // namespace norvane::device
