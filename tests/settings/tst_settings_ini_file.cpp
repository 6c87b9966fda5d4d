/*
 * Checks IniFile from outside, by the bytes it leaves on disk, the values it reads back and the
 * entries it leaves in the folder. Qt Test runs init() before every test and every data row, so
 * each starts with an empty temporary folder in which filePath() names the settings file. A test
 * puts the starting content there, does one or a few reads or writes, then compares the whole
 * file, and often its inode, mode and neighbours too. Failed writes must raise IniWriteError and
 * leave the old file as it was; expectWriteErrorLeavesFile holds that check for several tests.
 * Tests that need POSIX modes, links or limits are skipped on other systems.
 */
#include "settings/IniFile.h"
#include "tests/settings/FileHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace norvane;
using namespace norvane::test;

namespace {

// A marker that the file does not exist before the test.
const QByteArray kNoFile = QByteArrayLiteral("<no file>");

// Holds what a careless rewrite would lose: comments, odd blanks, an empty line and two bytes that
// are not valid UTF-8. Decoding the whole file to text and encoding it again would change those
// bytes, so tests that compare against this content also prove that untouched lines are carried
// over as bytes. It is 174 bytes long, which the size limits below rely on.
const QByteArray kRichFile = QByteArrayLiteral(
    "; kestro settings\n"
    "[Com]\n"
    "PortNo=1\n"
    "  ; the speed  \n"
    "BaudRate = 19200   \n"
    "\n"
    "[Ports]\n"
    "COM1=/dev/ttyUSB0\n"
    "# not a comment for INI, kept all the same \xff\xfe\n"
    "[Settings]\n"
    "DefaultDir=/home/op/\n");

#ifdef Q_OS_UNIX
// Uses lstat, so a link is described itself and not its target. This lets refusedEntry see whether
// a link was replaced by a file. A missing entry shows as mode 0, which no existing entry has
// because the type bits are part of st_mode.
struct stat status(const QString& path)
{
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        status.st_mode = 0;
    return status;
}

// While it lives, no file this process writes can grow beyond `bytes`, as on
// a full disk; it binds every user, root included.
class SizeLimit {
public:
    // SIGXFSZ is ignored before the limit is set: its default action would kill the test program,
    // while an ignored signal makes the write fail with EFBIG, an error the code under test can
    // handle.
    explicit SizeLimit(rlim_t bytes)
        : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the steps in reverse order: were the handler restored first, a write past the limit
    // could still kill the process. The limit holds for the whole process, so keep the object's
    // scope as short as the check needs.
    ~SizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would put the old limit back when it dies, while the first object still counts on the
    // lower one.
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    void (*m_oldHandler)(int);
    rlimit m_old {};
    bool m_active = false;
};
#endif

// A file just over the size limit that starts as a settings file would.
QByteArray oversized()
{
    // The valid start matters: code that read just a first part of the file would find PortNo=3,
    // and the test would see 3 where it expects the default.
    QByteArray content = "[Com]\nPortNo=3\n";
    // The loop ends at the first size above the limit. As each line adds 49 bytes, the result is 1
    // to 49 bytes too large.
    while (content.size() <= IniFile::MaxFileSize)
        content += "; a comment line that makes the file ever longer\n";
    return content;
}

enum class Entry { Oversized, LinkToDevZero, Fifo, Folder, LinkToFolder };

} // namespace

// Makes Entry usable as a column type in the data table of refusedEntry. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Entry)

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds its functions by name among the private slots: init() is called before each
    // run, and a slot ending in _data fills the table for the slot of the same name without it.
    // Renaming one of a pair breaks the link.
    void init();

    void readString_data();
    void readString();
    void readMissingFileGivesDefaultAndCreatesNothing();

    void writeString_data();
    void writeString();
    void writeReadsBackExactly_data();
    void writeReadsBackExactly();
    void everyAccessOpensTheFile();

    void refusedEntry_data();
    void refusedEntry();
    void openOfWhatIsNoFileNeverBlocks_data();
    void openOfWhatIsNoFileNeverBlocks();
    void fileAtTheSizeLimitIsRead();
    void linkToAFileIsReadAndWrittenThrough();

    void writeReplacesFileAtomically();
    void replaceKeepsModeAndOwner_data();
    void replaceKeepsModeAndOwner();
    void writeIntoReadOnlyFolderRewritesInPlace_data();
    void writeIntoReadOnlyFolderRewritesInPlace();
    void writeToReadOnlyFileFails_data();
    void writeToReadOnlyFileFails();
    void writeIntoMissingFolderFails();
    void interruptedWriteKeepsOldFile();
    void valueWithLineBreakIsRefused_data();
    void valueWithLineBreakIsRefused();

