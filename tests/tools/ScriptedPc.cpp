/*
 * Plays the PC's side of a file transfer on a pseudo-terminal master, driven by the event loop.
 * onReadable() collects bytes in m_held, held() judges them by state and length, and consider()
 * acts, waits for quiet or drops them. readStep() then stores the device's blocks, or writeStep()
 * sends files from the folder. In m_state, 0 awaits the 512-byte wake-up, 1 a file header or the
 * end, 2 and 4 the blocks or one-byte answers of a file, and 3 what follows a sent file.
 */
#include "ScriptedPc.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <cerrno>

#include <unistd.h>

namespace {

constexpr char EOT = 0x04, ACK = 0x06, NAK = 0x15, ETX = 0x03, ETB = 0x17, CR = 0x0D;

QString nameOf(const QByteArray &h, int at)
{
    // Bytes 12 34 56 78 9A after the first one give "1234789A.56": the third becomes the
    // extension. The cast keeps bytes above 7F from turning negative.
    const auto hex = [&](int i) { return QStringLiteral("%1").arg(quint8(h[at + i]), 2, 16, QLatin1Char('0')).toUpper(); };
    return hex(1) + hex(2) + hex(4) + hex(5) + QLatin1Char('.') + hex(3);
}

} // namespace

ScriptedPc::ScriptedPc(int masterFd, Mode mode, QString folder, QObject *parent)
    : QObject(parent), m_fd(masterFd), m_mode(mode), m_folder(std::move(folder)),
      m_notifier(masterFd, QSocketNotifier::Read)
{
    m_timer.setInterval(1000);
    m_settle.setSingleShot(true);
    m_settle.setInterval(DefaultSettleMs);
    connect(&m_notifier, &QSocketNotifier::activated, this, &ScriptedPc::onReadable);
    connect(&m_timer, &QTimer::timeout, this, &ScriptedPc::onTick);
    connect(&m_settle, &QTimer::timeout, this, [this] { consider(true); });
}

ScriptedPc::Held ScriptedPc::held() const
{
    // The caller has ruled out an empty buffer, so -1 for a length below means that it never
    // matches.
    const qsizetype held = m_held.size();
    // whole: acted on at once; ambiguous: waits for quiet; longest: above it nothing matches.
    const auto wait = [held](qsizetype whole, qsizetype ambiguous, qsizetype longest) {
        if (held == whole)
            return Held::Act;
        if (held == ambiguous)
            return Held::Settle;
        return held > longest ? Held::Noise : Held::Keep;
    };
    if (held == 0)
        return Held::Keep;
    switch (m_state) {
    case 0:
        // 512 not ending in CR may be a stray byte and a block without its CR yet.
        if (held == 512)
            return m_held[511] == CR ? Held::Act : Held::Settle;
        return held > 512 ? Held::Noise : Held::Keep;
    case 1:
        // One byte may be a lone EOT or the start of an eight-byte header, so it waits for quiet.
        return wait(8, 1, 8);
    case 2:
        if (m_mode == Mode::Write)
            return wait(1, -1, 1);
        // The block's length is known only from the third byte on.
        if (held <= 2)
            return Held::Keep;
        if (held == 6)
            return m_expected == 6 ? Held::Act : Held::Settle;
        if (held == m_expected)
            return held > 6 ? Held::Act : Held::Settle;
        // A length above 512 is not believed. With 300 expected, 7 to 299 bytes are kept; with 900
        // expected, the seventh byte already makes noise.
        return wait(-1, -1, m_expected > 512 ? 6 : std::max(6, m_expected));
    case 3:
        // Two bytes may end the session or begin the nine-byte message for the next file.
        return wait(9, 2, 9);
    default:
        return wait(1, -1, 1);
    }
}

void ScriptedPc::consider(bool quiet)
{
    const Held what = held();
    // An interval of 0 switches the waiting off, and unclear or noisy input is dealt with at once.
    const bool waits = (what == Held::Settle || what == Held::Noise) && m_settle.interval() > 0;
    if (what == Held::Keep || (waits && !quiet)) {
        // Bytes that come before the line is quiet join the accumulation.
        waits ? m_settle.start() : m_settle.stop();
        return;
    }
    m_settle.stop();
    if (what == Held::Noise) {
        ++m_noiseDrops;
        m_held.clear();
    } else if (m_mode == Mode::Read) {
        readStep();
    } else {
        writeStep();
    }
}

void ScriptedPc::onReadable()
{
    char buffer[4096];
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        // The far end has gone: as the PC does, answer nothing more, not
        // even a count that was waiting for quiet.
        m_notifier.setEnabled(false);
        m_settle.stop();
        m_timer.stop();
        return;
    }
    // A new message starts here, so the length of the one before must not judge it.
    if (m_held.isEmpty())
        m_expected = -1;
    m_held.append(buffer, qsizetype(got));
    // Hundreds are binary, tens and units are packed decimal: 05 12 gives 500 + 10 + 2 = 512.
    if (m_expected < 0 && m_held.size() > 2)
        m_expected = quint8(m_held[1]) * 100 + (quint8(m_held[2]) >> 4) * 10 + (quint8(m_held[2]) & 0x0F);
    // The response time-out measures the device's silence.
    if (m_timer.isActive())
        m_timer.start();
    consider(false);
}

