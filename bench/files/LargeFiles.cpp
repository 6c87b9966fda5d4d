/*
 * Builds the two files in memory, frame by frame. One random generator with a fixed seed runs
 * through both, the record file first, so a given slot count yields the same bytes on every run,
 * and changing the first file changes the second.
 */
#include "bench/files/LargeFiles.h"

#include "tools/norvane-device/DeviceMessages.h"

#include <random>

namespace norvane::bench {

namespace {

constexpr int LastFrameLength = 300;

QByteArray randomBytes(std::mt19937& random, int count)
{
    QByteArray bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

device::DeviceFile largeFile(const device::NameBytes& name, int slotCount, bool records, std::mt19937& random)
{
    device::DeviceFile file{name, {}};
    quint32 plu = 1000;
    // Runs once past slotCount for the short last frame: 5 slots give 5 * 512 + 300 = 2860 bytes.
    for (int slot = 0; slot <= slotCount; ++slot) {
        const bool last = slot == slotCount;
        const int bodyLength = (last ? LastFrameLength : device::MaxFrameLength) - device::FrameOverhead;
        // The random part leaves 4 bytes of the body for the record number, which starts at 1007
        // and rises by 7.
        const QByteArray body = records
            ? device::pluRecordBody(plu += 7, randomBytes(random, bodyLength - 4))
            : randomBytes(random, bodyLength);
        file.messages.append(device::buildFrame(body, last));
    }
    return file;
}

} // namespace

QList<device::DeviceFile> largeFiles(int slotCount)
{
    std::mt19937 random(512);
    return {largeFile({0x00, device::RecordFileKind, 0x02, 0x00, 0x01}, slotCount, true, random),
            largeFile({0x00, 0x10, 0x02, 0x00, 0x02}, slotCount, false, random)};
}

} // namespace norvane::bench
