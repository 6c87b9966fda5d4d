/*
 * Converts between fuzz input bytes and operations in both directions. ProgramReader moves one
 * position through the input, and its multi-byte reads build on byte, which gives zero once the
 * input is used up. ProgramWriter appends the same layouts to one string, so the argument order
 * and bit packing in each writer method must match what the reader's caller takes back. The free
 * functions expand the short arguments of an operation into the full message or file content.
 */
#include "InputProgram.h"

#include <algorithm>
#include <stdexcept>

namespace norvane::fuzz {

ProgramReader::ProgramReader(std::string_view input)
    : m_input(input)
{
}

bool ProgramReader::atEnd() const
{
    return m_at >= m_input.size();
}

std::uint8_t ProgramReader::byte()
{
    if (atEnd())
        return 0;
    return static_cast<std::uint8_t>(m_input[m_at++]);
}

unsigned ProgramReader::word()
{
    // The low byte is read in a statement of its own because the order of two calls within one
    // expression is not fixed.
    const unsigned low = byte();
    return low | static_cast<unsigned>(byte()) << 8;
}

Op ProgramReader::nextOp()
{
    // A byte of 13 gives 13 % 11 = 2, which is WakeUp. OpCount must equal the number of
    // enumerators, or some operations become unreachable or values without a name appear.
    return static_cast<Op>(byte() % OpCount);
}

std::string_view ProgramReader::delivery()
{
    std::size_t count = byte();
    // The top bit announces a second length byte: 0x81 0x2C gives 1 << 8 | 0x2C, which is 300.
    if (count & 0x80)
        count = (count & 0x7F) << 8 | byte();
    // A count larger than what is left is cut down, so m_at stops at the end of the input. The
    // view returned points into the input and lives no longer than it does.
    count = std::min(count, m_input.size() - std::min(m_at, m_input.size()));
    const std::string_view bytes = m_input.substr(std::min(m_at, m_input.size()), count);
    m_at += count;
    return bytes;
}

std::string wakeUpBytes(std::uint8_t last)
{
    std::string block(511, '\0');
    block += static_cast<char>(last);
    return block;
}

std::string frameBytes(unsigned length, std::uint8_t flags, std::uint8_t fill)
{
    std::string frame(length, static_cast<char>(fill));
    if (length > 0)
        frame[0] = 0x02;
    // The length goes in as decimal digits: 345 puts 3 in byte 1 and 0x45 in byte 2.
    if (length > 1)
        frame[1] = static_cast<char>(length / 100);
    if (length > 2)
        frame[2] = static_cast<char>((length / 10 % 10) << 4 | length % 10);
    if (length > 3)
        frame[3] = static_cast<char>(flags & FrameByte3Nonzero ? 1 : 0);
    // Frames too short to hold an end mark apart from the length field keep
    // the field; in a five-byte frame the end mark wins over byte 3.
    if (length > 4) {
        const bool ends = (flags & FrameEndsFile) != 0;
        std::uint8_t mark = ends ? 0x03 : fill;
        // A fill of 0x03 would look like an end mark where the flags ask for none, so zero takes
        // its place.
        if (!ends && mark == 0x03)
            mark = 0x00;
        frame[length - 2] = static_cast<char>(mark);
    }
    return frame;
}

std::string dataFileContent(unsigned size, std::uint8_t seed)
{
    // Seed 0 gives zero bytes (records with a PLU number), others vary; the
    // pattern repeats every 256 bytes.
    std::string period(256, '\0');
    // Seed 3 gives 3, 6, 9 and so on, cut to eight bits. Position 255 multiplies the seed by 256
    // and is therefore zero for every seed.
    for (unsigned i = 0; i < period.size(); ++i)
        period[i] = static_cast<char>(seed * (i + 1) & 0xFF);
    std::string content;
    content.reserve(size);
    while (content.size() < size)
        content.append(period, 0, std::min<std::size_t>(period.size(), size - content.size()));
    return content;
}

ProgramWriter::ProgramWriter(std::uint8_t config)
{
    put(config);
}

void ProgramWriter::put(std::uint8_t byte)
{
    m_bytes += static_cast<char>(byte);
}

void ProgramWriter::putWord(unsigned word)
{
    put(static_cast<std::uint8_t>(word & 0xFF));
    put(static_cast<std::uint8_t>(word >> 8 & 0xFF));
}

ProgramWriter& ProgramWriter::deliver(std::string_view bytes)
{
    // Fifteen bits are left for the count once the top bit marks the long form.
    if (bytes.size() > 0x7FFF)
        throw std::length_error("a delivery holds at most 32767 bytes");
    put(static_cast<std::uint8_t>(Op::Deliver));
    if (bytes.size() < 0x80) {
        put(static_cast<std::uint8_t>(bytes.size()));
    } else {
        // For 300 bytes this writes 0x81 and then 0x2C, the form that delivery decodes.
        put(static_cast<std::uint8_t>(0x80 | bytes.size() >> 8));
        put(static_cast<std::uint8_t>(bytes.size() & 0xFF));
    }
    m_bytes += bytes;
    return *this;
}

ProgramWriter& ProgramWriter::deliverSplit(std::string_view bytes, const std::vector<std::size_t>& pieces)
{
    std::size_t at = 0;
    for (const std::size_t piece : pieces) {
        // substr cuts a piece that reaches past the end, but at still grows by the whole piece, so
        // the sum check below notices it.
        deliver(bytes.substr(at, piece));
        at += piece;
    }
    if (at != bytes.size())
        throw std::invalid_argument("the pieces do not add up to the message");
    return *this;
}

ProgramWriter& ProgramWriter::tick(int count)
{
    for (int i = 0; i < count; ++i)
        put(static_cast<std::uint8_t>(Op::Tick));
    return *this;
}

ProgramWriter& ProgramWriter::wakeUp(std::uint8_t last)
{
    put(static_cast<std::uint8_t>(Op::WakeUp));
    put(last);
    return *this;
}

ProgramWriter& ProgramWriter::frame(unsigned length, std::uint8_t flags, std::uint8_t fill)
{
    put(static_cast<std::uint8_t>(Op::Frame));
    put(static_cast<std::uint8_t>(length & 0xFF));
    // Bits 8 and 9 of the length share the byte with the flags: length 300 with flags 0x04 gives
    // 0x2C, then 0x05. The low two bits of flags passed in are dropped, and so is any length above
    // ten bits.
    put(static_cast<std::uint8_t>((flags & ~FrameLengthHighMask) | (length >> 8 & FrameLengthHighMask)));
    put(fill);
    return *this;
}

ProgramWriter& ProgramWriter::createFile(const std::uint8_t nameBytes[5], unsigned size, std::uint8_t seed)
{
    put(static_cast<std::uint8_t>(Op::CreateFile));
    for (int i = 0; i < 5; ++i)
        put(nameBytes[i]);
    // Sizes wrap at 8192, so 8192 itself is written as 0.
    putWord(size & CreateSizeMask);
    put(seed);
    return *this;
}

ProgramWriter& ProgramWriter::createFolder(const std::uint8_t nameBytes[5])
{
    put(static_cast<std::uint8_t>(Op::CreateFolder));
    for (int i = 0; i < 5; ++i)
        put(nameBytes[i]);
    return *this;
}

ProgramWriter& ProgramWriter::deleteFile(std::uint8_t index)
{
    put(static_cast<std::uint8_t>(Op::DeleteFile));
    put(index);
    return *this;
}

ProgramWriter& ProgramWriter::resizeFile(std::uint8_t index, unsigned size)
{
    put(static_cast<std::uint8_t>(Op::ResizeFile));
    put(index);
    putWord(size);
    return *this;
}

ProgramWriter& ProgramWriter::reset(bool writeMode)
{
    put(static_cast<std::uint8_t>(Op::Reset));
    put(writeMode ? 1 : 0);
    return *this;
}

ProgramWriter& ProgramWriter::quiet()
{
    put(static_cast<std::uint8_t>(Op::Quiet));
    // Zero can't match the stray pattern, so this operation has an effect only while a wait is
    // armed.
    put(0);
    return *this;
}

ProgramWriter& ProgramWriter::strayQuiet()
{
    put(static_cast<std::uint8_t>(Op::Quiet));
    put(StrayQuietMask);
    return *this;
}

ProgramWriter& ProgramWriter::lineLost()
{
    put(static_cast<std::uint8_t>(Op::LineLost));
    return *this;
}

} // namespace norvane::fuzz