// The steps common to both modes. True means the bytes were used up, even when a wrong final or
// single byte got no answer.
bool ScriptedPc::wakeUpOrEnd()
{
    const qsizetype held = m_held.size();
    if (m_state == 0 && held == 512) {
        if (m_held[511] == CR) {
            m_state = 1;
            send(QByteArray(1, ACK));
        }
    } else if (m_state == 1 && held == 1) {
        if (m_held[0] == EOT) {
            m_state = 0;
            m_ended = true;
        }
    } else {
        return false;
    }
    m_held.clear();
    return true;
}

void ScriptedPc::readStep()
{
    if (wakeUpOrEnd())
        return;
    const qsizetype held = m_held.size();
    if (m_state == 1 && held == 8) {
        m_file = QDir(m_folder).filePath(nameOf(m_held, 0));
        m_slot = 0;
        m_state = 2;
        m_held.clear();
        send(QByteArray(1, ACK));
    } else if (m_state == 2 && (held == 6 || (held > 2 && held == m_expected))) {
        // Resent blocks count too, so the numbers in m_lose and m_nakBefore refer to arrivals, not
        // to places in the file.
        ++m_taken;
        if (m_lose.contains(m_taken)) {
            m_held.clear();
            ++m_naks;
            send(QByteArray(1, NAK));
            return;
        }
        // Unlike a lost block, this one is still stored, and the ACK follows the NAK.
        if (m_nakBefore.contains(m_taken)) {
            ++m_naks;
            send(QByteArray(1, NAK));
        }
        m_timer.stop();
        store();
        // Must be read before m_held is cleared. A six-byte message ends the file whatever it
        // holds.
        const bool last = held == 6 || m_held[held - 2] == ETX;
        if (held != 6)
            ++m_slot;
        m_held.clear();
        if (last) {
            m_state = 1;
        } else {
            // The time-out runs between the blocks of one file, each with a fresh count of
            // retries.
            m_retries = 0;
            m_timer.start();
        }
        send(QByteArray(1, ACK));
    }
}

void ScriptedPc::store()
{
    QFile file(m_file);
    // The first slot empties an old file; WriteOnly alone would do so again for later slots, hence
    // ReadWrite.
    if (!file.open(m_slot == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite))
        qFatal("cannot store %s", qPrintable(m_file));
    // Slot 2 starts at byte 1024; the message is stored just as it came.
    file.seek(m_slot * 512);
    file.write(m_held);
}

void ScriptedPc::onTick()
{
    // With a limit of 3, three silent seconds bring a NAK each and the fourth brings EOT. Clearing
    // the buffer lets a resent block start afresh.
    if (++m_retries <= m_giveUpAfter) {
        m_held.clear();
        ++m_naks;
        send(QByteArray(1, NAK));
        return;
    }
    m_timer.stop();
    send(QByteArray(1, EOT));
}

void ScriptedPc::writeStep()
{
    if (wakeUpOrEnd())
        return;
    const qsizetype held = m_held.size();
    if (m_state == 1 && held == 8) {
        header(0);
    } else if (m_state == 3 && held == 9) {
        // One byte precedes the header here, so reading starts at offset 1.
        header(1);
    } else if (m_state == 3 && held == 2) {
        m_held.clear();
        m_state = 0;
        m_ended = true;
        send(QByteArray(1, ACK));
    } else if ((m_state == 2 || m_state == 4) && held == 1) {
        m_held.clear();
        const qint64 fullSlots = m_content.size() / 512;
        // For 1100 bytes there are two full slots; the third answer sends the remaining 76 and
        // moves on to state 3.
        if (m_chunk == fullSlots) {
            m_state = 3;
            send(m_content.mid(m_chunk * 512));
        } else {
            send(m_content.mid(m_chunk * 512, 512));
            ++m_chunk;
        }
    }
}

void ScriptedPc::header(int at)
{
    const QByteArray message = m_held;
    m_held.clear();
    QFile file(QDir(m_folder).filePath(nameOf(message, at)));
    // A file that cannot be opened is answered with EOT, and the next header is awaited.
    if (!file.open(QIODevice::ReadOnly)) {
        m_state = 1;
        send(QByteArray(1, EOT));
        return;
    }
    m_content = file.readAll();
    m_chunk = 0;
    m_state = at == 0 ? 2 : 4;
    QByteArray reply = message.mid(at, 6);
    reply.append(ETB);
    // Byte 0 stays out of the check. Bytes 01 to 05 XOR to 01, and with ETB (17) that gives 16;
    // the corrupted form is E9.
    char check = ETB;
    for (int i = 1; i <= 5; ++i)
        check ^= reply[i];
    reply.append(m_corruptReply ? char(~check) : check);
    send(reply);
}

void ScriptedPc::send(const QByteArray &bytes)
{
    // A partial write is fatal too, since the device would otherwise wait for the rest.
    if (!bytes.isEmpty() && ::write(m_fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        qFatal("scripted PC cannot write");
}
