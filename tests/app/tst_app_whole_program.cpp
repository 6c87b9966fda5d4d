// The whole program against a device on a pseudo-terminal: the device saves
// two files, and after Reset reads both back byte for byte.
#include "session/NextStepTexts.h"
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/SummaryLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
const QByteArray Eot("\x04");

} // namespace

class WholeProgram : public ProgramFixture {
    Q_OBJECT

public:
    // Gives the tests a settings file to start from. silentDeviceIsAskedAgain uses it as it is;
    // the other test writes its own over it.
    WholeProgram()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void deviceSavesTwoFilesAndReadsThemBack();
    void silentDeviceIsAskedAgain();
};

void WholeProgram::deviceSavesTwoFilesAndReadsThemBack()
{
    DevicePty& device = *m_device;
    const QDir folder(m_folder->filePath(QStringLiteral("Dane sklepu żółć")));
    QVERIFY(folder.mkpath("."));
    writeSettings(standardSettings(folder.path(), {{"COM1", device.slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    // A record file (kind byte 0x37) of two frames, and a plain file of one
    // frame followed by a six-byte message.
    const QByteArray recordHeader = fileHeader(hex("12 37 01 AB 0C"));
    const QByteArray recordFrame1 = recordFrame(20, 0x17, 0x00, 0x001234, 1);
    const QByteArray recordFrame2 = recordFrame(300, 0x03, 0x01, 0x0A0B0C, 2);
    const QByteArray plainHeader = fileHeader(hex("05 10 02 00 01"), 0x05);
    const QByteArray plainFrame = recordFrame(100, 0x17, 0x00, 0x111111, 3);
    const QByteArray sixBytes("\x01\x02\x00\x00\x05\x06", 6);

    // Read session: the device saves its files.
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QVERIFY(operatorAtBoxes.seen().isEmpty());
    QCOMPARE(statusLog(mainWindow)->lines(), readStartLines());
    for (const QByteArray& message : {wakeUp(), recordHeader, recordFrame1, recordFrame2,
                                      plainHeader, plainFrame, sixBytes}) {
        device.write(message);
        QCOMPARE(device.read(1), Ack);
    }
    device.write(Eot);
    QTRY_COMPARE(engine(mainWindow).sessionState(), 0);
    QTest::qWait(50);
    QVERIFY(device.readNow().isEmpty());

    const QString recordPath = folder.filePath("1237AB0C.01");
    const QString plainPath = folder.filePath("05100001.02");
    const QByteArray recordFile = fileContent(recordPath);
    const QByteArray plainFile = fileContent(plainPath);
    QCOMPARE(recordFile, recordFrame1 + QByteArray(512 - 20, '\0') + recordFrame2);
    QCOMPARE(plainFile, plainFrame + QByteArray(512 - 100, '\0') + sixBytes);
    QCOMPARE(folder.entryList(QDir::Files),
             QStringList({"05100001.02", "1237AB0C.01"}));

    QCOMPARE(linesBesideSummary(mainWindow),
             QStringList({"Zapis do pliku 1237AB0C.01", "Zapis do pliku 05100001.02", "> ZAKOŃCZENIE SESJI ODCZYTU"}));
    // The summary follows the end, then what to do next, selected.
    QCOMPARE(statusLog(mainWindow)->count(), 5);
    QVERIFY(windowSummary(statusLog(mainWindow)->line(3)).found);
    QCOMPARE(statusLog(mainWindow)->line(4), windowNextStep(SessionEndKind::DeviceEnded, false));
    QCOMPARE(statusLog(mainWindow)->currentRow(), 4);
    QCOMPARE(recordLog(mainWindow)->lines(),
             QStringList({"8", "Rekord 1>  PLU#001234", "Rekord 2> ", "8", "1"}));
    // The byte-count lines are added without selecting them.
    QCOMPARE(recordLog(mainWindow)->currentRow(), 2);
    QVERIFY(progressBar(mainWindow)->isHidden());
    QCOMPARE(progressBar(mainWindow)->value(), 3);
    QVERIFY(!sessionWaits(mainWindow).responseTimeoutArmed());
    NORVANE_CHECK(verifyControlsLocked(mainWindow));
    QVERIFY(mainWindow.serialLine().isOpen());

    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow));
    QVERIFY(device.hungUp());

    // Write session: the device reads both files back.
    QTest::mouseClick(writeButton(mainWindow), Qt::LeftButton);
    QVERIFY(operatorAtBoxes.seen().isEmpty());
    QCOMPARE(statusLog(mainWindow)->lines(), writeStartLines());
    device.write(wakeUp());
    QCOMPARE(device.read(1), Ack);
    QCOMPARE(statusLog(mainWindow)->count(), 0);

    device.write(recordHeader);
    QCOMPARE(device.read(8), QByteArray("\x02\x12\x37\x01\xAB\x0C\x17\x94", 8));
    device.write(Ack);
    QCOMPARE(device.read(512), recordFile.left(512));
    device.write(Ack);
    QCOMPARE(device.read(300), recordFile.mid(512));

    // The answer to the last chunk and the next file header in one message.
    device.write(Ack + plainHeader);
    QCOMPARE(device.read(8), QByteArray("\x05\x05\x10\x02\x00\x01\x17\x01", 8));
    device.write(Ack);
    QCOMPARE(device.read(512), plainFile.left(512));
    device.write(Ack);
    QCOMPARE(device.read(6), sixBytes);

    // The answer to the last chunk and one more byte end the exchange.
    device.write(Ack + Eot);
    QCOMPARE(device.read(1), Ack);
    QTest::qWait(50);
    QVERIFY(device.readNow().isEmpty());

    QCOMPARE(linesBesideSummary(mainWindow),
             QStringList({"Odczyt z pliku 1237AB0C.01", "Odczyt z pliku 05100001.02", "> ZAKOŃCZENIE SESJI ZAPISU"}));
    QCOMPARE(statusLog(mainWindow)->count(), 5);
    QCOMPARE(statusLog(mainWindow)->line(4), windowNextStep(SessionEndKind::DeviceEnded, true));
    QCOMPARE(recordLog(mainWindow)->lines(), QStringList({"REC#1>  PLU#001234", "REC#2> "}));
    QCOMPARE(engine(mainWindow).sessionState(), 0);
    QVERIFY(progressBar(mainWindow)->isHidden());
    QCOMPARE(progressBar(mainWindow)->value(), 0);
    NORVANE_CHECK(verifyControlsLocked(mainWindow));
    // Sending changes no data file.
    QCOMPARE(fileContent(recordPath), recordFile);
    QCOMPARE(fileContent(plainPath), plainFile);

    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow));
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

void WholeProgram::silentDeviceIsAskedAgain()
{
    DevicePty& device = *m_device;
    ModalAnswerer operatorAtBoxes;
    // Reset cuts the file.
    operatorAtBoxes.thenBox(QMessageBox::Yes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    const QByteArray frame = recordFrame(40, 0x17, 0x00, 0x000001, 4);

    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QElapsedTimer sinceAck;
    for (const QByteArray& message :
         {wakeUp(), fileHeader(hex("0A 37 01 0B 0C")), frame}) {
        device.write(message);
        QCOMPARE(device.read(1), Ack);
        sinceAck.start();
    }
    QVERIFY(sessionWaits(mainWindow).responseTimeoutArmed());

    // A second later the PC asks again; the frame sent again takes the next slot.
    QCOMPARE(device.read(1, 3000), QByteArray("\x15"));
    // The time-out ran from the frame's delivery, just before its ACK was read.
    QVERIFY2(sinceAck.elapsed() >= 950, QByteArray::number(sinceAck.elapsed()));
    device.write(frame);
    QCOMPARE(device.read(1), Ack);
    QCOMPARE(fileContent(m_folder->filePath("0A370B0C.01.partial")),
             frame + QByteArray(512 - 40, '\0') + frame);

    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow, {incompleteLine("0A370B0C.01", true)}));
    QCOMPARE(operatorAtBoxes.seen().size(), 1);
}

QTEST_MAIN(WholeProgram)
#include "tst_app_whole_program.moc"

