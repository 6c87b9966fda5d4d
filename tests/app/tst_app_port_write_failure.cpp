// The port's writes stop going out in the middle of a session. A device that
// holds off the data fills the write queue: the write that finds no room
// fails with the standard error box, and the program goes on. A write the
// system refuses once is made again; one it refuses for good loses the line.
// Either way Reset returns to idle, nothing stored suffers, and a new session
// runs on the same line.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"
#include "session/SessionLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Writes to the character device g_refusedDevice fail with EIO, as on an
// adapter whose transmit fails, while refusals are left; a negative count
// refuses for good.
std::atomic<dev_t> g_refusedDevice{0};
std::atomic<int> g_refusalsLeft{0};

} // namespace

// Stands in front of the C library's write for every descriptor of this
// program; only the refused device's writes are turned away.
extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Real = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "write"));
    const int left = g_refusalsLeft.load();
    struct stat target;
    if (left != 0 && ::fstat(fd, &target) == 0 && S_ISCHR(target.st_mode)
        && target.st_rdev == g_refusedDevice.load()) {
        if (left > 0)
            --g_refusalsLeft;
        errno = EIO;
        return -1;
    }
    return real(fd, data, size);
}

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
const QString DataFileTitle = QStringLiteral("1A370B05.01");
const QString OtherFileTitle = QStringLiteral("1A370B05.02");
const QString LostLine = QStringLiteral("Utracono połączenie z portem szeregowym.");
const QString EndLine = QStringLiteral("> ZAKOŃCZENIE SESJI ZAPISU");
// The device asks for the data file by this header and gets this reply; a
// read session saves its first file under this header, its second under the
// other.
const QByteArray DataFileHeader = fileHeader(hex("1A 37 01 0B 05"));
const QByteArray HeaderReply = QByteArray::fromHex("021A37010B051735");
const QByteArray OtherFileHeader = fileHeader(hex("1A 37 02 0B 05"));

// The data file the write sessions send: eight full slots and a tail, each
// slot a record frame of its own.
constexpr int FullSlots = 8;
constexpr int TailLength = 100;

QByteArray dataFileContent()
{
    QByteArray content;
    for (int slot = 0; slot < FullSlots; ++slot)
        content += recordFrame(512, 0x17, 0, 0x001000 + slot, slot);
    return content + QByteArray(TailLength, 'z');
}

// The session log's events, without their times and the window's process
// (a line of another process stays whole).
QStringList sessionEvents(const MainWindow& mainWindow)
{
    QStringList events;
    const QString ownProcess = QStringLiteral(" pid=%1").arg(QCoreApplication::applicationPid());
    const QByteArrayList lines = fileContent(mainWindow.session().log().path()).split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        QString event = QString::fromUtf8(line).section(QLatin1Char(' '), 1);
        if (event.endsWith(ownProcess))
            event.chop(ownProcess.size());
        events << event;
    }
    return events;
}

// Asks for the data file's chunks from first to the tail, one answer byte
// at a time as the device does, and returns what came.
QByteArray askForChunks(DevicePty& device, int first)
{
    QByteArray sent;
    for (int chunk = first; chunk <= FullSlots; ++chunk) {
        device.write(Ack);
        sent += device.read(chunk < FullSlots ? 512 : TailLength);
    }
    return sent;
}

