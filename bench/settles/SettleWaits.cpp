/*
 * Plays the device's side of a session against the baseline responder, with no serial line and no
 * real waiting. Each device message is fed whole, and where the responder then waits for quiet it
 * is told at once that the line is quiet. The responder itself counts these settled waits, and the
 * count is handed out only when the session finished without a problem. A read session is a fixed
 * list of messages, while in a write session the length of each answer decides what the device
 * sends next.
 */
#include "bench/settles/SettleWaits.h"

#include "bench/baseline/BaselineResponder.h"
#include "tools/norvane-device/ControlBytes.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/SlotLayout.h"

#include <string>

namespace norvane::bench {

namespace {

// A PC side fed one whole device message at a time, which settles at once
// where the rule waits for quiet and keeps the last answer it sent.
class WholeMessages {
public:
    WholeMessages(bool write, const QString& folder)
        : m_responder(write, folder.toStdString(), BaselineResponder::FileWork::Bare,
                      [this](const char* data, std::size_t size) {
                          m_answer.append(data, size);
                          return true;
                      })
    {
    }

    // The answer to message; the line goes quiet after it.
    std::string send(const QByteArray& message)
    {
        // Cleared for each message, because the responder may write an answer in several pieces
        // and the caller judges it by its total length.
        m_answer.clear();
        m_responder.feed(message.toStdString());
        if (m_responder.waitsForQuiet() != QuietWait::None)
            m_responder.lineQuiet();
        return m_answer;
    }

    // Noise drops are checked first: a dropped message usually keeps the session from finishing
    // too, and the drop is the more telling reason.
    std::optional<int> outcome(QString* error) const
    {
        if (m_responder.noiseDrops() > 0)
            *error = QStringLiteral("%1 device messages were taken for line noise").arg(m_responder.noiseDrops());
        else if (!m_responder.finished() || !m_responder.problem().empty())
            *error = QStringLiteral("the session did not come to its end");
        else
            return m_responder.settledCounts();
        return std::nullopt;
    }

private:
    // Declared before the responder, whose send callback appends to it, so it is constructed
    // earlier and destroyed later.
    std::string m_answer;
    BaselineResponder m_responder;
};

} // namespace

std::optional<int> readSessionSettleWaits(const QList<device::DeviceFile>& files, QString* error)
{
    WholeMessages pc(false, QString());
    pc.send(device::wakeUpBlock());
    for (const device::DeviceFile& file : files) {
        pc.send(device::fileHeader(file.name));
        for (const QByteArray& message : file.messages)
            pc.send(message);
    }
    pc.send(QByteArray(1, device::control::EOT));
    return pc.outcome(error);
}

// The device asks for each name with a header, then draws the file's chunks with one ACK each.
// With no names the session is just the wake-up block and a lone EOT.
std::optional<int> writeSessionSettleWaits(const QString& folder, const QStringList& names, QString* error)
{
    WholeMessages pc(true, folder);
    pc.send(device::wakeUpBlock());
    // After a file's last chunk the answer to it goes with the next header.
    bool afterLastChunk = false;
    for (const QString& name : names) {
        const std::optional<device::NameBytes> bytes = device::parseDataFileName(name);
        if (!bytes) {
            *error = QStringLiteral("%1 is no data file name").arg(name);
            return std::nullopt;
        }
        const QByteArray header = device::fileHeader(*bytes);
        // The held-back ACK and the header go as one message, because the settle rule looks at a
        // message's whole count; sent apart they could give another number of waits.
        const std::string reply = pc.send(afterLastChunk ? device::control::ACK + header : header);
        // Only a reply of this length means that chunks follow. After any other reply the device
        // goes on to the next name and owes no ACK.
        afterLastChunk = reply.size() == device::HeaderReplyLength;
        if (!afterLastChunk)
            continue;
        // A chunk shorter than a full slot ends the file: two full chunks and a short one take
        // three ACKs, and the ACK for the short one is left for the next message.
        std::string chunk;
        do
            chunk = pc.send(QByteArray(1, device::control::ACK));
        while (chunk.size() == static_cast<std::size_t>(device::SlotSize));
    }
    // When the last file was served, its outstanding ACK travels with the EOT as the closing two
    // bytes; otherwise the EOT goes alone.
    pc.send(afterLastChunk ? QByteArray(1, device::control::ACK) + device::control::EOT
                           : QByteArray(1, device::control::EOT));
    return pc.outcome(error);
}

} // namespace norvane::bench
