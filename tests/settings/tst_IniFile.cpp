/*
 * Checks reading and writing of single INI values by comparing whole files byte for byte, so that
 * a change to any line other than the intended one shows. Tables of file contents drive the
 * reading and writing rules, and further tests make the write fail and expect an IniWriteError
 * with the old file intact. Tests work on kestro.ini in a temporary folder that init() renews, and
 * list that folder afterwards to find left-over files.
 */
#include "settings/IniFile.h"
#include "tests/settings/FileHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace norvane;
using namespace norvane::test;

namespace {

// A marker that the file does not exist before the test.
const QByteArray kNoFile = QByteArrayLiteral("<no file>");

// Holds comments, uneven blanks, a blank line and the bytes ff fe, which are not valid UTF-8. A
// write that decoded and encoded the whole file again, or tidied lines it was not asked to change,
// would alter these bytes and fail the comparison.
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

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readString_data();
    void readString();
    void readMissingFileGivesDefaultAndCreatesNothing();

    void writeString_data();
    void writeString();
    void writeReadsBackExactly_data();
    void writeReadsBackExactly();
    void everyAccessOpensTheFile();

    void writeReplacesFileAtomically();
    void writeIntoReadOnlyFolderFails();
    void writeToReadOnlyFileFails();
    void writeIntoMissingFolderFails();
    void interruptedWriteKeepsOldFile();
    void valueWithLineBreakIsRefused_data();
    void valueWithLineBreakIsRefused();

private:
    QString FilePath() const { return dir_->filePath("kestro.ini"); }
    void ExpectWriteErrorLeavesFile(const QByteArray& before, const QString& value = "2");

    // Replaced before each test and each data row. Dropping the old object removes its folder, so
    // no row sees the files of another.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestIniFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // A text no row has as its content, so a key that is absent can be told from one that is
    // present but empty, which must give an empty string.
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
    // Blanks outside the quotes go first, then one pair of quotes, and the blanks inside stay.
    QTest::newRow("double quotes") << QByteArray("[S]\nK= \" a b \" \n") << "S" << "K" << " a b ";
    QTest::newRow("single quotes") << QByteArray("[S]\nK='x'\n") << "S" << "K" << "x";
    // Only the outer pair goes: ""x"" gives "x" with its own quotes still on.
    QTest::newRow("one pair only") << QByteArray("[S]\nK=\"\"x\"\"\n") << "S" << "K" << "\"x\"";
    QTest::newRow("empty quotes") << QByteArray("[S]\nK=\"\"\n") << "S" << "K" << "";
    // A single quote is the first and the last character at once and must not be taken for a pair.
    QTest::newRow("lone quote") << QByteArray("[S]\nK=\"\n") << "S" << "K" << "\"";
    QTest::newRow("unclosed quote") << QByteArray("[S]\nK=\"x\n") << "S" << "K" << "\"x";
    QTest::newRow("mismatched quotes") << QByteArray("[S]\nK=\"x'\n") << "S" << "K" << "\"x'";
    QTest::newRow("inner quotes") << QByteArray("[S]\nK=a \"b\" c\n") << "S" << "K" << "a \"b\" c";
    // The key ends at the first equals sign, and later ones belong to the value.
    QTest::newRow("equals in value") << QByteArray("[S]\nK=a=b\n") << "S" << "K" << "a=b";
    // A semicolon starts a comment only as the first non-blank character of a line.
    QTest::newRow("semicolon in value") << QByteArray("[S]\nK=a ; b\n") << "S" << "K" << "a ; b";
    QTest::newRow("utf-8") << QByteArray("[S]\nK=/home/zażółć\n") << "S" << "K" << QString::fromUtf8("/home/zażółć");
    QTest::newRow("crlf") << QByteArray("[Com]\r\nPortNo=7\r\nBaudRate=\r\n") << "Com" << "PortNo" << "7";
    QTest::newRow("crlf empty value") << QByteArray("[Com]\r\nBaudRate=\r\n") << "Com" << "BaudRate" << "";
    // The carriage return has to go before the quotes are looked for, or the closing quote would
    // not be the last character.
    QTest::newRow("crlf quoted") << QByteArray("[S]\r\nK=\" x \"\r\n") << "S" << "K" << " x ";
    QTest::newRow("commented key") << QByteArray("[Com]\n;PortNo=1\n") << "Com" << "PortNo" << def;
    QTest::newRow("indented comment") << QByteArray("[Com]\n  ;PortNo=1\nPortNo=2\n") << "Com" << "PortNo" << "2";
    // Names match without regard to case, so both lines are the same key and the first one counts.
    QTest::newRow("first of two keys") << QByteArray("[Com]\nPortNo=1\nportno=2\n") << "Com" << "PortNo" << "1";
    QTest::newRow("key of another section") << QByteArray("[Ports]\nPortNo=1\n[Com]\nBaudRate=2\n") << "Com" << "PortNo" << def;
    QTest::newRow("key before any section") << QByteArray("PortNo=1\n[Com]\n") << "Com" << "PortNo" << def;
    // A line with no equals sign is passed over, and the search goes on to the next line.
    QTest::newRow("line without equals") << QByteArray("[Com]\nPortNo\nPortNo=9\n") << "Com" << "PortNo" << "9";
    QTest::newRow("section name is a prefix") << QByteArray("[Compass]\nPortNo=1\n") << "Com" << "PortNo" << def;
}