private:
    // Not a slot, as Qt Test would otherwise treat it and the helper below as tests of their own.
    QString filePath() const { return m_dir->filePath("kestro.ini"); }
    void expectWriteErrorLeavesFile(const QByteArray& before, const QString& value = "2");

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIniFile::init()
{
    // Assigning the new folder destroys the old QTemporaryDir, which deletes its folder with all
    // that the last test left there. If the check below fails, Qt Test does not run the test
    // function.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Stands for "not found". Rows that expect it differ from rows that expect an empty string,
    // where the key is present without a value: a present but empty key must not fall back to the
    // default.
    const QString def = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[Com]\nPortNo=3\n") << "Com" << "PortNo" << "3";
    QTest::newRow("no newline at end") << QByteArray("[Com]\nPortNo=3") << "Com" << "PortNo" << "3";
    QTest::newRow("section case") << QByteArray("[cOM]\nPortNo=3\n") << "Com" << "PortNo" << "3";
    QTest::newRow("key case") << QByteArray("[Com]\nPORTNO=3\n") << "com" << "portno" << "3";
    QTest::newRow("missing key") << QByteArray("[Com]\nBaudRate=1\n") << "Com" << "PortNo" << def;
    QTest::newRow("missing section") << QByteArray("[Settings]\nPortNo=1\n") << "Com" << "PortNo" << def;
    QTest::newRow("empty file") << QByteArray() << "Com" << "PortNo" << def;
    QTest::newRow("present but empty") << QByteArray("[Com]\nPortNo=\n") << "Com" << "PortNo" << "";
    QTest::newRow("only blanks") << QByteArray("[Com]\nPortNo= \t \n") << "Com" << "PortNo" << "";
    QTest::newRow("blanks around") << QByteArray("[Com]\n  PortNo \t=  4 2\t \n") << "Com" << "PortNo" << "4 2";
    QTest::newRow("blanks in header") << QByteArray("  [ Com ]  \nPortNo=5\n") << "Com" << "PortNo" << "5";
    // Blanks outside the quotes go first, then one matching pair of quotes, and blanks inside the
    // pair stay: from = " a b " with a blank on either side comes a b with its own blanks.
    QTest::newRow("double quotes") << QByteArray("[S]\nK= \" a b \" \n") << "S" << "K" << " a b ";
    QTest::newRow("single quotes") << QByteArray("[S]\nK='x'\n") << "S" << "K" << "x";
    QTest::newRow("one pair only") << QByteArray("[S]\nK=\"\"x\"\"\n") << "S" << "K" << "\"x\"";
    QTest::newRow("empty quotes") << QByteArray("[S]\nK=\"\"\n") << "S" << "K" << "";
    // A single quote character is both first and last in the value, yet it is no pair and has to
    // stay. Removing quotes therefore needs a value of at least two characters.
    QTest::newRow("lone quote") << QByteArray("[S]\nK=\"\n") << "S" << "K" << "\"";
    QTest::newRow("unclosed quote") << QByteArray("[S]\nK=\"x\n") << "S" << "K" << "\"x";
    QTest::newRow("mismatched quotes") << QByteArray("[S]\nK=\"x'\n") << "S" << "K" << "\"x'";
    QTest::newRow("inner quotes") << QByteArray("[S]\nK=a \"b\" c\n") << "S" << "K" << "a \"b\" c";
    QTest::newRow("equals in value") << QByteArray("[S]\nK=a=b\n") << "S" << "K" << "a=b";
    QTest::newRow("semicolon in value") << QByteArray("[S]\nK=a ; b\n") << "S" << "K" << "a ; b";
    QTest::newRow("utf-8") << QByteArray("[S]\nK=/home/zażółć\n") << "S" << "K" << QString::fromUtf8("/home/zażółć");
    QTest::newRow("crlf") << QByteArray("[Com]\r\nPortNo=7\r\nBaudRate=\r\n") << "Com" << "PortNo" << "7";
    // Shows that the carriage return belongs to the line end. Taken as part of the value, it would
    // come back here as a value of one character.
    QTest::newRow("crlf empty value") << QByteArray("[Com]\r\nBaudRate=\r\n") << "Com" << "BaudRate" << "";
    QTest::newRow("crlf quoted") << QByteArray("[S]\r\nK=\" x \"\r\n") << "S" << "K" << " x ";
    QTest::newRow("commented key") << QByteArray("[Com]\n;PortNo=1\n") << "Com" << "PortNo" << def;
    QTest::newRow("indented comment") << QByteArray("[Com]\n  ;PortNo=1\nPortNo=2\n") << "Com" << "PortNo" << "2";
    // The first match wins, whatever its case. The writer has to change that same line, as the row
    // "only first of two keys" in writeString_data checks; otherwise a value just written would
    // not be read back.
    QTest::newRow("first of two keys") << QByteArray("[Com]\nPortNo=1\nportno=2\n") << "Com" << "PortNo" << "1";
    QTest::newRow("key of another section") << QByteArray("[Ports]\nPortNo=1\n[Com]\nBaudRate=2\n") << "Com" << "PortNo" << def;
    QTest::newRow("key before any section") << QByteArray("PortNo=1\n[Com]\n") << "Com" << "PortNo" << def;
    QTest::newRow("line without equals") << QByteArray("[Com]\nPortNo\nPortNo=9\n") << "Com" << "PortNo" << "9";
    QTest::newRow("section name is a prefix") << QByteArray("[Compass]\nPortNo=1\n") << "Com" << "PortNo" << def;
}

