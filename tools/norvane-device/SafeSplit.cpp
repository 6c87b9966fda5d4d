#include "tools/norvane-device/SafeSplit.h"

#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/LengthField.h"

#include <algorithm>
#include <cmath>

namespace norvane::device {

QList<int> recognisedCounts(PcWait wait, const QByteArray &message)
{
    QList<int> counts;
    switch (wait) {
    case PcWait::ReadWakeUp:
    case PcWait::WriteWakeUp:
        counts = {WakeUpBlockLength};
        break;
    case PcWait::ReadHeader:
    case PcWait::WriteHeader:
        counts = {1, FileHeaderLength};
        break;
    case PcWait::ReadMessage: {
        counts = {SixByteMessageLength};
        // The PC decodes the length once, from the first three bytes it holds,
        // and then takes any count above 2 equal to it as a whole frame.
        const int length = decodedLength(message);
        if (length > 2 && length != SixByteMessageLength)
            counts.append(length);
        break;
    }
    case PcWait::ReadEnd:
    case PcWait::WriteChunkRequest:
        counts = {1};
        break;
    case PcWait::WriteAfterLastChunk:
        counts = {2, 1 + FileHeaderLength};
        break;
    }
    QList<int> within;
    for (int count : counts) {
        if (count >= 1 && count <= message.size() && !within.contains(count))
            within.append(count);
    }
    std::sort(within.begin(), within.end());
    return within;
}

QList<int> splitBoundaries(int size, const QList<int> &recognised, int pieces)
{
    QList<int> cuts;
    const auto usable = [&](int count) {
        return count > 0 && count < size && !recognised.contains(count)
            && (cuts.isEmpty() || count > cuts.last());
    };
    for (int i = 1; i < pieces; ++i) {
        const int target = int(std::lround(double(i) * size / pieces));
        // Nearest usable count to the even cut, looking below and above alike.
        for (int distance = 0; distance < size; ++distance) {
            if (usable(target - distance)) {
                cuts.append(target - distance);
                break;
            }
            if (usable(target + distance)) {
                cuts.append(target + distance);
                break;
            }
        }
    }
    return cuts;
}

} // namespace norvane::device
