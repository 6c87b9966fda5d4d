// Writes the seed corpus: real exchanges of both directions as input programs.
// Usage: norvane_make_corpus <folder>
#include "InputProgram.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using namespace norvane::fuzz;

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

std::string WakeUpBlock()
{
    std::string block(511, ' ');
    block += '\r';
    return block;
}

// A frame of a record file: byte 3 zero gives the PLU number of bytes 4 to 6.
std::string RecordFrame(unsigned length, bool last, int byte3, int plu)
{
    std::string frame(length, '\x11');
    frame[0] = 0x02;
    frame[1] = static_cast<char>(length / 100);
    frame[2] = static_cast<char>((length / 10 % 10) << 4 | length % 10);
    frame[3] = static_cast<char>(byte3);
    frame[4] = static_cast<char>(plu >> 16 & 0xFF);
    frame[5] = static_cast<char>(plu >> 8 & 0xFF);
    frame[6] = static_cast<char>(plu & 0xFF);
    frame[length - 2] = static_cast<char>(last ? 0x03 : 0x17);
    frame[length - 1] = 0x5A;
    return frame;
}

const std::uint8_t RecordFileName[5] = {0x12, 0x37, 0x01, 0xAB, 0x0C};
const std::uint8_t PlainFileName[5] = {0x45, 0x01, 0x02, 0x67, 0x89};
const std::string RecordFileHeader = Bytes({0x02, 0x12, 0x37, 0x01, 0xAB, 0x0C, 0x00, 0x00});
const std::string PlainFileHeader = Bytes({0x02, 0x45, 0x01, 0x02, 0x67, 0x89, 0x00, 0x00});
const std::string MissingFileHeader = Bytes({0x02, 0xAA, 0x01, 0x03, 0xBB, 0xCC, 0x00, 0x00});
const std::string Ack = Bytes({0x06});
const std::string Eot = Bytes({0x04});

// Two files: a record file of three frames, then a plain file whose frame is
// followed by a six-byte message; pieces of several sizes; EOT at the end.
// The six-byte message and EOT could each begin something longer, so they
// are acted on once the line has stayed quiet.
ProgramWriter ReadTwoFiles()
{
    ProgramWriter p(0);
    p.DeliverSplit(WakeUpBlock(), {100, 100, 312});
    p.DeliverSplit(RecordFileHeader, {3, 5});
    p.Deliver(RecordFrame(20, false, 0, 0x001234));
    p.DeliverSplit(RecordFrame(20, false, 1, 0), {2, 18});
    p.Deliver(RecordFrame(20, true, 0, 0x00120A));
    p.Deliver(PlainFileHeader);
    p.Deliver(RecordFrame(30, false, 0, 0));
    p.Deliver(Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06})).Settle();
    p.Deliver(Eot).Settle();
    return p;
}

// The 1300-byte record file sent in three chunks, a second file asked for by
// the nine-byte header, a missing file, the first file again, and the end.
ProgramWriter Write1300()
{
    ProgramWriter p(ConfigWriteMode | ConfigTrailingSeparator);
    p.CreateFile(RecordFileName, 1300, 0);
    p.CreateFile(PlainFileName, 300, 7);
    p.Deliver(WakeUpBlock());
    p.Deliver(RecordFileHeader);
    p.Deliver(Ack).Deliver(Ack).Deliver(Ack);
    p.Deliver(Ack + PlainFileHeader);
    p.Deliver(Ack);
    p.Deliver(Ack + MissingFileHeader);
    p.Deliver(RecordFileHeader);
    p.Deliver(Ack).Deliver(Ack).Deliver(Ack);
    p.Deliver(Bytes({0x06, 0x04})).Settle();
    return p;
}

// Silence in the middle of a file: a frame completed after the fourth NAK,
// then ten NAKs and the EOT, a frame that still comes, Reset.
ProgramWriter ReadTimeout()
{
    ProgramWriter p(0);
    p.Deliver(WakeUpBlock());
    p.Deliver(RecordFileHeader);
    p.Deliver(RecordFrame(40, false, 0, 1));
    p.Tick(3);
    p.Deliver(RecordFrame(40, false, 0, 2).substr(0, 10));
    p.Tick();
    p.Deliver(RecordFrame(40, false, 0, 2));
    p.Tick(11);
    p.Deliver(RecordFrame(40, true, 0, 3));
    p.Tick();
    p.Reset(false);
    return p;
}