void TestIniFile::readString()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QVERIFY(WriteBytes(FilePath(), content));

    QCOMPARE(IniFile(FilePath()).ReadString(section, key, "<default>"), expected);
    // Reading must not tidy or rewrite the file.
    QCOMPARE(ReadBytes(FilePath()), content);
}

void TestIniFile::readMissingFileGivesDefaultAndCreatesNothing()
{
    QCOMPARE(IniFile(FilePath()).ReadString("Com", "PortNo", "1"), QString("1"));
    QCOMPARE(Entries(dir_->path()), QStringList());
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
    // The changed line is written anew as key=value, without the blanks it had. The other lines
    // keep theirs.
    QTest::newRow("replaces only its key")
        << kRichFile << "Com" << "BaudRate" << "9600"
        << QByteArray(kRichFile).replace("BaudRate = 19200   \n", "BaudRate=9600\n");
    QTest::newRow("replaces in unknown section")
        << kRichFile << "ports" << "com1" << "/dev/ttyACM0"
        << QByteArray(kRichFile).replace("COM1=/dev/ttyUSB0", "COM1=/dev/ttyACM0");
    // The section and key keep the case they have in the file, not the case the caller used.
    QTest::newRow("keeps the file's spelling")
        << QByteArray("[COM]\nportno=3\n") << "Com" << "PortNo" << "5"
        << QByteArray("[COM]\nportno=5\n");
    // A new key goes after the last key of its section and ahead of the blank line that parts it
    // from the next one.
    QTest::newRow("new key ends its section")
        << kRichFile << "Com" << "DataBits" << "8"
        << QByteArray(kRichFile).replace("BaudRate = 19200   \n", "BaudRate = 19200   \nDataBits=8\n");
    // A comment after the last key stays with the section that follows it.
    QTest::newRow("new key before trailing comment")
        << QByteArray("[Com]\nA=1\n; next one\n[Ports]\n") << "Com" << "B" << "2"
        << QByteArray("[Com]\nA=1\nB=2\n; next one\n[Ports]\n");
    // With no key to follow, the new line goes directly below the header.
    QTest::newRow("new key in empty section")
        << QByteArray("[Com]\n\n[Ports]\n") << "Com" << "B" << "2"
        << QByteArray("[Com]\nB=2\n\n[Ports]\n");
    QTest::newRow("new key in last section")
        << QByteArray("[Com]\nA=1\n[Settings]\n") << "Settings" << "DefaultDir" << "/x/"
        << QByteArray("[Com]\nA=1\n[Settings]\nDefaultDir=/x/\n");
    QTest::newRow("new section at end")
        << kRichFile << "Extra" << "K" << "v" << kRichFile + "[Extra]\nK=v\n";
    // The unfinished last line first gets its newline, or the new header would run on from "A=1".
    QTest::newRow("last line without newline")
        << QByteArray("[Com]\nA=1") << "Settings" << "K" << "v"
        << QByteArray("[Com]\nA=1\n[Settings]\nK=v\n");
    QTest::newRow("key outside sections untouched")
        << QByteArray("A=0\n[Com]\nA=1\n") << "Com" << "A" << "2"
        << QByteArray("A=0\n[Com]\nA=2\n");
    QTest::newRow("only first of two keys")
        << QByteArray("[Com]\nA=1\nA=1\n") << "Com" << "A" << "2"
        << QByteArray("[Com]\nA=2\nA=1\n");
    // A commented key is no key, so nothing is replaced. The section counts as having no keys, and
    // the new line goes below its header.
    QTest::newRow("commented key stays")
        << QByteArray("[Com]\n;A=1\n") << "Com" << "A" << "2"
        << QByteArray("[Com]\nA=2\n;A=1\n");
    // One write turns every line end of the file into a plain newline, but the blank after /dev/x
    // stays.
    QTest::newRow("crlf file written with lf")
        << QByteArray("; c\r\n[Com]\r\nA=1\r\n\r\n[Ports]\r\nCOM1=/dev/x \r\n") << "Com" << "A" << "2"
        << QByteArray("; c\n[Com]\nA=2\n\n[Ports]\nCOM1=/dev/x \n");
    QTest::newRow("empty value") << QByteArray("[S]\nK=x\n") << "S" << "K" << ""
                                 << QByteArray("[S]\nK=\n");
    // Reading trims outer blanks, so such a value is put in quotes to survive.
    QTest::newRow("blanks kept by quotes") << kNoFile << "S" << "K" << " x\t"
                                           << QByteArray("[S]\nK=\" x\t\"\n");
    // Reading would strip the value's own pair of quotes, so another pair goes round it.
    QTest::newRow("quoted value kept by quotes") << kNoFile << "S" << "K" << "'q'"
                                                 << QByteArray("[S]\nK=\"'q'\"\n");
    // A quote at one end only is not a pair and reads back as it is, so none are added.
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
    // For the marker row nothing is created, so the write itself has to make the file.
    if (before != kNoFile)
        QVERIFY(WriteBytes(FilePath(), before));

    IniFile(FilePath()).WriteString(section, key, value);

    QCOMPARE(ReadBytes(FilePath()), after);
    // The new content must not leave a temporary file beside the real one.
    QCOMPARE(Entries(dir_->path()), QStringList{"kestro.ini"});
}

