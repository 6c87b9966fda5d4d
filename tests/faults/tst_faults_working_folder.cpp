// A working folder that stops taking files in the middle of a read session:
// the error box shows, the device gets no ACK for the message that could not
// be stored, and every file (and slot) stored before stays as it was.
#include "FaultConditions.h"
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace norvane;
using namespace norvane::test;

namespace {

constexpr char Etx = 0x03; // the end mark of a file's last frame
constexpr char Etb = 0x17; // the end mark of any other frame
const QByteArray Ack("\x06");

const QByteArray HeaderA = fileHeader(hex("1A 10 01 0B 05"));
const QString NameA = QStringLiteral("1A100B05.01");
const QByteArray HeaderB = fileHeader(hex("2B 10 01 0C 06"));
const QString NameB = QStringLiteral("2B100C06.01");

// What a data file holds for these messages: one per 512-byte slot.
QByteArray slotsOf(const QList<QByteArray>& messages)
{
    QByteArray content;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (i > 0)
            content.resize(i * 512, '\0');
        content += messages[i];
    }
    return content;
}

enum class Fault { FileSizeLimit, FullFileSystem, ReadOnlyFolder };

// The fault, made to happen at the moment the test chooses and lifted again.
class FolderFault {
public:
    FolderFault(Fault fault, QString folder)
        : m_fault(fault)
        , m_folder(std::move(folder))
    {
    }

    // Before the session: a file system of its own where the fault needs one.
    // False when that cannot be had here.
    bool prepare()
    {
        const bool needsFileSystem = m_fault == Fault::FullFileSystem
            || (m_fault == Fault::ReadOnlyFolder && runningAsRoot());
        if (!needsFileSystem)
            return true;
        m_fileSystem = std::make_unique<ScratchFileSystem>(m_folder, m_fault == Fault::FullFileSystem ? "64k" : "1m");
        if (!m_fileSystem->isMounted())
            return false;
        // A read session holds the folder's lock open for writing, and a file
        // system with a file open for writing cannot become read-only: a
        // .norvane that is a file costs the session its history, and its lock.
        if (m_fault == Fault::ReadOnlyFolder) {
            QFile notAFolder(m_folder + QStringLiteral("/.norvane"));
            return notAFolder.open(QIODevice::WriteOnly);
        }
        return true;
    }