// A data file removed while it is sent, then put back shorter, then grown.
ProgramWriter WriteChangedFile()
{
    ProgramWriter p(ConfigWriteMode);
    p.CreateFile(RecordFileName, 600, 3);
    p.Deliver(WakeUpBlock());
    p.Deliver(RecordFileHeader);
    p.DeleteFile(0);
    p.Deliver(Ack);
    p.CreateFile(RecordFileName, 100, 3);
    p.Deliver(Ack);
    p.ResizeFile(0, 2000);
    p.Deliver(Ack);
    p.Deliver(Bytes({0x06, 0x04})).Settle();
    return p;
}

// What a regular exchange never holds: a wake-up block without CR, an
// overlong frame, more bytes than the buffer takes; then a write session.
ProgramWriter ReadUnexpectedData()
{
    ProgramWriter p(ConfigTrailingSeparator);
    p.WakeUp(0x00).Settle();
    p.WakeUp(0x0D);
    p.Deliver(RecordFileHeader);
    p.Frame(600, 0, 0x20);
    p.Frame(512, FrameEndsFile, 0x20);
    p.Deliver(RecordFileHeader);
    p.Deliver(std::string(2100, '\x55'));
    p.Deliver("");
    p.Reset(true);
    p.WakeUp(0x0D);
    p.Deliver(PlainFileHeader);
    p.Deliver(Eot).Settle();
    return p;
}

// A folder named like the data file: the read session cannot create the
// file, the write session finds none; Reset in between.
ProgramWriter FolderInTheWay()
{
    ProgramWriter p(0);
    p.CreateFolder(RecordFileName);
    p.Deliver(WakeUpBlock());
    p.Deliver(RecordFileHeader);
    p.Deliver(RecordFrame(20, true, 0, 1));
    p.Reset(true);
    p.Deliver(WakeUpBlock());
    p.Deliver(RecordFileHeader);
    p.Deliver(Eot).Settle();
    return p;
}

// A read session on a line that splits messages anywhere: a stray byte ahead
// of the wake-up block (dropped with it as noise, then the block again), the
// header's first byte alone, a frame's first six bytes alone, a tick while
// they wait, a four-byte frame and a six-byte message each in two pieces, a
// stray settle call; then the line goes with one byte waiting, and Reset.
ProgramWriter ReadSplitLine()
{
    ProgramWriter p(0);
    p.Deliver(Bytes({0x55})).WakeUp(0x0D).Settle();
    p.WakeUp(0x0D);
    p.DeliverSplit(RecordFileHeader, {1, 7});
    const std::string frame = RecordFrame(20, false, 0, 0x000042);
    p.DeliverSplit(frame, {6, 14});
    p.Deliver(frame.substr(0, 6)).Tick();
    p.Deliver(frame);
    p.DeliverSplit(FrameBytes(4, 0, 0x11), {2, 2}).Settle();
    p.DeliverSplit(Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), {3, 3}).Settle();
    p.StraySettle();
    p.Deliver(Eot).Settle();
    p.StraySettle();
    p.WakeUp(0x0D);
    p.Deliver(Eot).LineLost();
    p.Reset(false);
    return p;
}

// A write session on such a line: a wake-up block that lacks its CR, the
// header in two pieces, two answer bytes at once (noise, and the device asks
// again), the answer and the next header with a pause after the first two
// bytes, the closing bytes one at a time with a stray settle call between
// them; then the line goes in the next session while its header waits, and
// Reset.
ProgramWriter WriteSplitLine()
{
    ProgramWriter p(ConfigWriteMode);
    p.CreateFile(RecordFileName, 700, 5);
    p.CreateFile(PlainFileName, 40, 9);
    p.WakeUp(0x00).Settle();
    p.WakeUp(0x0D);
    p.DeliverSplit(RecordFileHeader, {1, 7});
    p.Deliver(Ack + Ack).Settle();
    p.Deliver(Ack).Deliver(Ack);
    p.DeliverSplit(Ack + PlainFileHeader, {2, 7});
    p.Deliver(Ack);
    p.Deliver(Ack).StraySettle().Deliver(Eot).Settle();
    p.WakeUp(0x0D);
    p.Deliver(RecordFileHeader.substr(0, 5)).LineLost();
    p.Reset(true);
    return p;
}

bool Save(const std::string& folder, const char* name, const ProgramWriter& program)
{
    std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
    file.write(program.Bytes().data(), static_cast<std::streamsize>(program.Bytes().size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = Save(folder, "read-two-files", ReadTwoFiles()) && Save(folder, "write-1300", Write1300())
                    && Save(folder, "read-timeout", ReadTimeout())
                    && Save(folder, "write-changed-file", WriteChangedFile())
                    && Save(folder, "read-unexpected-data", ReadUnexpectedData())
                    && Save(folder, "folder-in-the-way", FolderInTheWay())
                    && Save(folder, "read-split-line", ReadSplitLine())
                    && Save(folder, "write-split-line", WriteSplitLine());
    return ok ? 0 : 1;
}