void TestIniFile::writeReadsBackExactly_data()
{
    QTest::addColumn<QString>("value");
    // Each value would be lost or misread if written or parsed carelessly. For example "q" with
    // its quotes has to be stored as ""q"", from which reading takes one pair and gives "q" again.
    for (const char* value : {"", " ", "\t", " lead", "trail ", "\"", "\"\"", "\"q\"", "'q'",
                              "a=b", "; c", "[x]", "/home/zażółć/"})
        QTest::newRow(value) << QString::fromUtf8(value);
}

void TestIniFile::writeReadsBackExactly()
{
    QFETCH(QString, value);
    IniFile ini(FilePath());
    ini.WriteString("S", "K", value);
    // A second key after the first shows that a value such as [x] or ; c does not disturb the
    // lines below it.
    ini.WriteString("S", "Next", "n");
    QCOMPARE(ini.ReadString("S", "K", "<default>"), value);
    QCOMPARE(ini.ReadString("S", "Next", "<default>"), QString("n"));
}

void TestIniFile::everyAccessOpensTheFile()
{
    IniFile ini(FilePath());
    ini.WriteString("Com", "PortNo", "1");
    QCOMPARE(ini.ReadString("Com", "PortNo", ""), QString("1"));

    // Changes the file behind the object's back. The same object must read the new value, and its
    // next write must build on the edited text instead of bringing back PortNo=1.
    QVERIFY(WriteBytes(FilePath(), "[Com]\nPortNo=2\n;edited\n"));
    QCOMPARE(ini.ReadString("Com", "PortNo", ""), QString("2"));
    ini.WriteString("Com", "BaudRate", "9600");
    QCOMPARE(ReadBytes(FilePath()), QByteArray("[Com]\nPortNo=2\nBaudRate=9600\n;edited\n"));
}

void TestIniFile::writeReplacesFileAtomically()
{
#ifdef Q_OS_UNIX
    const QByteArray before = kRichFile;
    QVERIFY(WriteBytes(FilePath(), before));
    struct stat oldStat {};
    QCOMPARE(::stat(QFile::encodeName(FilePath()).constData(), &oldStat), 0);
    // A reader holding the old file keeps its whole old content: the file is
    // replaced, never truncated and rewritten in place.
    QFile reader(FilePath());
    // The open handle also keeps the old inode in use, so the system cannot give its number to the
    // new file and the comparison below stays meaningful.
    QVERIFY(reader.open(QIODevice::ReadOnly));

    IniFile(FilePath()).WriteString("Com", "PortNo", "2");

    struct stat newStat {};
    QCOMPARE(::stat(QFile::encodeName(FilePath()).constData(), &newStat), 0);
    QVERIFY(newStat.st_ino != oldStat.st_ino);
    QCOMPARE(reader.readAll(), before);
    QCOMPARE(ReadBytes(FilePath()), QByteArray(before).replace("PortNo=1", "PortNo=2"));
    QCOMPARE(Entries(dir_->path()), QStringList{"kestro.ini"});
#else
    QSKIP("Needs inode numbers");
#endif
}

