// Writes the seed corpus: real exchanges of both directions as input programs.
// Usage: norvane_make_corpus <folder>
#include "InputProgram.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using namespace norvane::fuzz;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

std::string wakeUpBlock()
{
    std::string block(511, ' ');
    block += '\r';
    return block;
}

// A frame of a record file: byte 3 zero gives the PLU number of bytes 4 to 6.
std::string recordFrame(unsigned length, bool last, int byte3, int plu)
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
const std::string RecordFileHeader = bytes({0x02, 0x12, 0x37, 0x01, 0xAB, 0x0C, 0x00, 0x00});
const std::string PlainFileHeader = bytes({0x02, 0x45, 0x01, 0x02, 0x67, 0x89, 0x00, 0x00});
const std::string MissingFileHeader = bytes({0x02, 0xAA, 0x01, 0x03, 0xBB, 0xCC, 0x00, 0x00});
const std::string Ack = bytes({0x06});
const std::string Eot = bytes({0x04});

// Two files: a record file of three frames, then a plain file whose frame is
// followed by a six-byte message; pieces of several sizes; EOT at the end.
// The six-byte message and EOT could each begin something longer, so they
// are acted on once the line has stayed quiet.
ProgramWriter readTwoFiles()
{
    ProgramWriter p(0);
    p.deliverSplit(wakeUpBlock(), {100, 100, 312});
    p.deliverSplit(RecordFileHeader, {3, 5});
    p.deliver(recordFrame(20, false, 0, 0x001234));
    p.deliverSplit(recordFrame(20, false, 1, 0), {2, 18});
    p.deliver(recordFrame(20, true, 0, 0x00120A));
    p.deliver(PlainFileHeader);
    p.deliver(recordFrame(30, false, 0, 0));
    p.deliver(bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06})).quiet();
    p.deliver(Eot).quiet();
    return p;
}

// The 1300-byte record file sent in three chunks, a second file asked for by
// the nine-byte header, a missing file, the first file again, and the end.
ProgramWriter write1300()
{
    ProgramWriter p(ConfigWriteMode | ConfigTrailingSeparator);
    p.createFile(RecordFileName, 1300, 0);
    p.createFile(PlainFileName, 300, 7);
    p.deliver(wakeUpBlock());
    p.deliver(RecordFileHeader);
    p.deliver(Ack).deliver(Ack).deliver(Ack);
    p.deliver(Ack + PlainFileHeader);
    p.deliver(Ack);
    p.deliver(Ack + MissingFileHeader);
    p.deliver(RecordFileHeader);
    p.deliver(Ack).deliver(Ack).deliver(Ack);
    p.deliver(bytes({0x06, 0x04})).quiet();
    return p;
}

// Silence in the middle of a file: a frame completed after the fourth NAK,
// then ten NAKs and the EOT, a frame that still comes, Reset.
ProgramWriter readTimeout()
{
    ProgramWriter p(0);
    p.deliver(wakeUpBlock());
    p.deliver(RecordFileHeader);
    p.deliver(recordFrame(40, false, 0, 1));
    p.tick(3);
    p.deliver(recordFrame(40, false, 0, 2).substr(0, 10));
    p.tick();
    p.deliver(recordFrame(40, false, 0, 2));
    p.tick(11);
    p.deliver(recordFrame(40, true, 0, 3));
    p.tick();
    p.reset(false);
    return p;
}

// A data file removed while it is sent, then put back shorter, then grown:
// the device still gets the file as it was when its header came.
ProgramWriter writeChangedFile()
{
    ProgramWriter p(ConfigWriteMode);
    p.createFile(RecordFileName, 600, 3);
    p.deliver(wakeUpBlock());
    p.deliver(RecordFileHeader);
    p.deleteFile(0);
    p.deliver(Ack);
    p.createFile(RecordFileName, 100, 3);
    p.deliver(Ack);
    p.resizeFile(0, 2000);
    p.deliver(Ack);
    p.deliver(bytes({0x06, 0x04})).quiet();
    return p;
}

