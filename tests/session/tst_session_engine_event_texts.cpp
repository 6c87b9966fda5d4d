// The lines both front ends show for the transfer engine's events.
#include "session/EngineEventTexts.h"

#include <QTest>

#include <functional>

using namespace norvane;

using Text = std::function<QString()>;
// Lets QVariant and the test table carry the function type; it has to stand at global scope, ahead
// of the first use as a column.
Q_DECLARE_METATYPE(Text)

namespace {

// The PLU bytes are stored even when hasPlu is false, so a row can check that the flag decides and
// not the bytes.
SlotRecord record(int number, bool hasPlu, std::array<std::uint8_t, 3> plu = {})
{
    SlotRecord r;
    r.number = number;
    r.shown = true;
    r.hasPlu = hasPlu;
    r.plu = plu;
    return r;
}

} // namespace

class EngineEventTextsTest : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
};

// Each row holds a function instead of a finished text, so the text is built in the test itself
// and a failure is reported under its row. The lambdas are wrapped in Text because the table
// expects exactly the column's type.
void EngineEventTextsTest::texts_data()
{
    using namespace EngineEventTexts;
    QTest::addColumn<Text>("text");
    QTest::addColumn<QString>("expected");
    // The flag gives the direction: false is a file being written here, true one being read for
    // sending.
    QTest::newRow("file received begun") << Text([] { return fileBegun("AB37CDEF.01", false); })
                                         << "Zapis do pliku AB37CDEF.01";
    QTest::newRow("file sent begun") << Text([] { return fileBegun("1237AB0C.01", true); })
                                     << "Odczyt z pliku 1237AB0C.01";
    QTest::newRow("file missing") << Text([] { return fileMissing("1237AB0C.01"); })
                                  << "File 1237AB0C.01 not present";
    QTest::newRow("file shrank") << Text([] { return fileShrank("1237AB0C.01"); })
                                 << "Plik 1237AB0C.01 zmienił się podczas wysyłania";
    QTest::newRow("incomplete, part kept") << Text([] { return fileIncomplete("AB37CDEF.01", true); })
                                           << "Niekompletny plik AB37CDEF.01 – zapisano jako AB37CDEF.01.partial";
    QTest::newRow("incomplete, nothing kept") << Text([] { return fileIncomplete("AB37CDEF.01", false); })
                                              << "Niekompletny plik AB37CDEF.01 – nic nie zapisano";
    // A name is taken as it is, never as a pattern of its own.
    QTest::newRow("incomplete, name with %1") << Text([] { return fileIncomplete("A%1%2.01", true); })
                                              << "Niekompletny plik A%1%2.01 – zapisano jako A%1%2.01.partial";
    // The name starts with a placeholder itself. Text built by chained QString::arg calls could
    // put a later argument into the name.
    QTest::newRow("missing, name with %1") << Text([] { return fileMissing("%1%2.01"); }) << "File %1%2.01 not present";
    QTest::newRow("read session ended") << Text([] { return sessionEnded(false); }) << "> ZAKOŃCZENIE SESJI ODCZYTU";
    QTest::newRow("write session ended") << Text([] { return sessionEnded(true); }) << "> ZAKOŃCZENIE SESJI ZAPISU";
    // The count starts at 1 and the total of 10 is part of the text, so these two rows cover both
    // ends.
    QTest::newRow("first retry") << Text([] { return responseRetried(1); }) << "Czekam na urządzenie: próba 1 z 10";
    QTest::newRow("last retry") << Text([] { return responseRetried(10); }) << "Czekam na urządzenie: próba 10 z 10";
    QTest::newRow("timed out") << Text([] { return timedOut(); }) << "TIMEOUT! KONIEC TRANSMISJI";
    // The number is shown without digit grouping.
    QTest::newRow("bytes dropped") << Text([] { return bytesDropped(2053); }) << "Odrzucono nieoczekiwane dane: 2053 B";
    QTest::newRow("one byte dropped") << Text([] { return bytesDropped(1); }) << "Odrzucono nieoczekiwane dane: 1 B";
    QTest::newRow("frame refused") << Text([] { return frameRefused(600); }) << "Odrzucono ramkę o długości 600 B";
    QTest::newRow("header awaited") << Text([] { return headerAwaited(8); }) << "8";
    // Zero is shown as a digit, not as an empty text.
    QTest::newRow("header awaited, nothing held") << Text([] { return headerAwaited(0); }) << "0";
    // Each PLU byte becomes two hex digits, so 00 12 34 reads 001234.
    QTest::newRow("frame with PLU") << Text([] { return slotRecord(false, record(1, true, {0x00, 0x12, 0x34})); })
                                    << "Rekord 1>  PLU#001234";
    // The PLU bytes are set but the flag is off, so none of them may appear; the text still ends
    // in a space after the ">".
    QTest::newRow("frame without PLU") << Text([] { return slotRecord(false, record(2, false, {0x99, 0x88, 0x77})); })
                                       << "Rekord 2> ";
    // A true first argument selects the "REC#" form; the hex digits are upper case.
    QTest::newRow("chunk with PLU, hex digits") << Text([] { return slotRecord(true, record(3, true, {0xAB, 0xCD, 0xEF})); })
                                                << "REC#3>  PLU#ABCDEF";
    // Without padding, 0A 0B 0C would read ABC. The record number 12 is decimal and gets no
    // padding.
    QTest::newRow("chunk with PLU, leading zeros") << Text([] { return slotRecord(true, record(12, true, {0x0A, 0x0B, 0x0C})); })
                                                   << "REC#12>  PLU#0A0B0C";
}

void EngineEventTextsTest::texts()
{
    QFETCH(Text, text);
    QFETCH(QString, expected);
    QCOMPARE(text(), expected);
}

QTEST_GUILESS_MAIN(EngineEventTextsTest)
#include "tst_session_engine_event_texts.moc"
