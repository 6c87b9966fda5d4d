// Files stored by a read session come back slot for slot from a write session.
#include "EngineFixture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <numeric>

using namespace norvane;
using namespace norvane::test;

namespace {

struct DeviceFile {
    QByteArray nameBytes;
    QString name;
    char check; // of the header reply: the name bytes XOR ETB
    QByteArrayList messages; // in the order sent, one slot each
};

QByteArray randomBytes(QRandomGenerator& rng, int count)
{
    QByteArray bytes(count, '\0');
    for (char& b : bytes)
        b = static_cast<char>(rng.bounded(256));
    return bytes;
}

// A frame of the given length with random contents and the given end mark.
QByteArray randomFrame(QRandomGenerator& rng, int length, bool last)
{
    QByteArray bytes = randomBytes(rng, length);
    if (length >= 5) {
        char mark = 0x03;
        while (!last && mark == 0x03)
            mark = static_cast<char>(rng.bounded(256));
        bytes[length - 2] = mark;
    }
    bytes.replace(1, 2, lengthField(length));
    return bytes;
}

// Frame lengths 3 to 512, but never 6: six bytes held are the six-byte message.
int frameLength(QRandomGenerator& rng, int lowest)
{
    int length = 6;
    while (length == 6)
        length = rng.bounded(lowest, 513);
    return length;
}

// Files of fixed names, half of them record files, with random messages; the
// first ones take the shapes chance may miss: a file that is one six-byte
// message, and one whose last frame fills its slot (so the write session ends
// it with an empty chunk).
QList<DeviceFile> makeFiles(QRandomGenerator& rng)
{
    QList<DeviceFile> files{
        {hex("1A 37 01 0B 05"), "1A370B05.01", '\x35', {}},
        {hex("AB 37 01 CD EF"), "AB37CDEF.01", '\xA8', {}},
        {hex("11 12 02 33 44"), "11123344.02", '\x61', {}},
        {hex("00 00 00 00 00"), "00000000.00", '\x17', {}},
        {hex("12 37 01 AB 0C"), "1237AB0C.01", '\x94', {}},
        {hex("FF FF FF FF FF"), "FFFFFFFF.FF", '\xE8', {}},
        {hex("C3 37 7E 81 5A"), "C337815A.7E", '\x46', {}},
        {hex("0A 0B 0C 0D 0E"), "0A0B0D0E.0C", '\x19', {}},
    };
    for (int n = 0; n < files.size(); ++n) {
        DeviceFile& file = files[n];
        const bool sixByteEnd = n == 0 || (n > 1 && rng.bounded(3) == 0);
        const int frames = n == 0 ? 0 : sixByteEnd ? rng.bounded(0, 6) : rng.bounded(1, 7);
        for (int i = 0; i < frames; ++i) {
            const bool last = !sixByteEnd && i == frames - 1;
            // A last frame needs 5 bytes for its end mark to be free.
            const int length = last && n == 1 ? 512 : frameLength(rng, last ? 5 : 3);
            file.messages << randomFrame(rng, length, last);
        }
        if (sixByteEnd)
            file.messages << randomBytes(rng, 6);
    }
    return files;
}

// Random pieces, none of which leaves exactly six bytes of a longer message held.
QList<int> randomPieces(QRandomGenerator& rng, int length)
{
    QList<int> pieces;
    int held = 0;
    while (held < length) {
        int piece = rng.bounded(1, length - held + 1);
        if (held + piece == 6 && length != 6)
            continue;
        pieces << piece;
        held += piece;
    }
    return pieces;
}

QByteArray padded(const QByteArray& message)
{
    return message + QByteArray(512 - message.size(), '\0');
}

} // namespace

class RoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void storedFilesComeBack();
};

void RoundTripTest::storedFilesComeBack()
{
    QRandomGenerator rng(20240517);
    const QList<DeviceFile> files = makeFiles(rng);

    // The device saves its files.
    EngineFixture reader(false);
    reader.send(wakeUp());
    for (const DeviceFile& file : files) {
        reader.send(fileHeader(file.nameBytes, 0x02));
        for (const QByteArray& message : file.messages) {
            reader.host.forget();
            reader.sendPieces(message, randomPieces(rng, message.size()));
            QCOMPARE(reader.host.calls(), QStringList{"writeString 06"});
        }
        QCOMPARE(reader.engine.sessionState(), 1);
    }
    reader.send(hex("04"));
    QCOMPARE(reader.engine.sessionState(), 0);

    for (const DeviceFile& file : files) {
        const QByteArray stored = reader.fileBytes(file.name);
        const int last = file.messages.size() - 1;
        QCOMPARE(stored.size(), 512 * last + file.messages[last].size());
        for (int i = 0; i < last; ++i)
            QCOMPARE(slot(stored, i), padded(file.messages[i]));
        QCOMPARE(slot(stored, last), file.messages[last]);
    }

    // The device reads them back, in another order and with one file missing.
    RecordingHost host;
    FolderDataStore store(reader.dir.path().toStdString());
    TransferEngine writer(host, store);
    writer.setWriteMode(true);
    feed(writer, wakeUp());
    QCOMPARE(writer.sessionState(), 1);

    QList<int> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    bool afterChunk = false;
    for (int n = 0; n < order.size(); ++n) {
        if (n == order.size() / 2) {
            host.forget();
            feed(writer, (afterChunk ? hex("06") : QByteArray()) + fileHeader(hex("DE AD 01 BE EF")));
            QCOMPARE(host.calls(), QStringList{"writeByte 04"});
            QCOMPARE(writer.sessionState(), 1);
            afterChunk = false;
        }
        const DeviceFile& file = files[order[n]];
        const QByteArray header = fileHeader(file.nameBytes, static_cast<char>(n));
        host.forget();
        feed(writer, (afterChunk ? hex("06") : QByteArray()) + header);
        QCOMPARE(host.line, header.left(6) + hex("17") + QByteArray(1, file.check));

        QByteArrayList chunks;
        while (writer.sessionState() == 2 || writer.sessionState() == 4) {
            host.forget();
            feed(writer, hex("06"));
            chunks << host.line;
        }
        QCOMPARE(writer.sessionState(), 3);
        afterChunk = true;

        QCOMPARE(chunks.join(), reader.fileBytes(file.name));
        const int last = file.messages.size() - 1;
        QByteArrayList expected;
        for (int i = 0; i < last; ++i)
            expected << padded(file.messages[i]);
        expected << file.messages[last];
        if (file.messages[last].size() == 512)
            expected << QByteArray(); // the empty tail still ends the file
        QCOMPARE(chunks, expected);
    }
    host.forget();
    feed(writer, hex("06 04"));
    // The closing two bytes could be the start of a header: they wait for quiet.
    QCOMPARE(host.quietWait, QuietWait::Settle);
    writer.quietElapsed();
    QCOMPARE(host.calls(), QStringList{"writeByte 06"});
    QCOMPARE(writer.sessionState(), 0);
}

QTEST_GUILESS_MAIN(RoundTripTest)
#include "tst_engine_roundtrip.moc"