void TestIniFile::readString()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QVERIFY(writeBytes(filePath(), content));

    QCOMPARE(IniFile(filePath()).readString(section, key, "<default>"), expected);
    // A read must leave the file as it is, byte for byte, including odd blanks and line ends.
    QCOMPARE(readBytes(filePath()), content);
}

void TestIniFile::readMissingFileGivesDefaultAndCreatesNothing()
{
    QCOMPARE(IniFile(filePath()).readString("Com", "PortNo", "1"), QString("1"));
    QCOMPARE(entries(m_dir->path()), QStringList());
}

void TestIniFile::writeString_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("creates file") << kNoFile << "Com" << "PortNo" << "1"
                                  << QByteArray("[Com]\nPortNo=1\n");
    QTest::newRow("empty file") << QByteArray() << "Com" << "PortNo" << "1"
                                << QByteArray("[Com]\nPortNo=1\n");
    // The replaced line is written anew as key=value, so the blanks around the equals sign and at
    // its end go, while other lines keep theirs. The expected bytes are made from a copy because
    // replace() changes the array it is called on.
    QTest::newRow("replaces only its key")
        << kRichFile << "Com" << "BaudRate" << "9600"
        << QByteArray(kRichFile).replace("BaudRate = 19200   \n", "BaudRate=9600\n");
    QTest::newRow("replaces in unknown section")
        << kRichFile << "ports" << "com1" << "/dev/ttyACM0"
        << QByteArray(kRichFile).replace("COM1=/dev/ttyUSB0", "COM1=/dev/ttyACM0");
    QTest::newRow("keeps the file's spelling")
        << QByteArray("[COM]\nportno=3\n") << "Com" << "PortNo" << "5"
        << QByteArray("[COM]\nportno=5\n");
    // A new key goes right after the last key of its section, here ahead of the empty line that
    // separates [Com] from [Ports]. Comments after the last key stay below it too, since they may
    // belong to the next section.
    QTest::newRow("new key ends its section")
        << kRichFile << "Com" << "DataBits" << "8"
        << QByteArray(kRichFile).replace("BaudRate = 19200   \n", "BaudRate = 19200   \nDataBits=8\n");
    QTest::newRow("new key before trailing comment")
        << QByteArray("[Com]\nA=1\n; next one\n[Ports]\n") << "Com" << "B" << "2"
        << QByteArray("[Com]\nA=1\nB=2\n; next one\n[Ports]\n");
    QTest::newRow("new key in empty section")
        << QByteArray("[Com]\n\n[Ports]\n") << "Com" << "B" << "2"
        << QByteArray("[Com]\nB=2\n\n[Ports]\n");
    QTest::newRow("new key in last section")
        << QByteArray("[Com]\nA=1\n[Settings]\n") << "Settings" << "DefaultDir" << "/x/"
        << QByteArray("[Com]\nA=1\n[Settings]\nDefaultDir=/x/\n");
    QTest::newRow("new section at end")
        << kRichFile << "Extra" << "K" << "v" << kRichFile + "[Extra]\nK=v\n";
    QTest::newRow("last line without newline")
        << QByteArray("[Com]\nA=1") << "Settings" << "K" << "v"
        << QByteArray("[Com]\nA=1\n[Settings]\nK=v\n");
    QTest::newRow("key outside sections untouched")
        << QByteArray("A=0\n[Com]\nA=1\n") << "Com" << "A" << "2"
        << QByteArray("A=0\n[Com]\nA=2\n");
    QTest::newRow("only first of two keys")
        << QByteArray("[Com]\nA=1\nA=1\n") << "Com" << "A" << "2"
        << QByteArray("[Com]\nA=2\nA=1\n");
    // A commented key counts neither as a match nor as the last key of the section, so the new
    // line goes directly under the header.
    QTest::newRow("commented key stays")
        << QByteArray("[Com]\n;A=1\n") << "Com" << "A" << "2"
        << QByteArray("[Com]\nA=2\n;A=1\n");
    // Every line end becomes a plain LF, not just that of the changed line, but the blank after
    // /dev/x is content and stays.
    QTest::newRow("crlf file written with lf")
        << QByteArray("; c\r\n[Com]\r\nA=1\r\n\r\n[Ports]\r\nCOM1=/dev/x \r\n") << "Com" << "A" << "2"
        << QByteArray("; c\n[Com]\nA=2\n\n[Ports]\nCOM1=/dev/x \n");
    QTest::newRow("empty value") << QByteArray("[S]\nK=x\n") << "S" << "K" << ""
                                 << QByteArray("[S]\nK=\n");
    QTest::newRow("blanks kept by quotes") << kNoFile << "S" << "K" << " x\t"
                                           << QByteArray("[S]\nK=\" x\t\"\n");
    // The reader strips one matching pair, so 'q' written bare would come back as q. The added
    // double quotes are the pair it strips instead. The next row has a quote at one end only,
    // which the reader leaves alone, so nothing is added.
    QTest::newRow("quoted value kept by quotes") << kNoFile << "S" << "K" << "'q'"
                                                 << QByteArray("[S]\nK=\"'q'\"\n");
    QTest::newRow("inner quote needs none") << kNoFile << "S" << "K" << "\"q"
                                            << QByteArray("[S]\nK=\"q\n");
    QTest::newRow("utf-8") << kNoFile << "S" << "K" << QString::fromUtf8("/home/Łódź")
                           << QByteArray("[S]\nK=/home/Łódź\n");
}

