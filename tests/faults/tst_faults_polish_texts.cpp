// Every text the program shows for a failure, in the window and on the
// command line, is Polish, or one of the few English texts the work has
// always had ("File NAME not present", "TIMEOUT! KONIEC TRANSMISJI", the
// serial line's and the settings file's own errors, the device's menu
// items). Each failure happens for real: a full disk (a small file system of
// its own, filled in the middle of a file), a bad option, a missing value, a
// bad port, a working folder that another holds, a lost line.
#include "FaultConditions.h"
#include "session/history/HistoryLock.h"
#include "tests/cli/NorvaneCommand.h"
#include "tests/cli/OpenWatch.h"
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/WindowParts.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <memory>

#include <fcntl.h>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
constexpr char Etb = 0x17;

// The English the program keeps, as patterns over a whole text.
const char* const KeptEnglish[] = {
    R"(File [0-9A-F.]+ not present)",
    R"(TIMEOUT! KONIEC TRANSMISJI)",
    R"(Output buffer is full\. Please check comm status\.)",
    R"(Can't perform this operation while port is open)",
    R"('[^']*' is not a valid integer value)",
    R"(Unable to write to \S+)",
    R"(FILES (SAVE TO|READ FROM) FL-1)",
};

// Words no Polish sentence of the program holds.
const QSet<QString> EnglishWords = {
    "the",     "is",     "are",    "not",        "of",      "for",      "with",      "from",  "after",
    "and",     "or",     "in",     "at",         "be",      "cannot",   "can't",     "could", "file",
    "device",  "space",  "left",   "missing",    "value",   "permission", "denied",  "such",  "directory",
    "error",   "inappropriate",    "ioctl",      "resource", "unknown", "option",    "input", "output",
    "failed",  "invalid", "too",   "large",      "quota",   "exceeded", "disk",      "lost",  "connection",
    "busy",    "open",   "write",  "read",       "only",    "no",       "unexpected", "argument",
};

// The first English word of a text, after the kept English, quoted names,
// paths, options and the command's name before an error are taken out; empty
// for a Polish text.
QString englishWordIn(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("^norvane( [a-z]+)?: ")));
    for (const char* kept : KeptEnglish)
        text.remove(QRegularExpression(QString::fromLatin1(kept)));
    text.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|„[^”]*”")));
    text.remove(QRegularExpression(QStringLiteral("\\S*/\\S*|(?<!\\w)--?[a-z][a-z-]*")));
    const QStringList words = text.split(QRegularExpression(QStringLiteral("[^\\w'-]+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (EnglishWords.contains(word.toLower()))
            return word;
    }
    return {};
}

void verifyPolish(const QStringList& texts)
{
    QVERIFY(!texts.isEmpty());
    for (const QString& text : texts) {
        const QString english = englishWordIn(text);
        QVERIFY2(english.isEmpty(), qPrintable(QStringLiteral("\"%1\" in: %2").arg(english, text)));
    }
}

// Each line the command wrote, but the one for scripts, whose keys are its format.
QStringList linesOf(const NorvaneCommand& command)
{
    QStringList lines = (command.err() + command.out()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("summary: ")); });
    return lines;
}

bool exchange(DevicePty& device, const QByteArray& message)
{
    device.write(message);
    return device.read(1) == Ack;
}

} // namespace

class PolishTexts : public ProgramFixture {
    Q_OBJECT

private slots:
    void cleanup();
    void windowTexts_data();
    void windowTexts();
    void commandLineTexts_data();
    void commandLineTexts();

private:
    // The device begins a file; the disk fills up before its first frame,
    // which needs room of its own, or the line goes.
    void playUntilTheFailure(const QString& failure, const QString& folder);
    // Working folder "dane" below the test's folder: on a small file system of
    // its own where the failure is a full disk.
    QString prepareFolder(const QString& failure);

    std::unique_ptr<ScratchFileSystem> m_fileSystem;
    std::unique_ptr<history::HistoryLock> m_holder;
};

void PolishTexts::cleanup()
{
    m_holder.reset();
    m_fileSystem.reset();
    ProgramFixture::cleanup();
}

QString PolishTexts::prepareFolder(const QString& failure)
{
    const QString folder = m_folder->filePath(QStringLiteral("dane"));
    if (!QDir().mkpath(folder))
        return {};
    m_fileSystem.reset();
    m_holder.reset();
    if (failure == QLatin1String("full disk")) {
        m_fileSystem = std::make_unique<ScratchFileSystem>(folder, "64k");
        if (!m_fileSystem->isMounted())
            return {};
    }
    if (failure == QLatin1String("busy folder")) {
        // Held by this process, as by another session: a lock of its own.
        m_holder = std::make_unique<history::HistoryLock>(folder);
        QString error;
        if (!m_holder->acquire(&error))
            return {};
    }
    return folder;
}