// What a regular exchange never holds: a wake-up block without CR, an
// overlong frame, more bytes than the buffer takes; then a write session.
ProgramWriter readUnexpectedData()
{
    ProgramWriter p(ConfigTrailingSeparator);
    p.wakeUp(0x00).quiet();
    p.wakeUp(0x0D);
    p.deliver(RecordFileHeader);
    p.frame(600, 0, 0x20);
    p.frame(512, FrameEndsFile, 0x20);
    p.deliver(RecordFileHeader);
    p.deliver(std::string(2100, '\x55'));
    p.deliver("");
    p.reset(true);
    p.wakeUp(0x0D);
    p.deliver(PlainFileHeader);
    p.deliver(Eot).quiet();
    return p;
}

// A folder named like the data file: the read session cannot create the
// file, the write session finds none; Reset in between.
ProgramWriter folderInTheWay()
{
    ProgramWriter p(0);
    p.createFolder(RecordFileName);
    p.deliver(wakeUpBlock());
    p.deliver(RecordFileHeader);
    p.deliver(recordFrame(20, true, 0, 1));
    p.reset(true);
    p.deliver(wakeUpBlock());
    p.deliver(RecordFileHeader);
    p.deliver(Eot).quiet();
    return p;
}

// A read session on a line that splits messages anywhere: a stray byte ahead
// of the wake-up block (dropped with it as noise, then the block again), the
// header's first byte alone, a frame's first six bytes alone (a frame head,
// waiting for the long quiet), a tick while they wait, a four-byte frame and
// a six-byte message whose length field promises a frame each in two
// pieces, stray quietElapsed calls; then the line goes with one byte
// waiting, and Reset.
ProgramWriter readSplitLine()
{
    ProgramWriter p(0);
    p.deliver(bytes({0x55})).wakeUp(0x0D).quiet();
    p.wakeUp(0x0D);
    p.deliverSplit(RecordFileHeader, {1, 7});
    const std::string frame = recordFrame(20, false, 0, 0x000042);
    p.deliverSplit(frame, {6, 14});
    p.deliver(frame.substr(0, 6)).tick();
    p.deliver(frame);
    p.deliverSplit(frameBytes(4, 0, 0x11), {2, 2}).quiet();
    p.deliverSplit(bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), {3, 3}).quiet();
    p.strayQuiet();
    p.deliver(Eot).quiet();
    p.strayQuiet();
    p.wakeUp(0x0D);
    p.deliver(Eot).lineLost();
    p.reset(false);
    return p;
}

// A write session on such a line: a wake-up block that lacks its CR, the
// header in two pieces, two answer bytes at once (noise, and the device asks
// again), the answer and the next header with a pause after the first two
// bytes, the closing bytes one at a time with a stray quietElapsed call
// between them; then the line goes in the next session while its header waits, and
// Reset.
ProgramWriter writeSplitLine()
{
    ProgramWriter p(ConfigWriteMode);
    p.createFile(RecordFileName, 700, 5);
    p.createFile(PlainFileName, 40, 9);
    p.wakeUp(0x00).quiet();
    p.wakeUp(0x0D);
    p.deliverSplit(RecordFileHeader, {1, 7});
    p.deliver(Ack + Ack).quiet();
    p.deliver(Ack).deliver(Ack);
    p.deliverSplit(Ack + PlainFileHeader, {2, 7});
    p.deliver(Ack);
    p.deliver(Ack).strayQuiet().deliver(Eot).quiet();
    p.wakeUp(0x0D);
    p.deliver(RecordFileHeader.substr(0, 5)).lineLost();
    p.reset(true);
    return p;
}

