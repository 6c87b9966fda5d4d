// The table that tells, for the bytes held in a session state, what the
// engine does with them and which message they make.
#include "engine/Disposition.h"

#include <QTest>

using namespace norvane;

// These declarations let the enums travel through QVariant, which addColumn and QFETCH rely on.
// They must stand at global scope and before the first use in a column.
Q_DECLARE_METATYPE(norvane::Disposition)
Q_DECLARE_METATYPE(norvane::HeldMessage)
Q_DECLARE_METATYPE(norvane::QuietWait)

class DispositionTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the two slots by name: it runs table_data first and then table once for each
    // row, so renaming one without the other breaks the link.
    void table_data();
    void table();
};

// Many rows sit on both sides of a limit. In read state 0, 511 bytes are Stale, 512 are Act or
// Settle depending on the final CR, and 513 are Noise.
void DispositionTest::table_data()
{
    QTest::addColumn<bool>("writeMode");
    // The state is a plain number because the two directions have separate enums; table casts it
    // to the one that writeMode selects.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("held");
    // 0 also stands for a length not read yet, as in the row with 2 bytes held: the length field
    // follows a leading byte, so it is complete only with the third.
    QTest::addColumn<int>("decodedLength"); // read state 2 only
    QTest::addColumn<bool>("endsInCr");     // 512 held only
    QTest::addColumn<Disposition>("disposition");
    // In these rows Keep, Stale and Noise go with None, while Act, Settle and LongQuiet name a
    // message.
    QTest::addColumn<HeldMessage>("message");
    // The wait follows from the disposition alone: None for Keep and Act, Settle for Settle and
    // Noise, Long for Stale and LongQuiet.
    QTest::addColumn<QuietWait>("quiet");

    using D = Disposition;
    using M = HeldMessage;
    using Q = QuietWait;
    // In read state 2 the decoded length decides. 100 bytes of 200 are Stale and 201 of 200 are
    // Noise. Six bytes are a case of their own: reading 6 they are acted on at once, reading 7 or
    // 512 they wait for a long quiet, and reading 3 or 513 they only settle.
    const struct Row {
        const char* name;
        bool writeMode;
        int state;
        int held;
        int decodedLength;
        bool endsInCr;
        D disposition;
        M message;
        Q quiet;
    } rows[] = {
        {"read 0: nothing", false, 0, 0, 0, false, D::Keep, M::None, Q::None},
        {"read 0: block with CR", false, 0, 512, 0, true, D::Act, M::WakeUpBlock, Q::None},
        {"read 0: block without CR", false, 0, 512, 0, false, D::Settle, M::WakeUpBlock, Q::Settle},
        {"read 0: 511", false, 0, 511, 0, false, D::Stale, M::None, Q::Long},
        {"read 0: 513", false, 0, 513, 0, false, D::Noise, M::None, Q::Settle},
        {"write 0: block with CR", true, 0, 512, 0, true, D::Act, M::WakeUpBlock, Q::None},
        {"write 0: block without CR", true, 0, 512, 0, false, D::Settle, M::WakeUpBlock, Q::Settle},
        {"write 0: 1", true, 0, 1, 0, false, D::Stale, M::None, Q::Long},
        {"read 1: one byte", false, 1, 1, 0, false, D::Settle, M::SingleByte, Q::Settle},
        {"read 1: header", false, 1, 8, 0, false, D::Act, M::FileHeader, Q::None},
        {"read 1: 7", false, 1, 7, 0, false, D::Stale, M::None, Q::Long},
        {"read 1: 9", false, 1, 9, 0, false, D::Noise, M::None, Q::Settle},
        {"write 1: one byte", true, 1, 1, 0, false, D::Settle, M::SingleByte, Q::Settle},
        {"write 1: header", true, 1, 8, 0, false, D::Act, M::FileHeader, Q::None},
        {"write 1: 2", true, 1, 2, 0, false, D::Stale, M::None, Q::Long},
        {"read 2: 2 held, length unread", false, 2, 2, 0, false, D::Stale, M::None, Q::Long},
        {"read 2: six reading 6", false, 2, 6, 6, false, D::Act, M::SixByteMessage, Q::None},
        {"read 2: six reading 7", false, 2, 6, 7, false, D::LongQuiet, M::SixByteMessage, Q::Long},
        {"read 2: six reading 512", false, 2, 6, 512, false, D::LongQuiet, M::SixByteMessage, Q::Long},
        {"read 2: six reading 513", false, 2, 6, 513, false, D::Settle, M::SixByteMessage, Q::Settle},
        {"read 2: six reading 3", false, 2, 6, 3, false, D::Settle, M::SixByteMessage, Q::Settle},
        {"read 2: frame of 3", false, 2, 3, 3, false, D::Settle, M::Frame, Q::Settle},
        {"read 2: frame of 5", false, 2, 5, 5, false, D::Settle, M::Frame, Q::Settle},
        {"read 2: frame of 7", false, 2, 7, 7, false, D::Act, M::Frame, Q::None},
        {"read 2: frame of 512", false, 2, 512, 512, false, D::Act, M::Frame, Q::None},
        {"read 2: 512 of a frame reading 512 ending in CR", false, 2, 512, 512, true, D::Act, M::Frame, Q::None},
        {"read 2: frame longer than a slot", false, 2, 600, 600, false, D::Act, M::Frame, Q::None},
        {"read 2: 100 of a frame of 200", false, 2, 100, 200, false, D::Stale, M::None, Q::Long},
        {"read 2: 201 reading 200", false, 2, 201, 200, false, D::Noise, M::None, Q::Settle},
        {"read 2: 7 reading 600", false, 2, 7, 600, false, D::Noise, M::None, Q::Settle},
        {"read 2: 7 reading 4", false, 2, 7, 4, false, D::Noise, M::None, Q::Settle},
        {"read 2: 4 reading 5", false, 2, 4, 5, false, D::Stale, M::None, Q::Long},
        {"write 2: answer", true, 2, 1, 0, false, D::Act, M::Answer, Q::None},
        {"write 2: 2", true, 2, 2, 0, false, D::Noise, M::None, Q::Settle},
        {"write 4: answer", true, 4, 1, 0, false, D::Act, M::Answer, Q::None},
        {"write 4: nothing", true, 4, 0, 0, false, D::Keep, M::None, Q::None},
        {"write 3: answer alone", true, 3, 1, 0, false, D::Keep, M::None, Q::None},
        {"write 3: closing bytes", true, 3, 2, 0, false, D::Settle, M::ClosingBytes, Q::Settle},
        {"write 3: 8", true, 3, 8, 0, false, D::Stale, M::None, Q::Long},
        {"write 3: answer and header", true, 3, 9, 0, false, D::Act, M::AnswerAndHeader, Q::None},
        {"write 3: 10", true, 3, 10, 0, false, D::Noise, M::None, Q::Settle},
    };
    // The values must follow the order of the addColumn calls. Qt Test checks their types, but
    // state, held and decodedLength are all int, so a swap among them would go unnoticed.
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.writeMode << r.state << r.held << r.decodedLength << r.endsInCr << r.disposition
                              << r.message << r.quiet;
}

void DispositionTest::table()
{
    // Each name and type here must match its column exactly, since QFETCH looks the value up by
    // the variable's name.
    QFETCH(bool, writeMode);
    QFETCH(int, state);
    QFETCH(int, held);
    QFETCH(int, decodedLength);
    QFETCH(bool, endsInCr);
    QFETCH(Disposition, disposition);
    QFETCH(HeldMessage, message);
    QFETCH(QuietWait, quiet);

    // The cast picks the overload. The one for writing takes no decoded length, which is why the
    // write rows leave that column at 0.
    const HeldBytes match = writeMode ? matchHeld(static_cast<WriteState>(state), held, endsInCr)
                                      : matchHeld(static_cast<ReadState>(state), held, decodedLength, endsInCr);
    QCOMPARE(match.disposition, disposition);
    QCOMPARE(match.message, message);
    // A failed QCOMPARE leaves the function, so this line is reached only with the expected
    // disposition and tests the mapping to a wait by itself.
    QCOMPARE(quietWaitOf(match.disposition), quiet);
}

// matchHeld and quietWaitOf are called directly with plain values, so a core application without a
// display is enough.
QTEST_GUILESS_MAIN(DispositionTest)
#include "tst_engine_disposition.moc"
