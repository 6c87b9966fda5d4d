/*
 * Builds single-frame files whose bodies come from one generator with a fixed seed, so the same
 * count gives the same names and bytes in each run.
 */
#include "bench/files/SmallFiles.h"

#include "tools/norvane-device/DeviceMessages.h"

#include <random>

namespace norvane::bench {

namespace {
constexpr int FrameLength = 200;
} // namespace

QList<device::DeviceFile> smallFiles(int count)
{
    std::mt19937 random(1);
    QList<device::DeviceFile> files;
    for (int n = 0; n < count; ++n) {
        // The number fills two name bytes: 300 gives high 1 and low 44.
        const auto high = static_cast<quint8>(n >> 8);
        const auto low = static_cast<quint8>(n & 0xFF);
        device::DeviceFile file{{0x00, 0x11, 0x02, high, low}, {}};
        QByteArray body(FrameLength - device::FrameOverhead, '\0');
        for (char& byte : body)
            byte = static_cast<char>(random() & 0xFF);
        file.messages.append(device::buildFrame(body, true));
        files.append(file);
    }
    return files;
}

} // namespace norvane::bench