// A device that lost a byte and repeats the message after its own wait: the
// pieces left are dropped as stale after the long quiet, each repeat is
// answered at once. The header's first five bytes, a frame's first ten,
// then a frame head whose pause outlasts the long quiet (it ends the file as
// a six-byte message, the frame's rest is noise); in the next file a quiet
// after 300 bytes of a frame too long for its slot (noise), and the file
// ends with a six-byte message proper.
ProgramWriter readStalePieces()
{
    ProgramWriter p(0);
    p.wakeUp(0x0D);
    p.deliver(RecordFileHeader.substr(0, 5)).quiet();
    p.deliver(RecordFileHeader);
    const std::string frame = recordFrame(40, false, 0, 7);
    p.deliver(frame.substr(0, 10)).quiet();
    p.deliver(frame);
    p.deliver(frame.substr(0, 6)).quiet();
    p.deliver(frame.substr(6));
    p.quiet();
    p.deliver(PlainFileHeader);
    p.deliver(frameBytes(600, 0, 0x33).substr(0, 300)).quiet();
    p.deliver(bytes({0x02, 0x00, 0x06, 0x41, 0x42, 0x43}));
    p.deliver(Eot).quiet();
    return p;
}

// Data files that exist while a file of their name is received: one replaced
// whole by the complete file, one left as it was when Reset ends the session
// before the end. In between the staging copy is removed while the file is
// being received: the end frame cannot complete it, is not answered, and
// neither is its repeat; then a staging copy grown behind the engine's back.
ProgramWriter readOverExistingFiles()
{
    ProgramWriter p(ConfigTrailingSeparator);
    p.createFile(RecordFileName, 900, 4);
    p.createFile(PlainFileName, 100, 6);
    p.wakeUp(0x0D);
    p.deliver(RecordFileHeader);
    p.deliver(recordFrame(100, false, 0, 1));
    p.deliver(recordFrame(30, true, 0, 2));
    p.deliver(PlainFileHeader);
    p.deliver(recordFrame(50, false, 0, 3));
    // Known so far, by name: 1237AB0C.01, 1237AB0C.01.partial, 45016789.02,
    // 45016789.02.partial.
    p.deleteFile(3);
    p.deliver(recordFrame(50, true, 0, 4));
    p.deliver(recordFrame(50, true, 0, 4));
    p.reset(false);
    p.wakeUp(0x0D);
    p.deliver(RecordFileHeader);
    p.deliver(recordFrame(60, false, 0, 5));
    p.resizeFile(1, 1000);
    p.deliver(recordFrame(60, true, 0, 6));
    p.deliver(PlainFileHeader);
    p.deliver(recordFrame(70, false, 0, 7));
    p.reset(true);
    return p;
}

// A write session whose device pauses inside the answer and the next
// header (stale after the long quiet, the device asks again), and inside the
// closing bytes, which then stay one answer byte that waits however long.
ProgramWriter writeStalePieces()
{
    ProgramWriter p(ConfigWriteMode);
    p.createFile(RecordFileName, 1024, 2);
    p.createFile(PlainFileName, 10, 8);
    p.wakeUp(0x0D);
    p.deliver(RecordFileHeader);
    p.deliver(Ack).deliver(Ack).deliver(Ack);
    p.deliver((Ack + PlainFileHeader).substr(0, 4)).quiet();
    p.deliver(Ack + PlainFileHeader);
    p.deliver(Ack);
    p.deliver(Ack).strayQuiet();
    p.deliver(Eot).quiet();
    return p;
}

bool save(const std::string& folder, const char* name, const ProgramWriter& program)
{
    std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
    file.write(program.bytes().data(), static_cast<std::streamsize>(program.bytes().size()));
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
    const bool ok = save(folder, "read-two-files", readTwoFiles()) && save(folder, "write-1300", write1300())
                    && save(folder, "read-timeout", readTimeout())
                    && save(folder, "write-changed-file", writeChangedFile())
                    && save(folder, "read-unexpected-data", readUnexpectedData())
                    && save(folder, "folder-in-the-way", folderInTheWay())
                    && save(folder, "read-split-line", readSplitLine())
                    && save(folder, "write-split-line", writeSplitLine())
                    && save(folder, "read-stale-pieces", readStalePieces())
                    && save(folder, "read-over-existing-files", readOverExistingFiles())
                    && save(folder, "write-stale-pieces", writeStalePieces());
    return ok ? 0 : 1;
}