void TestIniFile::writeString()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (before != kNoFile)
        QVERIFY(writeBytes(filePath(), before));

    IniFile(filePath()).writeString(section, key, value);

    QCOMPARE(readBytes(filePath()), after);
    // Also shows that no temporary file is left beside the settings file.
    QCOMPARE(entries(m_dir->path()), QStringList{"kestro.ini"});
}

void TestIniFile::writeReadsBackExactly_data()
{
    QTest::addColumn<QString>("value");
    // These values look like INI syntax or are changed by a plain reader: blanks that would be
    // trimmed, quotes that would be stripped, a comment sign, a section header.
    for (const char* value : {"", " ", "\t", " lead", "trail ", "\"", "\"\"", "\"q\"", "'q'",
                              "a=b", "; c", "[x]", "/home/zażółć/"})
        QTest::newRow(value) << QString::fromUtf8(value);
}

void TestIniFile::writeReadsBackExactly()
{
    QFETCH(QString, value);
    IniFile ini(filePath());
    ini.writeString("S", "K", value);
    // The second write parses and rewrites the file with the first value in it. A value such as
    // [x] taken for a header would put Next in the wrong place or lose K.
    ini.writeString("S", "Next", "n");
    QCOMPARE(ini.readString("S", "K", "<default>"), value);
    QCOMPARE(ini.readString("S", "Next", "<default>"), QString("n"));
}

