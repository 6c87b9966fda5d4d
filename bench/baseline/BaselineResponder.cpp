/*
 * Collects received bytes in m_held and lets dispositionOf judge, from the state and the count
 * held, whether to act, wait for quiet or drop them. feed acts at once on a clear count, lineQuiet
 * on one that needed the wait, and both go through step into the read or write state machine.
 * State 0 awaits the wake-up block, 1 a file header or the end, 2 carries a file, and 3, in write
 * sessions only, follows its last chunk. A file or send failure sets m_problem and m_finished,
 * after which feed and lineQuiet do nothing.
 */
#include "bench/baseline/BaselineResponder.h"

#include "engine/ControlBytes.h"
#include "engine/DataFileName.h"
#include "engine/LengthField.h"
#include "session/SessionLog.h"

#include <array>
#include <fstream>
#include <iterator>

namespace norvane::bench {

namespace {

std::uint8_t at(const std::string& bytes, std::size_t i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

const std::uint8_t* bytes(const std::string& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

} // namespace

BaselineResponder::BaselineResponder(bool writeSession, std::string folder, FileWork work, Send send,
                                     SessionLog* log)
    : m_write(writeSession)
    , m_folder(std::move(folder))
    , m_work(work)
    , m_send(std::move(send))
    , m_store(m_folder)
    , m_log(log)
{
}

void BaselineResponder::feed(const std::string& bytes)
{
    if (m_finished || bytes.empty())
        return;
    // The length field is bytes 1 and 2, so it is decoded once, when the third byte arrives: 2
    // held plus 3 new decodes it, later pieces do not. Until then m_expectedLength keeps an
    // earlier message's value.
    const bool lengthKnown = m_held.size() > 2;
    m_held += bytes;
    if (!lengthKnown && m_held.size() > 2)
        m_expectedLength = decodeLength(at(m_held, 1), at(m_held, 2));
    if (held() == Disposition::Act)
        step();
}

QuietWait BaselineResponder::waitsForQuiet() const
{
    return m_finished ? QuietWait::None : quietWaitOf(held());
}

void BaselineResponder::lineQuiet()
{
    if (m_finished)
        return;
    switch (held()) {
    case Disposition::Settle:
    case Disposition::LongQuiet:
        ++m_settled;
        step();
        break;
    case Disposition::Noise:
    case Disposition::Stale:
        // Dropping the bytes lets the next message start at index 0; Keep instead leaves them for
        // the next feed to extend.
        ++m_noiseDrops;
        m_held.clear();
        break;
    case Disposition::Keep:
    case Disposition::Act:
        break;
    }
}

Disposition BaselineResponder::held() const
{
    const bool endsInCr = m_held.size() == WakeUpLength && at(m_held, WakeUpLength - 1) == CR;
    // The states are numbered as the protocol's tables number them.
    const int held = static_cast<int>(m_held.size());
    if (m_write)
        return dispositionOf(static_cast<WriteState>(m_state), held, endsInCr);
    return dispositionOf(static_cast<ReadState>(m_state), held, m_expectedLength, endsInCr);
}

// Called only for a count the rule acts on, at once or after quiet.
void BaselineResponder::step()
{
    if (m_write)
        writeStep();
    else
        readStep();
}

void BaselineResponder::answer(const char* data, std::size_t size)
{
    // An empty answer sends nothing and is no failure; chunk asks for one when a file ends exactly
    // on a slot boundary.
    if (size > 0 && !m_send(data, size)) {
        m_problem = "the line took no answer";
        m_finished = true;
    }
}

void BaselineResponder::answerByte(std::uint8_t byte)
{
    const char c = static_cast<char>(byte);
    answer(&c, 1);
}

// True tells the caller to stop, even where nothing was handled: state 0 returns it for every
// count, so no file message is looked at before a wake-up is accepted.
bool BaselineResponder::wakeUpOrEndStep(std::size_t n)
{
    if (m_state == 0) {
        if (n == WakeUpLength) {
            // A block of the right length without the closing CR is dropped unanswered, and the
            // state stays 0.
            const bool accepted = at(m_held, WakeUpLength - 1) == CR;
            m_held.clear();
            if (accepted) {
                m_state = 1;
                answerByte(ACK);
            }
        }
        return true;
    }
    if (m_state == 1 && n == 1) {
        // A lone byte here is consumed without an answer, but only EOT ends the session.
        m_finished = at(m_held, 0) == EOT;
        m_held.clear();
        return true;
    }
    return false;
}

void BaselineResponder::readStep()
{
    const std::size_t n = m_held.size();
    if (wakeUpOrEndStep(n))
        return;
    switch (m_state) {
    case 1:
        if (n == FileHeaderLength) {
            // The name is taken before the clear, since bytes points into m_held; slot 0 makes the
            // next store begin a new file.
            m_name = dataFileName(bytes(m_held) + 1);
            m_path = dataFilePath(m_folder, m_name);
            m_slot = 0;
            m_held.clear();
            m_state = 2;
            answerByte(ACK);
        }
        break;
    default:
        if (n == SixByteMessageLength) {
            // This message always completes its file. store reads m_held, so the clear comes after
            // it, and a file error leaves the message unacknowledged.
            if (!store(true))
                return;
            m_held.clear();
            m_state = 1;
            answerByte(ACK);
        } else if (n > 2 && static_cast<int>(n) == m_expectedLength) {
            // The last byte but one tells whether the file goes on: ETX there completes it and
            // returns to state 1, anything else stays in state 2 for the next slot.
            const bool last = at(m_held, n - 2) == ETX;
            if (!store(last))
                return;
            if (last)
                m_state = 1;
            m_held.clear();
            answerByte(ACK);
        }
        break;
    }
}

void BaselineResponder::writeStep()
{
    const std::size_t n = m_held.size();
    if (wakeUpOrEndStep(n))
        return;
    switch (m_state) {
    case 1:
        if (n == FileHeaderLength)
            fileHeader(0);
        break;
    case 2:
        if (n == 1)
            chunk();
        break;
    default:
        if (n == 2) {
            m_held.clear();
            m_finished = true;
            answerByte(ACK);
        } else if (n == FileHeaderLength + 1) {
            // Skipping the byte ahead of the header lets the device go straight on to another file
            // without returning to state 1.
            fileHeader(1);
        }
        break;
    }
}

void BaselineResponder::fileHeader(std::size_t h)
{
    const std::string header = m_held.substr(h, 6);
    m_held.clear();
    m_name = dataFileName(bytes(header) + 1);
    m_path = dataFilePath(m_folder, m_name);
    bool present = false;
    try {
        if (m_work == FileWork::AsTheProgram) {
            const std::int64_t size = m_hashing.openForSending(m_name);
            // An empty file is present with size 0; only a negative size means there is none.
            present = size >= 0;
            m_size = present ? static_cast<std::size_t>(size) : 0;
        } else {
            std::ifstream file(m_path, std::ios::binary);
            present = static_cast<bool>(file);
            m_content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            m_size = m_content.size();
        }
    } catch (const DataFileError& error) {
        m_problem = error.what();
        m_finished = true;
        return;
    }
    if (!present) {
        m_state = 1;
        answerByte(EOT);
        return;
    }
    m_chunk = 0;
    m_state = 2;
    std::string reply = header;
    std::uint8_t check = ETB;
    // The check covers ETB and bytes 1 to 5, not byte 0: five bytes of 0x30 leave 0x30, so it
    // becomes ETB ^ 0x30.
    for (std::size_t i = 1; i < 6; ++i)
        check ^= at(header, i);
    reply += static_cast<char>(ETB);
    reply += static_cast<char>(check);
    answer(reply.data(), reply.size());
}

void BaselineResponder::chunk()
{
    m_held.clear();
    const std::size_t offset = m_chunk * SlotSize;
    // Two and a half slots go out as full, full, half; exactly two slots as full, full and a third
    // chunk of 0 bytes, because only a chunk short of a slot is the last.
    const bool last = offset + SlotSize > m_size;
    const std::size_t count = last ? m_size - offset : SlotSize;
    if (!readChunk(offset, count))
        return;
    if (last) {
        m_state = 3;
        if (m_work == FileWork::AsTheProgram && m_log)
            m_log->write(QStringLiteral("file-sent name=%1 size=%2").arg(QString::fromStdString(m_name)).arg(m_size));
    } else {
        ++m_chunk;
    }
}

bool BaselineResponder::store(bool fileComplete)
{
    if (m_work == FileWork::Bare)
        return true;
    try {
        if (m_slot == 0)
            m_hashing.beginFile(m_name);
        m_hashing.storeSlot(m_slot, bytes(m_held), m_held.size());
        ++m_slot;
        if (fileComplete) {
            m_hashing.completeFile();
            const QString name = QString::fromStdString(m_name);
            if (m_log)
                m_log->write(QStringLiteral("file-received name=%1 size=%2 complete=yes")
                                 .arg(name)
                                 .arg(m_hashing.receivedFiles().value(name).size));
        }
    } catch (const DataFileError& error) {
        m_problem = error.what();
        m_finished = true;
        return false;
    }
    return true;
}

bool BaselineResponder::readChunk(std::size_t offset, std::size_t count)
{
    if (m_work == FileWork::Bare) {
        answer(m_content.data() + offset, count);
        return true;
    }
    // Padded with zero bytes should the file have shrunk, as the program does.
    std::array<std::uint8_t, SlotSize> chunk{};
    try {
        // chunk caps count at SlotSize, so it fits the array.
        m_hashing.readSlot(static_cast<int>(m_chunk), chunk.data(), count);
    } catch (const DataFileError& error) {
        m_problem = error.what();
        m_finished = true;
        return false;
    }
    answer(reinterpret_cast<const char*>(chunk.data()), count);
    return true;
}

} // namespace norvane::bench
