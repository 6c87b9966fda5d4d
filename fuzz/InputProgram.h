#pragma once

// The fuzz input read as a small program. Byte 0 is the configuration: bit 0
// starts a write session rather than a read session, bit 1 makes the working
// folder text end in the separator. After it come operations, each an opcode
// byte (taken modulo the number of operations, so every byte is one) and its
// arguments. Bytes missing at the end of the input read as zero, so every
// input is a valid program.
//
//   Deliver    len [len2] bytes...  one receive event; len below 0x80 is the
//                                   count, else (len & 0x7F) << 8 | len2;
//                                   cut short by the end of the input
//   Tick                            one time-out tick, if the timer is armed
//   WakeUp     last                 511 zero bytes and `last` in one event
//   Frame      lenLow flags fill    a frame with its length field filled in:
//                                   length lenLow | (flags & 3) << 8, end
//                                   mark ETX if flags & 4, byte 3 nonzero if
//                                   flags & 8, the rest `fill`
//   CreateFile n1..n5 sizeLo sizeHi seed
//                                   a data file named from the five name
//                                   bytes, (size & 0x1FFF) bytes long
//   CreateFolder n1..n5             a folder named like a data file
//   DeleteFile index                the index-th of the data files made so
//                                   far (sorted by name), if it is still there
//   ResizeFile index sizeLo sizeHi  truncates or grows that data file
//   Reset      mode                 Reset (returnToIdle), then a new session;
//                                   setWriteMode from mode & 1
//   Quiet      stray                the wait for quiet that is armed, the
//                                   settle time or the long quiet, runs out:
//                                   quietElapsed; when none is armed, only if
//                                   stray & 7 is 7 (a stray call)
//   LineLost                        the line has gone (lineLost, which cancels
//                                   the timers); nothing reaches the engine
//                                   from it until a Reset

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::fuzz {

constexpr std::uint8_t ConfigWriteMode = 0x01;
constexpr std::uint8_t ConfigTrailingSeparator = 0x02;

enum class Op : std::uint8_t {
    Deliver,
    Tick,
    WakeUp,
    Frame,
    CreateFile,
    DeleteFile,
    ResizeFile,
    Reset,
    CreateFolder,
    Quiet,
    LineLost,
};
constexpr std::uint8_t OpCount = 11;

constexpr std::uint8_t FrameLengthHighMask = 0x03;
constexpr std::uint8_t FrameEndsFile = 0x04;
constexpr std::uint8_t FrameByte3Nonzero = 0x08;
constexpr unsigned CreateSizeMask = 0x1FFF;
constexpr std::uint8_t StrayQuietMask = 0x07;

class ProgramReader {
public:
    explicit ProgramReader(std::string_view input);

    bool atEnd() const;
    std::uint8_t byte();
    unsigned word(); // two bytes, low first
    Op nextOp();
    // The bytes of a Deliver operation after its opcode.
    std::string_view delivery();

private:
    std::string_view m_input;
    std::size_t m_at = 0;
};

// What the WakeUp, Frame and CreateFile operations stand for.
std::string wakeUpBytes(std::uint8_t last);
std::string frameBytes(unsigned length, std::uint8_t flags, std::uint8_t fill);
std::string dataFileContent(unsigned size, std::uint8_t seed);

// Builds programs; the seed corpus is made with it.
class ProgramWriter {
public:
    explicit ProgramWriter(std::uint8_t config);

    // One receive event per piece; pieces of zero length are empty events.
    ProgramWriter& deliver(std::string_view bytes);
    ProgramWriter& deliverSplit(std::string_view bytes, const std::vector<std::size_t>& pieces);
    ProgramWriter& tick(int count = 1);
    ProgramWriter& wakeUp(std::uint8_t last);
    ProgramWriter& frame(unsigned length, std::uint8_t flags, std::uint8_t fill);
    ProgramWriter& createFile(const std::uint8_t nameBytes[5], unsigned size, std::uint8_t seed);
    ProgramWriter& createFolder(const std::uint8_t nameBytes[5]);
    ProgramWriter& deleteFile(std::uint8_t index);
    ProgramWriter& resizeFile(std::uint8_t index, unsigned size);
    ProgramWriter& reset(bool writeMode);
    // The armed wait for quiet runs out.
    ProgramWriter& quiet();
    // quietElapsed also when no wait for quiet is armed.
    ProgramWriter& strayQuiet();
    ProgramWriter& lineLost();

    const std::string& bytes() const { return m_bytes; }

private:
    void put(std::uint8_t byte);
    void putWord(unsigned word);

    std::string m_bytes;
};

} // namespace norvane::fuzz