void TestIniFile::everyAccessOpensTheFile()
{
    IniFile ini(filePath());
    ini.writeString("Com", "PortNo", "1");
    QCOMPARE(ini.readString("Com", "PortNo", ""), QString("1"));

    // Changes the file behind the back of the same IniFile object. If it kept the content from its
    // first access, the read below would still give 1, and the write would drop the ;edited line.
    QVERIFY(writeBytes(filePath(), "[Com]\nPortNo=2\n;edited\n"));
    QCOMPARE(ini.readString("Com", "PortNo", ""), QString("2"));
    ini.writeString("Com", "BaudRate", "9600");
    QCOMPARE(readBytes(filePath()), QByteArray("[Com]\nPortNo=2\nBaudRate=9600\n;edited\n"));
}

void TestIniFile::refusedEntry_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::newRow("file over the size limit") << Entry::Oversized;
    QTest::newRow("link to /dev/zero") << Entry::LinkToDevZero;
    QTest::newRow("FIFO") << Entry::Fifo;
    QTest::newRow("folder") << Entry::Folder;
    QTest::newRow("link to a folder") << Entry::LinkToFolder;
}

void TestIniFile::refusedEntry()
{
#ifdef Q_OS_UNIX
    // Reading any of these whole would fill the memory or wait for ever.
    QFETCH(Entry, entry);
    const QByteArray path = QFile::encodeName(filePath());
    const QByteArray tooLarge = oversized();
    switch (entry) {
    case Entry::Oversized:
        QVERIFY(writeBytes(filePath(), tooLarge));
        break;
    case Entry::LinkToDevZero:
        QVERIFY(QFile::link("/dev/zero", filePath()));
        break;
    case Entry::Fifo:
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        break;
    case Entry::Folder:
        QVERIFY(QDir(m_dir->path()).mkdir("kestro.ini"));
        break;
    case Entry::LinkToFolder:
        QVERIFY(QDir(m_dir->path()).mkdir("elsewhere"));
        QVERIFY(QFile::link(m_dir->filePath("elsewhere"), filePath()));
        break;
    }
    const struct stat before = status(filePath());
    // Taken as a list rather than assumed, because the link to a folder brings a second entry,
    // elsewhere.
    const QStringList entriesBefore = entries(m_dir->path());
    IniFile ini(filePath());

    QVERIFY(!ini.acceptable());
    QCOMPARE(ini.readString("Com", "PortNo", "<default>"), QString("<default>"));
    try {
        ini.writeString("Com", "PortNo", "4");
        // QFAIL returns from the slot, so the checks below run only after the expected exception.
        QFAIL("The write did not fail");
    } catch (const IniWriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + filePath());
    }

    const struct stat after = status(filePath());
    // The same inode and the same type and mode bits mean that the entry itself was neither
    // replaced nor turned into a regular file.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(entries(m_dir->path()), entriesBefore);
    if (entry == Entry::Oversized)
        QCOMPARE(readBytes(filePath()), tooLarge);
    if (entry == Entry::LinkToDevZero)
        QCOMPARE(QFile::symLinkTarget(filePath()), QString("/dev/zero"));
#else
    QSKIP("Needs links and FIFOs");
#endif
}

void TestIniFile::openOfWhatIsNoFileNeverBlocks_data()
{
    QTest::addColumn<QString>("made");
    QTest::newRow("FIFO without a writer") << "fifo";
    QTest::newRow("FIFO whose writer sent settings") << "fifo with writer";
    QTest::newRow("link to a terminal device") << "link to a terminal";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
}

