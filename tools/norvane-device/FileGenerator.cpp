/*
 * Makes test files for save from a seed. generateFiles goes through the shapes in turn with one
 * Generator, which builds each file from random frame lengths and bytes and keeps the names used
 * so far. All random choices come from one engine in a fixed order, so an added or moved draw
 * changes everything generated after it.
 */
#include "tools/norvane-device/FileGenerator.h"

#include "tools/norvane-device/DeviceMessages.h"

#include <QSet>

#include <random>

namespace norvane::device {

namespace {

// Smallest frames: a record frame carries at least its PLU bytes, a plain
// frame at least two data bytes; neither is ever 6 bytes long, the count the
// PC takes for a six-byte message.
constexpr int MinRecordFrame = FrameOverhead + 4;
constexpr int MinPlainFrame = FrameOverhead + 2;

enum class Shape { RecordFrames, PlainSixByteEnd, PlainFullSlots, RecordSixByteEnd, SingleMessage };
// The order here is the order in which the files take their shapes.
constexpr Shape Shapes[] = {Shape::RecordFrames, Shape::PlainSixByteEnd, Shape::PlainFullSlots,
                            Shape::RecordSixByteEnd, Shape::SingleMessage};

class Generator {
public:
    explicit Generator(quint32 seed) : m_rng(seed) {}

    DeviceFile file(Shape shape)
    {
        const bool record = shape == Shape::RecordFrames || shape == Shape::RecordSixByteEnd;
        DeviceFile file;
        file.name = uniqueName(record);
        // Drawn for plain files too, where only its use of the random sequence matters.
        m_plu = quint32(pick(1, 900000));
        switch (shape) {
        case Shape::RecordFrames: {
            const int frames = pick(3, 6);
            file.messages.append(recordFrame(shortLength(MinRecordFrame), false));
            // The first and last frames are made outside the loop, so 3 frames give one pass and 6
            // give four.
            for (int i = 1; i < frames - 1; ++i)
                file.messages.append(recordFrame(anyLength(MinRecordFrame), false));
            file.messages.append(recordFrame(partialLength(MinRecordFrame), true));
            break;
        }
        case Shape::PlainSixByteEnd: {
            const int frames = pick(1, 4);
            for (int i = 0; i < frames; ++i)
                file.messages.append(plainFrame(anyLength(MinPlainFrame), false));
            file.messages.append(sixByteMessage(char(pick(0, 255))));
            break;
        }
        case Shape::PlainFullSlots: {
            const int frames = pick(1, 3);
            for (int i = 0; i < frames; ++i)
                file.messages.append(plainFrame(MaxFrameLength, i == frames - 1));
            break;
        }
        case Shape::RecordSixByteEnd: {
            const int frames = pick(2, 4);
            for (int i = 0; i < frames; ++i)
                file.messages.append(recordFrame(anyLength(MinRecordFrame), false));
            file.messages.append(sixByteMessage(char(pick(0, 255))));
            break;
        }
        case Shape::SingleMessage:
            if (pick(0, 1) == 0)
                file.messages.append(sixByteMessage(char(pick(0, 255))));
            else
                file.messages.append(plainFrame(shortLength(MinPlainFrame), true));
            break;
        }
        return file;
    }

private:
    // Both ends are included: pick(3, 6) adds a remainder of 0 to 3 to 3. A plain remainder gives
    // the same values with every standard library, which std::uniform_int_distribution does not
    // promise.
    int pick(int low, int high) { return low + int(m_rng() % quint32(high - low + 1)); }

    int shortLength(int minimum) { return pick(minimum, 64); }
    int partialLength(int minimum) { return pick(minimum, MaxFrameLength - 1); }
    int anyLength(int minimum)
    {
        // A full frame is a choice of its own, so it turns up in about a third of the draws
        // instead of very rarely.
        switch (pick(0, 2)) {
        case 0: return shortLength(minimum);
        case 1: return partialLength(minimum);
        default: return MaxFrameLength;
        }
    }

    QByteArray randomBytes(int count)
    {
        QByteArray bytes(count, '\0');
        for (char &b : bytes)
            b = char(pick(0, 255));
        return bytes;
    }

    QByteArray plainFrame(int length, bool last)
    {
        return buildFrame(randomBytes(length - FrameOverhead), last);
    }

    QByteArray recordFrame(int length, bool last)
    {
        const int dataLength = length - FrameOverhead - 4;
        if (pick(0, 4) == 0) {
            // A record that is not a PLU record: its byte 3 is not zero.
            QByteArray body = randomBytes(4 + dataLength);
            body[0] = char(pick(1, 255));
            return buildFrame(body, last);
        }
        // Numbers rise by 1 to 20 within a file. From a start of at most 900000, six frames reach
        // 900120 at most, so they do not wrap.
        m_plu = (m_plu + quint32(pick(1, 20))) % 1000000;
        return buildFrame(pluRecordBody(m_plu, randomBytes(dataLength)), last);
    }

    NameBytes uniqueName(bool record)
    {
        for (;;) {
            NameBytes name;
            name[0] = quint8(pick(0, 255));
            name[1] = record ? RecordFileKind : quint8(pick(0, 254));
            // Skips the record kind without a second draw: with kind 0x37, 0x36 stays, 0x37
            // becomes 0x38 and 254 becomes 255.
            if (!record && name[1] >= RecordFileKind)
                ++name[1];
            name[2] = pick(0, 3) == 0 ? quint8(pick(0, 255)) : quint8(0x01);
            name[3] = quint8(pick(0, 255));
            name[4] = quint8(pick(0, 255));
            const QString text = dataFileName(name);
            if (!m_names.contains(text)) {
                m_names.insert(text);
                return name;
            }
        }
    }

    std::mt19937 m_rng;
    quint32 m_plu = 0;
    QSet<QString> m_names;
};

} // namespace

QList<DeviceFile> generateFiles(int count, quint32 seed)
{
    Generator generator(seed);
    QList<DeviceFile> files;
    // Seven files take shapes 0 to 4, then 0 and 1. A larger count with the same seed begins with
    // the same files.
    for (int i = 0; i < count; ++i)
        files.append(generator.file(Shapes[i % std::size(Shapes)]));
    return files;
}

} // namespace norvane::device