    bool start(int storedFrames)
    {
        switch (m_fault) {
        case Fault::FileSizeLimit:
            // Just below the failing message's slot: the one before it still fits.
            m_limit = std::make_unique<FileSizeLimit>(storedFrames == 0 ? 100 : storedFrames * 512);
            return m_limit->isActive();
        case Fault::FullFileSystem:
            return fillUp(m_folder);
        case Fault::ReadOnlyFolder:
            if (m_fileSystem)
                return m_fileSystem->setReadOnly(true);
            return QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        return false;
    }

    void stop()
    {
        m_limit.reset();
        if (m_fault == Fault::FullFileSystem)
            QFile::remove(m_folder + QStringLiteral("/filler"));
        if (m_fault == Fault::ReadOnlyFolder) {
            if (m_fileSystem)
                m_fileSystem->setReadOnly(false);
            else
                QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

private:
    Fault m_fault;
    QString m_folder;
    std::unique_ptr<ScratchFileSystem> m_fileSystem;
    std::unique_ptr<FileSizeLimit> m_limit;
};

} // namespace

class WorkingFolderFaults : public ProgramFixture {
    Q_OBJECT

private slots:
    void messageThatCannotBeStored_data();
    void messageThatCannotBeStored();
    void readOnlyFolderRestoresButDoesNotReceive();

private:
    // Sends a device message and expects the program's ACK.
    void exchange(const QByteArray& message);
};

void WorkingFolderFaults::exchange(const QByteArray& message)
{
    m_device->write(message);
    QCOMPARE(m_device->read(1), Ack);
}

void WorkingFolderFaults::messageThatCannotBeStored_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("storedFrames"); // frames of file B stored before the fault

    QTest::newRow("file-size limit, a file's first frame") << Fault::FileSizeLimit << 0;
    QTest::newRow("file-size limit, a file's ninth frame") << Fault::FileSizeLimit << 8;
    QTest::newRow("full file system, a file's first frame") << Fault::FullFileSystem << 0;
    QTest::newRow("full file system, a file's ninth frame") << Fault::FullFileSystem << 8;
    // Once a file's first frame is stored its staging copy is held open, so a
    // folder made read-only later stops the file only at its rename.
    QTest::newRow("read-only folder, a file's first frame") << Fault::ReadOnlyFolder << 0;
}

void WorkingFolderFaults::messageThatCannotBeStored()
{
    QFETCH(Fault, fault);
    QFETCH(int, storedFrames);

    const QString folder = m_folder->path() + QStringLiteral("/dane");
    QVERIFY(QDir().mkpath(folder));
    FolderFault trouble(fault, folder);
    if (!trouble.prepare())
        QSKIP("this fault needs a file system of its own, and mounting one is not permitted here");
    writeSettings(standardSettings(folder, {{"COM1", m_device->slavePath()}}));

    ModalAnswerer operatorAtBoxes;
    QByteArray sentWhileShown;
    operatorAtBoxes.thenBox(QMessageBox::Ok, [&] { sentWhileShown = m_device->readNow(); });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QVERIFY(mainWindow.serialLine().isOpen());
    exchange(wakeUp());

    const QList<QByteArray> framesA{recordFrame(20, Etb, 1, 0, 1), recordFrame(30, Etx, 1, 0, 2)};
    exchange(HeaderA);
    for (const QByteArray& frame : framesA)
        exchange(frame);
    const QByteArray storedA = slotsOf(framesA);
    QCOMPARE(fileContent(folder + '/' + NameA), storedA);

    QList<QByteArray> framesB;
    for (int i = 0; i < storedFrames; ++i)
        framesB.append(recordFrame(20, Etb, 1, 0, 10 + i));
    exchange(HeaderB);
    for (const QByteArray& frame : std::as_const(framesB))
        exchange(frame);
    const QByteArray storedB = slotsOf(framesB);

    QVERIFY2(trouble.start(storedFrames), "the fault could not be made to happen");
    const QByteArray failing = recordFrame(512, Etb, 1, 0, 99);
    m_device->write(failing);
    QTRY_COMPARE_WITH_TIMEOUT(operatorAtBoxes.seen().size(), 1, 5000);
    // Whatever the program would answer has left the port by now.
    const QByteArray sentAfter = m_device->read(1, 300);
    trouble.stop();

    NORVANE_CHECK(verifyFileErrorBox(operatorAtBoxes.seen().constFirst(), "Quillmark Norvane", NameB));
    QCOMPARE(sentWhileShown, QByteArray());
    QCOMPARE(sentAfter, QByteArray());
    // The message was not taken; nothing claims it was, and no time-out asks
    // for it again. It is dropped, so that the device's repeat starts afresh.
    QCOMPARE(engine(mainWindow).sessionState(), 2);
    QCOMPARE(engine(mainWindow).accumulatedLength(), 0);
    QVERIFY(!sessionWaits(mainWindow).responseTimeoutArmed());
    // The file cannot be completed: it is named at once, and kept apart; the
    // next line tells the operator what to do.
    const QString incomplete = incompleteLine(NameB, QFileInfo(folder + '/' + NameB + ".partial").size() > 0);
    const QString nextStep = QStringLiteral("Co dalej: kliknij przycisk [Reset], wybierz inny folder roboczy "
                                            "przyciskiem \"...\" lub zwolnij miejsce na dysku i ponownie "
                                            "rozpocznij odczyt.");
    QCOMPARE(statusLog(mainWindow)->lines().mid(statusLog(mainWindow)->lines().size() - 3),
             QStringList({"Zapis do pliku " + NameB, incomplete, nextStep}));
    // The device's repeat fails again, with its box; the next step is not told twice.
    QVERIFY(trouble.start(storedFrames));
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    m_device->write(failing);
    QTRY_COMPARE_WITH_TIMEOUT(operatorAtBoxes.seen().size(), 2, 5000);
    trouble.stop();
    QCOMPARE(statusLog(mainWindow)->lines().count(nextStep), 1);

    QCOMPARE(fileContent(folder + '/' + NameA), storedA);
    QVERIFY(!QFileInfo::exists(folder + '/' + NameB));
    QVERIFY(fileContent(folder + '/' + NameB + ".partial").startsWith(storedB));

    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow, {incomplete}));
    QCOMPARE(fileContent(folder + '/' + NameA), storedA);
    // What the staging copy took stays; one that took nothing is not left
    // behind, as the line says.
    const QString partial = folder + '/' + NameB + ".partial";
    QCOMPARE(QFileInfo::exists(partial), incomplete == incompleteLine(NameB, true));
    QVERIFY(fileContent(partial).startsWith(storedB));
}

// A read-only backup must still restore; nothing can be received into it.
void WorkingFolderFaults::readOnlyFolderRestoresButDoesNotReceive()
{
    const QString folder = m_folder->path() + QStringLiteral("/dane");
    QVERIFY(QDir().mkpath(folder));
    FolderFault readOnly(Fault::ReadOnlyFolder, folder);
    if (!readOnly.prepare())
        QSKIP("a read-only folder needs a file system of its own here, and mounting one is not permitted");
    QFile stored(folder + '/' + NameA);
    QVERIFY(stored.open(QIODevice::WriteOnly));
    stored.write(recordFrame(30, Etx, 1, 0, 2));
    stored.close();
    QVERIFY(readOnly.start(0));
    writeSettings(standardSettings(folder, {{"COM1", m_device->slavePath()}}));

    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(operatorAtBoxes.seen().constFirst().text,
             QStringLiteral("Nie można rozpocząć sesji: folder roboczy \"%1\" nie pozwala na zapis.\n"
                            "Wybierz folder roboczy przyciskiem \"...\".").arg(folder));
    NORVANE_CHECK(verifyIdle(mainWindow));

    QTest::mouseClick(writeButton(mainWindow), Qt::LeftButton);
    QVERIFY(mainWindow.serialLine().isOpen());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(HeaderA);
    QCOMPARE(m_device->read(8).size(), 8);
    m_device->write(Ack);
    QCOMPARE(m_device->read(30), recordFrame(30, Etx, 1, 0, 2));
    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    readOnly.stop();
}

QTEST_MAIN(WorkingFolderFaults)
#include "tst_faults_working_folder.moc"