// The entry may be swapped for any of these between the look at it and the
// read: the read itself opens it without blocking and reads nothing but a
// regular file.
void TestIniFile::openOfWhatIsNoFileNeverBlocks()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, made);
    const QByteArray path = QFile::encodeName(filePath());
    int writer = -1;
    int terminal = -1;
    // Covers both FIFO rows; the one with a writer gets its writer further down.
    if (made.startsWith("fifo")) {
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    } else if (made == "link to a terminal") {
        // Opens the master side of a new pseudo-terminal. The link points to its other side, which
        // can be opened only after grantpt and unlockpt. Nothing is typed on the master, so a
        // blocking read there would wait without end. O_NOCTTY keeps the terminal from becoming
        // the controlling one of the test.
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(terminal >= 0);
        QCOMPARE(::grantpt(terminal), 0);
        QCOMPARE(::unlockpt(terminal), 0);
        QVERIFY(QFile::link(QString::fromLocal8Bit(::ptsname(terminal)), filePath()));
    } else {
        QVERIFY(QFile::link("/dev/zero", filePath()));
    }
    if (made == "fifo with writer") {
        // A reader first, so that the writer's open does not wait; it goes
        // once the settings wait in the pipe.
        const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        // Without a reader this non-blocking open would fail with ENXIO. The writer then stays
        // open to keep the 15 bytes in the pipe, so code that did read the FIFO would return 9
        // instead of the default.
        writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        const QByteArray settings = "[Com]\nPortNo=9\n";
        const bool written = writer >= 0
                             && ::write(writer, settings.constData(), settings.size()) == settings.size();
        ::close(reader);
        QVERIFY(written);
    }

    // The read gets its own thread, so that a blocked one can be noticed. The explicit policy
    // matters: a deferred call would not start until asked for its result, and wait_for would not
    // measure it.
    auto read = std::async(std::launch::async, [this] {
        return IniFile(filePath()).readString("Com", "PortNo", "<default>");
    });
    // The result is only noted here. Leaving the function at once would leak the descriptors and
    // then hang, since the destructor of a future from std::async waits for its thread.
    const bool finished = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // Lets a read stuck in the open or the read of a FIFO, or in the read
        // of a terminal, go, so that the test ends: a writer comes and goes,
        // the one there goes, the terminal hangs up.
        const int release = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (release >= 0)
            ::close(release);
        // exchange leaves -1 behind, so the common clean-up below does not close the same
        // descriptor twice.
        if (writer >= 0)
            ::close(std::exchange(writer, -1));
        if (terminal >= 0)
            ::close(std::exchange(terminal, -1));
        read.wait();
    }
    if (writer >= 0)
        ::close(writer);
    if (terminal >= 0)
        ::close(terminal);

    QVERIFY2(finished, "the read waited for the entry");
    QCOMPARE(read.get(), QString("<default>"));
#else
    QSKIP("Needs FIFOs and terminals");
#endif
}

void TestIniFile::fileAtTheSizeLimitIsRead()
{
    QByteArray content = "[Com]\nPortNo=3\n";
    // Fills up with one long comment line: 15 bytes of settings, then MaxFileSize - 16 semicolons
    // and a newline give exactly MaxFileSize. The limit itself is still allowed, and one byte more
    // is what oversized() tests.
    content += QByteArray(IniFile::MaxFileSize - content.size() - 1, ';') + '\n';
    QCOMPARE(content.size(), IniFile::MaxFileSize);
    QVERIFY(writeBytes(filePath(), content));
    IniFile ini(filePath());

    QVERIFY(ini.acceptable());
    QCOMPARE(ini.readString("Com", "PortNo", "<default>"), QString("3"));
    // The new value is as long as the old one, so the written content sits exactly at the limit
    // too.
    ini.writeString("Com", "PortNo", "4");
    QCOMPARE(readBytes(filePath()), QByteArray(content).replace("PortNo=3", "PortNo=4"));
}

void TestIniFile::linkToAFileIsReadAndWrittenThrough()
{
    const QString target = m_dir->filePath("kept/settings.ini");
    QVERIFY(QDir(m_dir->path()).mkdir("kept"));
    QVERIFY(writeBytes(target, kRichFile));
    QVERIFY(QFile::link(target, filePath()));
    IniFile ini(filePath());

    QVERIFY(ini.acceptable());
    QCOMPARE(ini.readString("Com", "PortNo", "<default>"), QString("1"));
    ini.writeString("Com", "PortNo", "2");

    // The link must survive: replacing the entry at filePath() itself would leave a regular file
    // there and the target unchanged.
    QCOMPARE(QFile::symLinkTarget(filePath()), target);
    QCOMPARE(readBytes(target), QByteArray(kRichFile).replace("PortNo=1", "PortNo=2"));
    QCOMPARE(entries(m_dir->filePath("kept")), QStringList{"settings.ini"});
}