void PolishTexts::playUntilTheFailure(const QString& failure, const QString& folder)
{
    QVERIFY(exchange(*m_device, wakeUp()));
    QVERIFY(exchange(*m_device, fileHeader(hex("1A 10 01 0B 05"))));
    if (failure == QLatin1String("full disk")) {
        QVERIFY(fillUp(folder));
        m_device->write(recordFrame(512, Etb, 1, 0, 1));
    } else {
        QVERIFY(exchange(*m_device, recordFrame(20, Etb, 1, 0, 1)));
        m_device->closeMaster();
    }
}

void PolishTexts::windowTexts_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("bad port") << "bad port";
    QTest::newRow("busy folder") << "busy folder";
    QTest::newRow("lost line") << "lost line";
}

// The boxes the operator sees and the status log's lines.
void PolishTexts::windowTexts()
{
    QFETCH(QString, failure);
    const QString folder = prepareFolder(failure);
    if (folder.isEmpty())
        QSKIP("this failure needs a file system of its own, and mounting one is not permitted here");
    writeSettings(standardSettings(
        folder, {{"COM1", failure == QLatin1String("bad port") ? QStringLiteral("/dev/null") : m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    if (failure != QLatin1String("lost line"))
        operatorAtBoxes.thenBox(QMessageBox::Ok);
    QStringList texts;
    {
        ProgramUnderTest program;
        MainWindow& mainWindow = program.mainWindow;

        QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
        if (failure == QLatin1String("full disk") || failure == QLatin1String("lost line")) {
            playUntilTheFailure(failure, folder);
            if (QTest::currentTestFailed())
                return;
        }
        if (failure != QLatin1String("lost line"))
            QTRY_COMPARE_WITH_TIMEOUT(operatorAtBoxes.seen().size(), 1, 5000);
        else
            QTRY_VERIFY(statusLog(mainWindow)->lines().contains(QStringLiteral("Utracono połączenie z portem szeregowym.")));

        texts = statusLog(mainWindow)->lines();
        QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
        texts << statusLog(mainWindow)->lines();
    }
    for (const SeenModal& box : operatorAtBoxes.seen())
        texts << box.caption << box.text.split(QLatin1Char('\n'));
    verifyPolish(texts);
}

void PolishTexts::commandLineTexts_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("options"); // after "read --dir FOLDER"; {pty} the device
    QTest::addColumn<int>("status");
    const QStringList onThePort{"--port", "{pty}"};
    QTest::newRow("full disk") << "full disk" << onThePort << 1;
    QTest::newRow("bad option") << "bad option" << QStringList{"--bogus"} << 2;
    QTest::newRow("missing value") << "missing value" << QStringList{"--port", "{pty}", "--baud"} << 2;
    QTest::newRow("bad value") << "bad value" << QStringList{"--port", "{pty}", "--baud", "fast"} << 2;
    QTest::newRow("bad port, no terminal") << "bad port" << QStringList{"--port", "/dev/null"} << 3;
    QTest::newRow("bad port, no device") << "bad port" << QStringList{"--port", "ttyNORVANE9"} << 3;
    QTest::newRow("busy folder") << "busy folder" << onThePort << 4;
    QTest::newRow("lost line") << "lost line" << onThePort << 3;
}

// Every line the real program writes, errors, status lines and summary.
void PolishTexts::commandLineTexts()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    const QString folder = prepareFolder(failure);
    if (folder.isEmpty())
        QSKIP("this failure needs a file system of its own, and mounting one is not permitted here");
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    NorvaneCommand cli(programFolder.path());
    QVERIFY(cli.valid());
    // A user whose language is English: the program speaks Polish all the same.
    QProcessEnvironment environment = cli.process().processEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    cli.process().setProcessEnvironment(environment);
    options.replaceInStrings(QStringLiteral("{pty}"), m_device->slavePath());
    OpenWatch opens(m_device->slavePath());
    QVERIFY(opens.valid());
    // The command must not inherit the device's end: its line would never go.
    QVERIFY(::fcntl(m_device->masterFd(), F_SETFD, FD_CLOEXEC) == 0);

    cli.start(QStringList{"read", "--dir", folder} + options);
    if (failure == QLatin1String("full disk") || failure == QLatin1String("lost line")) {
        QTRY_VERIFY_WITH_TIMEOUT(opens.opens() > 0, 10000);
        playUntilTheFailure(failure, folder);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(cli.waitForFinished(20000));
    m_fileSystem.reset();
    QCOMPARE(cli.status(), status);
    verifyPolish(linesOf(cli));
}

QTEST_MAIN(PolishTexts)
#include "tst_faults_polish_texts.moc"