// Expects the write to throw, the file to keep its bytes and the folder to hold nothing else. The
// caller must have put the given content in place first. A failed check returns from this helper
// only, so the calling test still runs on to its own clean-up.
void TestIniFile::ExpectWriteErrorLeavesFile(const QByteArray& before, const QString& value)
{
    try {
        IniFile(FilePath()).WriteString("Com", "PortNo", value);
        QFAIL("The write did not fail");
    } catch (const IniWriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + FilePath());
    }
    QCOMPARE(ReadBytes(FilePath()), before);
    QCOMPARE(Entries(dir_->path()), QStringList{"kestro.ini"});
}

void TestIniFile::writeIntoReadOnlyFolderFails()
{
    QVERIFY(WriteBytes(FilePath(), kRichFile));
    // Kept so that the folder can be opened up again. While it is read-only, its file cannot be
    // deleted and the temporary folder could not be removed.
    const auto writable = QFile::permissions(dir_->path());
    QVERIFY(QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner));
    // Root may write in spite of the permissions. Asking whether the folder is writable finds this
    // out without looking at the user.
    const bool enforced = !QFileInfo(dir_->path()).isWritable();
    if (enforced)
        ExpectWriteErrorLeavesFile(kRichFile);
    QVERIFY(QFile::setPermissions(dir_->path(), writable));
    // Skipping returns from the test, so it waits until the permissions are back.
    if (!enforced)
        QSKIP("Folder permissions are not enforced for this user");
}

void TestIniFile::writeToReadOnlyFileFails()
{
    QVERIFY(WriteBytes(FilePath(), kRichFile));
    // The folder stays writable, and there a rename over a read-only file would succeed. The write
    // therefore has to heed the permissions of the file itself.
    QVERIFY(QFile::setPermissions(FilePath(), QFile::ReadOwner));
    if (QFileInfo(FilePath()).isWritable())
        QSKIP("File permissions are not enforced for this user");
    ExpectWriteErrorLeavesFile(kRichFile);
}

void TestIniFile::writeIntoMissingFolderFails()
{
    const QString path = dir_->filePath("missing/kestro.ini");
    try {
        IniFile(path).WriteString("Com", "PortNo", "1");
        QFAIL("The write did not fail");
    } catch (const IniWriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + path);
    }
    // The missing folder is not created on the way to the error.
    QCOMPARE(Entries(dir_->path()), QStringList());
}

void TestIniFile::interruptedWriteKeepsOldFile()
{
#ifdef Q_OS_UNIX
    // A file size limit stops the new content part way, as a full disk would;
    // it binds every user, so this runs for root as well.
    const QByteArray before = kRichFile;
    QVERIFY(WriteBytes(FilePath(), before));
    // By default this signal ends the process when a write passes the limit. Once ignored, the
    // write call fails with an error that the code can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit limit = oldLimit;
    // Far less than the content to be written, so the write breaks off part way. Only the soft
    // limit drops. The hard limit stays, which lets any user raise the soft one again afterwards.
    limit.rlim_cur = 16;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and compared only after the limit is lifted, because the limit covers the
    // whole process, including test output sent to a file. If nothing is thrown, the message stays
    // empty and the comparison fails.
    QString message;
    try {
        IniFile(FilePath()).WriteString("Com", "PortNo", "2");
    } catch (const IniWriteError& e) {
        message = QString::fromUtf8(e.what());
    }
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(message, "Unable to write to " + FilePath());
    QCOMPARE(ReadBytes(FilePath()), before);
    QCOMPARE(Entries(dir_->path()), QStringList{"kestro.ini"});
#else
    QSKIP("Needs a file size limit");
#endif
}

void TestIniFile::valueWithLineBreakIsRefused_data()
{
    QTest::addColumn<QString>("value");
    // Written as it stands, this value would add a second [Com] header and a PortNo=9 line to the
    // file.
    QTest::newRow("lf") << "/a\n[Com]\nPortNo=9";
    QTest::newRow("crlf") << "/a\r\nb";
    // A carriage return at the end would be read as part of the line end and lost, so it is
    // refused as well.
    QTest::newRow("cr") << "/a\r";
}

void TestIniFile::valueWithLineBreakIsRefused()
{
    QFETCH(QString, value);
    QVERIFY(WriteBytes(FilePath(), kRichFile));
    ExpectWriteErrorLeavesFile(kRichFile, value);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