void TestIniFile::writeReplacesFileAtomically()
{
#ifdef Q_OS_UNIX
    const QByteArray before = kRichFile;
    QVERIFY(writeBytes(filePath(), before));
    struct stat oldStat {};
    QCOMPARE(::stat(QFile::encodeName(filePath()).constData(), &oldStat), 0);
    // A reader holding the old file keeps its whole old content: the file is
    // replaced, never truncated and rewritten in place.
    QFile reader(filePath());
    // Opened before the write but read only after it, so readAll() shows what became of the old
    // file.
    QVERIFY(reader.open(QIODevice::ReadOnly));

    IniFile(filePath()).writeString("Com", "PortNo", "2");

    struct stat newStat {};
    QCOMPARE(::stat(QFile::encodeName(filePath()).constData(), &newStat), 0);
    // The open reader keeps the old inode in use, so its number cannot be given to the new file by
    // chance.
    QVERIFY(newStat.st_ino != oldStat.st_ino);
    QCOMPARE(reader.readAll(), before);
    QCOMPARE(readBytes(filePath()), QByteArray(before).replace("PortNo=1", "PortNo=2"));
    QCOMPARE(entries(m_dir->path()), QStringList{"kestro.ini"});
#else
    QSKIP("Needs inode numbers");
#endif
}

void TestIniFile::replaceKeepsModeAndOwner_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("rw-------") << 0600;
    QTest::newRow("rw-r-----") << 0640;
    QTest::newRow("rw----r--") << 0604;
    QTest::newRow("rw-rw-rw-") << 0666;
    // The owner has no write bit here but the group has one, and that is enough for the write to
    // go ahead. Modes without any write bit are refused, as writeToReadOnlyFileFails checks.
    QTest::newRow("r--rw----, writable by its group only") << 0460;
}

void TestIniFile::replaceKeepsModeAndOwner()
{
#ifdef Q_OS_UNIX
    QFETCH(int, mode);
    const bool root = ::geteuid() == 0;
    if (mode == 0460 && !root)
        QSKIP("Only root writes a file whose owner may not");
    QVERIFY(writeBytes(filePath(), kRichFile));
    const QByteArray path = QFile::encodeName(filePath());
    // Root replaces a file of another user's: it stays that user's.
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    QCOMPARE(::chown(path.constData(), owner, group), 0);
    // Set with chmod because the umask would take bits away from a mode given at creation, such as
    // those of 0666.
    QCOMPARE(::chmod(path.constData(), static_cast<mode_t>(mode)), 0);
    const ino_t inode = status(filePath()).st_ino;

    IniFile(filePath()).writeString("Com", "PortNo", "2");

    const struct stat after = status(filePath());
    QVERIFY(after.st_ino != inode);
    QCOMPARE(after.st_mode & 07777, static_cast<mode_t>(mode));
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_gid, group);
    QCOMPARE(readBytes(filePath()), QByteArray(kRichFile).replace("PortNo=1", "PortNo=2"));
#else
    QSKIP("Needs POSIX modes");
#endif
}

// Expects `before` to be on disk already, as the only entry of the folder. A failed check in here
// returns from this helper only: Qt Test records the failure, but the calling test goes on.
void TestIniFile::expectWriteErrorLeavesFile(const QByteArray& before, const QString& value)
{
    try {
        IniFile(filePath()).writeString("Com", "PortNo", value);
        QFAIL("The write did not fail");
    } catch (const IniWriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + filePath());
    }
    QCOMPARE(readBytes(filePath()), before);
    QCOMPARE(entries(m_dir->path()), QStringList{"kestro.ini"});
}

void TestIniFile::writeIntoReadOnlyFolderRewritesInPlace_data()
{
    QTest::addColumn<bool>("shortWrite");
    QTest::newRow("whole write") << false;
    QTest::newRow("write cut short") << true;
}

void TestIniFile::writeIntoReadOnlyFolderRewritesInPlace()
{
#ifdef Q_OS_UNIX
    // Root passes folder permissions; the fault tests cover it with a
    // read-only mount.
    QFETCH(bool, shortWrite);
    QVERIFY(writeBytes(filePath(), kRichFile));
    const ino_t inode = status(filePath()).st_ino;
    const auto writable = QFile::permissions(m_dir->path());
    // Without write permission on the folder no file can be created or renamed in it, so replacing
    // is impossible and the file has to be rewritten where it is.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    // Asks the system instead of checking for root, as other privileges can also pass folder
    // permissions.
    const bool enforced = !QFileInfo(m_dir->path()).isWritable();
    if (enforced && !shortWrite) {
        IniFile(filePath()).writeString("Com", "PortNo", "12345");
        QCOMPARE(readBytes(filePath()), QByteArray(kRichFile).replace("PortNo=1", "PortNo=12345"));
    }
    if (enforced && shortWrite) {
        // Allows 87 of the 178 new bytes, so the rewrite breaks off in the middle of the only
        // copy. The old content can still be restored under this limit if the file was not
        // truncated first: its bytes from 88 on are then still there, and only the first 87 need
        // writing again.
        const SizeLimit limit(kRichFile.size() / 2);
        QVERIFY(limit.active());
        expectWriteErrorLeavesFile(kRichFile, "12345");
    }
    // Comes before the skip, as QTemporaryDir could not delete the file from a folder it may not
    // write to.
    QVERIFY(QFile::setPermissions(m_dir->path(), writable));
    if (!enforced)
        QSKIP("Folder permissions are not enforced for this user");
    QCOMPARE(status(filePath()).st_ino, inode);
    QCOMPARE(entries(m_dir->path()), QStringList{"kestro.ini"});
#else
    QSKIP("Needs inode numbers");
#endif
}

