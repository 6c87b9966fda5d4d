#include "InputProgram.h"

#include <algorithm>
#include <stdexcept>

namespace norvane::fuzz {

ProgramReader::ProgramReader(std::string_view input)
    : input_(input)
{
}

bool ProgramReader::AtEnd() const
{
    return at_ >= input_.size();
}

std::uint8_t ProgramReader::Byte()
{
    if (AtEnd())
        return 0;
    return static_cast<std::uint8_t>(input_[at_++]);
}

unsigned ProgramReader::Word()
{
    const unsigned low = Byte();
    return low | static_cast<unsigned>(Byte()) << 8;
}

Op ProgramReader::NextOp()
{
    return static_cast<Op>(Byte() % OpCount);
}

std::string_view ProgramReader::Delivery()
{
    std::size_t count = Byte();
    if (count & 0x80)
        count = (count & 0x7F) << 8 | Byte();
    count = std::min(count, input_.size() - std::min(at_, input_.size()));
    const std::string_view bytes = input_.substr(std::min(at_, input_.size()), count);
    at_ += count;
    return bytes;
}

std::string WakeUpBytes(std::uint8_t last)
{
    std::string block(511, '\0');
    block += static_cast<char>(last);
    return block;
}

std::string FrameBytes(unsigned length, std::uint8_t flags, std::uint8_t fill)
{
    std::string frame(length, static_cast<char>(fill));
    if (length > 0)
        frame[0] = 0x02;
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
        if (!ends && mark == 0x03)
            mark = 0x00;
        frame[length - 2] = static_cast<char>(mark);
    }
    return frame;
}

std::string DataFileContent(unsigned size, std::uint8_t seed)
{
    // Seed 0 gives zero bytes (records with a PLU number), others vary; the
    // pattern repeats every 256 bytes.
    std::string period(256, '\0');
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
    Put(config);
}

void ProgramWriter::Put(std::uint8_t byte)
{
    bytes_ += static_cast<char>(byte);
}

void ProgramWriter::PutWord(unsigned word)
{
    Put(static_cast<std::uint8_t>(word & 0xFF));
    Put(static_cast<std::uint8_t>(word >> 8 & 0xFF));
}

ProgramWriter& ProgramWriter::Deliver(std::string_view bytes)
{
    if (bytes.size() > 0x7FFF)
        throw std::length_error("a delivery holds at most 32767 bytes");
    Put(static_cast<std::uint8_t>(Op::Deliver));
    if (bytes.size() < 0x80) {
        Put(static_cast<std::uint8_t>(bytes.size()));
    } else {
        Put(static_cast<std::uint8_t>(0x80 | bytes.size() >> 8));
        Put(static_cast<std::uint8_t>(bytes.size() & 0xFF));
    }
    bytes_ += bytes;
    return *this;
}

ProgramWriter& ProgramWriter::DeliverSplit(std::string_view bytes, const std::vector<std::size_t>& pieces)
{
    std::size_t at = 0;
    for (const std::size_t piece : pieces) {
        Deliver(bytes.substr(at, piece));
        at += piece;
    }
    if (at != bytes.size())
        throw std::invalid_argument("the pieces do not add up to the message");
    return *this;
}

ProgramWriter& ProgramWriter::Tick(int count)
{
    for (int i = 0; i < count; ++i)
        Put(static_cast<std::uint8_t>(Op::Tick));
    return *this;
}

ProgramWriter& ProgramWriter::WakeUp(std::uint8_t last)
{
    Put(static_cast<std::uint8_t>(Op::WakeUp));
    Put(last);
    return *this;
}

ProgramWriter& ProgramWriter::Frame(unsigned length, std::uint8_t flags, std::uint8_t fill)
{
    Put(static_cast<std::uint8_t>(Op::Frame));
    Put(static_cast<std::uint8_t>(length & 0xFF));
    Put(static_cast<std::uint8_t>((flags & ~FrameLengthHighMask) | (length >> 8 & FrameLengthHighMask)));
    Put(fill);
    return *this;
}

ProgramWriter& ProgramWriter::CreateFile(const std::uint8_t nameBytes[5], unsigned size, std::uint8_t seed)
{
    Put(static_cast<std::uint8_t>(Op::CreateFile));
    for (int i = 0; i < 5; ++i)
        Put(nameBytes[i]);
    PutWord(size & CreateSizeMask);
    Put(seed);
    return *this;
}

ProgramWriter& ProgramWriter::CreateFolder(const std::uint8_t nameBytes[5])
{
    Put(static_cast<std::uint8_t>(Op::CreateFolder));
    for (int i = 0; i < 5; ++i)
        Put(nameBytes[i]);
    return *this;
}

ProgramWriter& ProgramWriter::DeleteFile(std::uint8_t index)
{
    Put(static_cast<std::uint8_t>(Op::DeleteFile));
    Put(index);
    return *this;
}

ProgramWriter& ProgramWriter::ResizeFile(std::uint8_t index, unsigned size)
{
    Put(static_cast<std::uint8_t>(Op::ResizeFile));
    Put(index);
    PutWord(size);
    return *this;
}

ProgramWriter& ProgramWriter::Reset(bool writeMode)
{
    Put(static_cast<std::uint8_t>(Op::Reset));
    Put(writeMode ? 1 : 0);
    return *this;
}

ProgramWriter& ProgramWriter::Settle()
{
    Put(static_cast<std::uint8_t>(Op::Settle));
    Put(0);
    return *this;
}

ProgramWriter& ProgramWriter::StraySettle()
{
    Put(static_cast<std::uint8_t>(Op::Settle));
    Put(StraySettleMask);
    return *this;
}

ProgramWriter& ProgramWriter::LineLost()
{
    Put(static_cast<std::uint8_t>(Op::LineLost));
    return *this;
}

} // namespace norvane::fuzz