// A descriptor of the test's own on the program's side of the line, through
// which the line's output is held and released (tcflow), as by a device that
// takes no more bytes for a while. While it is open the device sees no
// hang-up.
class HeldOutput {
public:
    explicit HeldOutput(const QString& slavePath)
        : m_fd(::open(slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~HeldOutput() { close(); }
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    bool isValid() const { return m_fd >= 0; }
    bool hold() { return ::tcflow(m_fd, TCOOFF) == 0; }
    bool release() { return ::tcflow(m_fd, TCOON) == 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// A row for each direction of the session.
void addDirectionRows()
{
    QTest::addColumn<bool>("writeSession");
    QTest::newRow("read session") << false;
    QTest::newRow("write session") << true;
}

// When the device takes bytes again after it stopped.
enum class Resumes { WhileBoxShown, AfterBox, AfterReset };

} // namespace

class PortWriteFailure : public ProgramFixture {
    Q_OBJECT
public:
    PortWriteFailure() : ProgramFixture(Settings::Standard) {}

private slots:
    void init();
    void cleanup();
    void writeThatFindsNoRoom_data();
    void writeThatFindsNoRoom();
    void writeRefusedOnceIsMadeAgain_data();
    void writeRefusedOnceIsMadeAgain();
    void writesRefusedForGoodLoseTheLine_data();
    void writesRefusedForGoodLoseTheLine();

private:
    // Writes the data file for a write session; a read session starts on an
    // empty folder.
    void prepareFolder(bool writeSession);
    // Starts the program and a session in it, and plays the device until
    // its next message must be answered: the write session's second chunk,
    // or the read session's second file header (after a first file of two
    // frames).
    void startAtSecondAnswer(bool writeSession);
    void refuseWrites(int count);
    // The session log's event for a session started on the test's folder.
    QString sessionStart(bool writeSession) const;
    QString folderFile(const QString& name) const { return QDir(m_folder->path()).filePath(name); }

    std::unique_ptr<ModalAnswerer> m_operatorAtBoxes;
    std::unique_ptr<ProgramUnderTest> m_program;
    // What the read session stored before the failure.
    QByteArray m_firstFile;
};

void PortWriteFailure::init()
{
    NORVANE_CHECK(ProgramFixture::init());
    // The session log holds only this test's events.
    QFile::remove(SessionLog().path());
}

void PortWriteFailure::cleanup()
{
    g_refusalsLeft = 0;
    m_program.reset();
    m_operatorAtBoxes.reset();
    ProgramFixture::cleanup();
}

void PortWriteFailure::prepareFolder(bool writeSession)
{
    if (!writeSession)
        return;
    QFile file(folderFile(DataFileTitle));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(dataFileContent()), qint64(dataFileContent().size()));
}

void PortWriteFailure::startAtSecondAnswer(bool writeSession)
{
    NORVANE_CHECK(prepareFolder(writeSession));
    m_operatorAtBoxes = std::make_unique<ModalAnswerer>();
    m_program = std::make_unique<ProgramUnderTest>();
    MainWindow& mainWindow = m_program->mainWindow;
    QTest::mouseClick(writeSession ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    if (writeSession) {
        m_device->write(DataFileHeader);
        QCOMPARE(m_device->read(8), HeaderReply);
        m_device->write(Ack);
        QCOMPARE(m_device->read(512), dataFileContent().left(512));
        return;
    }
    const QByteArray first = recordFrame(512, 0x17, 0, 0x001000, 1);
    const QByteArray last = recordFrame(30, 0x03, 0, 0x001001, 2);
    m_device->write(DataFileHeader);
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(first);
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(last);
    QCOMPARE(m_device->read(1), Ack);
    m_firstFile = first + last;
    QCOMPARE(fileContent(folderFile(DataFileTitle)), m_firstFile);
}

void PortWriteFailure::refuseWrites(int count)
{
    struct stat slave;
    QCOMPARE(::stat(m_device->slavePath().toLocal8Bit().constData(), &slave), 0);
    g_refusedDevice = slave.st_rdev;
    g_refusalsLeft = count;
}

QString PortWriteFailure::sessionStart(bool writeSession) const
{
    return QStringLiteral("session-start direction=%1 port=COM1 device=%2 settle_ms=50 long_quiet_ms=500 folder=\"%3\"")
        .arg(writeSession ? QStringLiteral("write") : QStringLiteral("read"), m_device->slavePath(), m_folder->path());
}

void PortWriteFailure::writeThatFindsNoRoom_data()
{
    QTest::addColumn<Resumes>("resumes");
    QTest::newRow("device takes bytes again while the box is shown") << Resumes::WhileBoxShown;
    QTest::newRow("device takes bytes again after the box") << Resumes::AfterBox;
    QTest::newRow("device takes bytes again after Reset") << Resumes::AfterReset;
}

// The device stops taking bytes in the middle of a file and goes on asking
// for chunks. Four chunks fill the write queue; the fifth waits for room for
// a second, fails, and nothing of it is queued.
void PortWriteFailure::writeThatFindsNoRoom()
{
    QFETCH(Resumes, resumes);

    const QByteArray content = dataFileContent();
    NORVANE_CHECK(prepareFolder(true));
    HeldOutput output(m_device->slavePath());
    QVERIFY(output.isValid());
    ModalAnswerer operatorAtBoxes;
    QElapsedTimer clock;
    qint64 shownAfterMs = -1;
    QByteArray sentWhileShown;
    operatorAtBoxes.thenBox(QMessageBox::Ok, [&] {
        shownAfterMs = clock.elapsed();
        if (resumes == Resumes::WhileBoxShown && output.release())
            sentWhileShown = m_device->read(2048, 3000);
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(writeButton(mainWindow), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(DataFileHeader);
    QCOMPARE(m_device->read(8), HeaderReply);
    const QStringList sessionLines = statusLog(mainWindow)->lines();
    QCOMPARE(sessionLines, QStringList{QStringLiteral("Odczyt z pliku 1A370B05.01")});

    QVERIFY(output.hold());
    for (int chunk = 1; chunk <= 4; ++chunk) {
        m_device->write(Ack);
        QVERIFY(QTest::qWaitFor([&] { return engine(mainWindow).chunkIndex() == chunk; }, 3000));
    }
    QTest::qWait(50);
    QVERIFY(m_device->readNow().isEmpty());
    QVERIFY(operatorAtBoxes.seen().isEmpty());

    clock.start();
    m_device->write(Ack);
    QVERIFY(QTest::qWaitFor([&] { return !operatorAtBoxes.seen().isEmpty(); }, 5000));
    NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen().constFirst(), "Quillmark Norvane",
                                 "Output buffer is full. Please check comm status."));
    // The write waited its second for room, and the box came soon after.
    QVERIFY2(shownAfterMs >= 1000, qPrintable(QString::number(shownAfterMs)));
    QVERIFY2(shownAfterMs <= 2500, qPrintable(QString::number(shownAfterMs)));
    QCOMPARE(sessionEvents(mainWindow).constLast(),
             QStringLiteral("error text=\"Output buffer is full. Please check comm status.\""));

    // The session goes on, waiting for the operator: the port stays open,
    // the controls locked, the logs as they were, and the device's bytes are
    // still taken.
    NORVANE_CHECK(verifySessionLocked(mainWindow));
    QCOMPARE(engine(mainWindow).sessionState(), 2);
    QCOMPARE(statusLog(mainWindow)->lines(), sessionLines);
    m_device->write(QByteArray(3, 0x15));
    QVERIFY(QTest::qWaitFor([&] { return statusLog(mainWindow)->count() > sessionLines.size(); }, 3000));
    QCOMPARE(statusLog(mainWindow)->lines(),
             sessionLines + QStringList{QStringLiteral("Odrzucono nieoczekiwane dane: 3 B")});

    // The queued chunks reach the device whole once it takes bytes again;
    // nothing of the failed one follows them. Reset drops what is queued.
    if (resumes == Resumes::WhileBoxShown)
        QCOMPARE(sentWhileShown, content.left(2048));
    if (resumes == Resumes::AfterBox) {
        QVERIFY(output.release());
        QCOMPARE(m_device->read(2048, 3000), content.left(2048));
    }
    QTest::qWait(200);
    QVERIFY(m_device->readNow().isEmpty());
    const QString start = sessionStart(true);
    QStringList events{start, "error text=\"Output buffer is full. Please check comm status.\""};
    if (resumes != Resumes::AfterReset) {
        // The chunk that found no room goes out at the device's next request:
        // the device gets the file whole, and only then is it reported sent.
        QCOMPARE(sessionEvents(mainWindow), events);
        QCOMPARE(askForChunks(*m_device, 4), content.mid(2048));
        m_device->write(QByteArray(2, 0x06));
        QCOMPARE(m_device->read(1), Ack);
        QCOMPARE(lastLineBesideSummary(mainWindow), EndLine);
        events << "file-sent name=1A370B05.01 size=4196" << "device-end";
    }
    // Reset in the middle of the file asks first.
    if (resumes == Resumes::AfterReset)
        operatorAtBoxes.thenBox(QMessageBox::Yes);
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow));
    if (resumes == Resumes::AfterReset) {
        QVERIFY(output.release());
        QTest::qWait(200);
        QVERIFY(m_device->readNow().isEmpty());
    }
    output.close();
    QVERIFY(m_device->hungUp());
    QCOMPARE(fileContent(folderFile(DataFileTitle)), content);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{DataFileTitle});

    // A new session on the same line sends the whole file.
    QTest::mouseClick(writeButton(mainWindow), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(DataFileHeader);
    QCOMPARE(m_device->read(8), HeaderReply);
    QCOMPARE(askForChunks(*m_device, 0), content);
    m_device->write(QByteArray(2, 0x06));
    QCOMPARE(m_device->read(1), Ack);
    QCOMPARE(lastLineBesideSummary(mainWindow), EndLine);

    QCOMPARE(sessionEvents(mainWindow),
             events + QStringList({"session-end by=reset", start, "file-sent name=1A370B05.01 size=4196",
                                   "device-end"}));
    QCOMPARE(operatorAtBoxes.seen().size(), resumes == Resumes::AfterReset ? 2 : 1);
}

void PortWriteFailure::writeRefusedOnceIsMadeAgain_data()
{
    addDirectionRows();
}

// One failed write of an answer: it goes out when it is made again, and the
// session ends as if nothing had happened.
void PortWriteFailure::writeRefusedOnceIsMadeAgain()
{
    QFETCH(bool, writeSession);

    NORVANE_CHECK(startAtSecondAnswer(writeSession));
    MainWindow& mainWindow = m_program->mainWindow;
    ModalAnswerer& operatorAtBoxes = *m_operatorAtBoxes;

    NORVANE_CHECK(refuseWrites(1));
    if (writeSession) {
        QCOMPARE(askForChunks(*m_device, 1), dataFileContent().mid(512));
        QCOMPARE(g_refusalsLeft.load(), 0);
        m_device->write(QByteArray(2, 0x06));
        QCOMPARE(m_device->read(1), Ack);
        QCOMPARE(lastLineBesideSummary(mainWindow), EndLine);
    } else {
        const QByteArray frame = recordFrame(40, 0x03, 0, 0x00120A, 3);
        m_device->write(OtherFileHeader);
        QCOMPARE(m_device->read(1), Ack);
        QCOMPARE(g_refusalsLeft.load(), 0);
        m_device->write(frame);
        QCOMPARE(m_device->read(1), Ack);
        QCOMPARE(fileContent(folderFile(OtherFileTitle)), frame);
        QCOMPARE(fileContent(folderFile(DataFileTitle)), m_firstFile);
    }
    NORVANE_CHECK(verifySessionLocked(mainWindow, !writeSession));
    const QStringList files = writeSession
        ? QStringList{"file-sent name=1A370B05.01 size=4196", "device-end"}
        : QStringList{"file-received name=1A370B05.01 size=542 complete=yes",
                      "file-received name=1A370B05.02 size=40 complete=yes"};
    // The lines reach the log within its flush interval.
    QTRY_COMPARE(sessionEvents(mainWindow), QStringList{sessionStart(writeSession)} + files);

    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow));
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

void PortWriteFailure::writesRefusedForGoodLoseTheLine_data()
{
    addDirectionRows();
}

// Every write fails from some answer on: the program takes the line as lost,
// says so in the status log and closes the port, with no box. The file the
// device had begun to save is not stored; the one it saved stays whole.
void PortWriteFailure::writesRefusedForGoodLoseTheLine()
{
    QFETCH(bool, writeSession);

    NORVANE_CHECK(startAtSecondAnswer(writeSession));
    MainWindow& mainWindow = m_program->mainWindow;
    ModalAnswerer& operatorAtBoxes = *m_operatorAtBoxes;
    const QStringList before = statusLog(mainWindow)->lines();

    NORVANE_CHECK(refuseWrites(-1));
    m_device->write(writeSession ? Ack : OtherFileHeader);
    QVERIFY(QTest::qWaitFor([&] { return !mainWindow.serialLine().isOpen(); }, 3000));
    g_refusalsLeft = 0;
    QVERIFY(m_device->hungUp());
    QVERIFY(m_device->readNow().isEmpty());
    // Give a flood the chance to show.
    QTest::qWait(200);
    // The read session had taken the second header before its answer failed.
    QStringList begun;
    QStringList unstored;
    if (!writeSession) {
        begun << QStringLiteral("Zapis do pliku 1A370B05.02");
        unstored << incompleteLine(OtherFileTitle, false);
    }
    QCOMPARE(linesBesideSummary(mainWindow), before + begun + QStringList{LostLine} + unstored);
    NORVANE_CHECK(verifyControlsLocked(mainWindow));
    QVERIFY(operatorAtBoxes.seen().isEmpty());

    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow, unstored));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{DataFileTitle});
    QCOMPARE(fileContent(folderFile(DataFileTitle)), writeSession ? dataFileContent() : m_firstFile);

    // Once the line writes again, a new session starts on it; before a read
    // session the operator lets the stored file be overwritten.
    if (!writeSession)
        operatorAtBoxes.thenBox(QMessageBox::Yes);
    QTest::mouseClick(writeSession ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);
    QCOMPARE(operatorAtBoxes.seen().size(), writeSession ? 0 : 1);
    if (!writeSession)
        QCOMPARE(operatorAtBoxes.seen().constFirst().caption, QStringLiteral("Nadpisywanie plików"));
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow));

    const QString start = sessionStart(writeSession);
    const QStringList lost = writeSession
        ? QStringList{"line-lost"}
        : QStringList{"file-received name=1A370B05.01 size=542 complete=yes", "line-lost",
                      "file-received name=1A370B05.02 size=0 complete=no"};
    // The second read session kept the stored file first, and removed that
    // generation again when it changed nothing.
    QStringList events = sessionEvents(mainWindow);
    static const QRegularExpression removed(QStringLiteral("^generation-removed stamp=\\d{8}T\\d{6}Z by=unchanged$"));
    for (QString& event : events) {
        if (removed.match(event).hasMatch())
            event = QStringLiteral("generation-removed by=unchanged");
    }
    const QStringList second = writeSession ? QStringList{start, "session-end by=reset"}
                                            : QStringList{start, "generation-removed by=unchanged", "session-end by=reset"};
    QCOMPARE(events, QStringList{start} + lost + QStringList{"session-end by=reset"} + second);
}

QTEST_MAIN(PortWriteFailure)
#include "tst_app_port_write_failure.moc"