void TestIniFile::writeToReadOnlyFileFails_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("r--r--r--") << 0444;
    QTest::newRow("r--------") << 0400;
    QTest::newRow("---------") << 0;
}

void TestIniFile::writeToReadOnlyFileFails()
{
#ifdef Q_OS_UNIX
    // Root is refused as well: the file's own bits decide, not what the
    // system would let this process do.
    QFETCH(int, mode);
    QVERIFY(writeBytes(filePath(), kRichFile));
    QCOMPARE(::chmod(QFile::encodeName(filePath()).constData(), static_cast<mode_t>(mode)), 0);
    const ino_t inode = status(filePath()).st_ino;

    // The helper compares the content, which this user cannot read at mode 0, so only the
    // exception is checked here. The inode and mode below need no read permission on the file.
    if (mode == 0 && ::geteuid() != 0) {
        // Not even readable for this user: still refused, and still there.
        try {
            IniFile(filePath()).writeString("Com", "PortNo", "2");
            QFAIL("The write did not fail");
        } catch (const IniWriteError&) {
        }
    } else {
        expectWriteErrorLeavesFile(kRichFile);
    }
    QCOMPARE(status(filePath()).st_ino, inode);
    QCOMPARE(status(filePath()).st_mode & 07777, static_cast<mode_t>(mode));
    QCOMPARE(entries(m_dir->path()), QStringList{"kestro.ini"});
#else
    QSKIP("Needs POSIX modes");
#endif
}

void TestIniFile::writeIntoMissingFolderFails()
{
    const QString path = m_dir->filePath("missing/kestro.ini");
    try {
        IniFile(path).writeString("Com", "PortNo", "1");
        QFAIL("The write did not fail");
    } catch (const IniWriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + path);
    }
    // The missing folder must not be created on the way.
    QCOMPARE(entries(m_dir->path()), QStringList());
}

void TestIniFile::interruptedWriteKeepsOldFile()
{
#ifdef Q_OS_UNIX
    // A file size limit stops the new content part way, as a full disk would;
    // it binds every user, so this runs for root as well.
    const QByteArray before = kRichFile;
    QVERIFY(writeBytes(filePath(), before));
    // Stops the new content inside its first line, which is 18 bytes long. The old file stays
    // whole only if the new content goes to another file first, and that partial file has to be
    // removed again.
    const SizeLimit limit(16);
    QVERIFY(limit.active());
    expectWriteErrorLeavesFile(before);
#else
    QSKIP("Needs a file size limit");
#endif
}

void TestIniFile::valueWithLineBreakIsRefused_data()
{
    QTest::addColumn<QString>("value");
    // Written as it stands, this value would add a second [Com] header and a PortNo line of its
    // own to the file.
    QTest::newRow("lf") << "/a\n[Com]\nPortNo=9";
    QTest::newRow("crlf") << "/a\r\nb";
    // A carriage return before the line end is dropped on reading, so this value would come back
    // as /a.
    QTest::newRow("cr") << "/a\r";
}

void TestIniFile::valueWithLineBreakIsRefused()
{
    QFETCH(QString, value);
    QVERIFY(writeBytes(filePath(), kRichFile));
    expectWriteErrorLeavesFile(kRichFile, value);
}

// Provides a main() with a QCoreApplication, so no display is needed. The .moc file follows the
// class because Q_OBJECT is used in a source file, and the generated code needs the full class
// definition.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_settings_ini_file.moc"
