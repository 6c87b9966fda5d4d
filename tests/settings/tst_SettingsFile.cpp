/*
 * Exercises the settings functions on real files in temporary folders, checking where the settings
 * file lies, what a load returns or throws, and which bytes a save leaves on disk. Qt Test runs
 * each slot ending in _data first and feeds its rows to the slot of the same name without the
 * ending. The configuration folder is redirected once, before anything else, and a fresh scratch
 * folder is made before each row, so rows share no files. Most checks compare whole files, so key
 * order, comments and line ends are part of the expected result.
 */
#include "settings/SettingsFile.h"
#include "tests/settings/FileHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace norvane;
using namespace norvane::test;

// Lets PortSettings serve as a column type in the data tables. It has to stand at global scope and
// ahead of the addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(norvane::PortSettings)

namespace {

// Start values that no load writes, so that untouched members show.
PortSettings Untouched()
{
    // The members run PortNo, BaudRate, DataBits, StopBits, Parity. The file puts Parity before
    // StopBits, so the two orders must not be mixed up.
    return PortSettings{-99, -99, -99, -99, QStringLiteral("?")};
}

// The exact bytes that a default file for the folder /opt/norvane/ must hold. settingsFilePath
// also uses them as filler, where only the file's presence counts.
const QByteArray kDefaults = QByteArrayLiteral(
    "[Com]\n"
    "PortNo=1\n"
    "BaudRate=19200\n"
    "DataBits=8\n"
    "Parity=E\n"
    "StopBits=1\n"
    "[Settings]\n"
    "DefaultDir=/opt/norvane/\n");

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void settingsFilePath_data();
    void settingsFilePath();
    void defaultWorkingFolderOfRootFolder();
    void firstStartInReadOnlyInstall();

    void createDefaults();
    void loadMissingFile();
    void load_data();
    void load();
    void loadStopsAtBadInteger_data();
    void loadStopsAtBadInteger();

    void saveWritesAllKeysAndKeepsTheRest();
    void saveCreatesMissingFile();
    void saveThenLoadKeepsFolder_data();
    void saveThenLoadKeepsFolder();
    void saveIntoMissingFolderFails();

    void lookupPortDevice_data();
    void lookupPortDevice();
    void lookupMissingFile();

private:
    // Valid only after init has set dir_. It builds the name without creating the file, which the
    // missing-file tests rely on.
    QString FilePath() const { return dir_->filePath("kestro.ini"); }

    // Lives as long as the test object, because the environment variable points into it for the
    // whole run.
    QTemporaryDir configHome_;
    // Replaced before each row; the assignment destroys the previous QTemporaryDir, which deletes
    // that folder and its files.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestSettingsFile::initTestCase()
{
    QVERIFY(configHome_.isValid());
    // The user's own settings land here, not in the real configuration folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_.path()));
    // Guards the recursive removal in init: if the redirect had no effect, this fails, and Qt Test
    // then runs none of the tests.
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                .startsWith(configHome_.path()));
}

void TestSettingsFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // A row that falls back to the user's folder creates it. Without this removal the check that
    // the folder does not exist would fail in a later row.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
}

void TestSettingsFile::settingsFilePath_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("besideExecutable");

    // The four rows cover both flags in full. Only a read-only folder that holds no file sends the
    // settings to the user's folder; an existing file is used even where it cannot be written.
    QTest::newRow("writable folder") << true << false << true;
    QTest::newRow("writable folder with file") << true << true << true;
    QTest::newRow("read-only folder with file") << false << true << true;
    QTest::newRow("read-only folder without file") << false << false << false;
}

void TestSettingsFile::settingsFilePath()
{
    QFETCH(bool, writable);
    QFETCH(bool, fileThere);
    QFETCH(bool, besideExecutable);
    const QString exeDir = dir_->path();
    if (fileThere)
        QVERIFY(WriteBytes(FilePath(), kDefaults));
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);

    // Writability is handed in as a flag, so the read-only rows need no change of permissions and
    // work for any user running the tests.
    const QString path = SettingsFilePath(exeDir, writable);

    if (besideExecutable) {
        QCOMPARE(path, exeDir + "/kestro.ini");
        QCOMPARE(DefaultWorkingFolder(path, exeDir), exeDir + "/");
        // Choosing the file beside the executable must not create the user's folder as a side
        // effect.
        QVERIFY(!QFileInfo::exists(userFolder));
    } else {
        QCOMPARE(path, userFolder + "/kestro.ini");
        // The call creates the folder but not the file, so a later save has somewhere to write
        // while a first start can still be told by the missing file.
        QVERIFY(QFileInfo(userFolder).isDir());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(DefaultWorkingFolder(path, exeDir), QDir::homePath() + "/");
    }
}

void TestSettingsFile::defaultWorkingFolderOfRootFolder()
{
    // The root already ends in a separator, so adding one blindly would give "//". The next check
    // holds the same rule for an ordinary folder passed with its separator.
    QCOMPARE(DefaultWorkingFolder("/kestro.ini", "/"), QString("/"));
    QCOMPARE(DefaultWorkingFolder(dir_->path() + "/kestro.ini", dir_->path() + "/"),
             dir_->path() + "/");
}

void TestSettingsFile::firstStartInReadOnlyInstall()
{
    const QString exeDir = dir_->path();
    const QString path = SettingsFilePath(exeDir, false);
    QVERIFY(!QFileInfo::exists(path));
    // The path lookup above has to come first, since it makes the folder this call writes into.
    CreateDefaultSettings(path, DefaultWorkingFolder(path, exeDir));

    PortSettings settings;
    // The stored folder ends in a separator and the load drops one, so the result is the home
    // folder without it.
    QCOMPARE(LoadSettings(path, settings, DefaultWorkingFolder(path, exeDir)),
             QDir::cleanPath(QDir::homePath()));
    // Nothing may be written beside the executable in a read-only install.
    QCOMPARE(Entries(exeDir), QStringList());
}

void TestSettingsFile::createDefaults()
{
    CreateDefaultSettings(FilePath(), "/opt/norvane/");
    QCOMPARE(ReadBytes(FilePath()), kDefaults);

    PortSettings settings;
    // The fallback differs from the stored folder, which shows that the file's value wins when the
    // key is present.
    QCOMPARE(LoadSettings(FilePath(), settings, "/elsewhere/"), QString("/opt/norvane"));
    QCOMPARE(settings.PortNo, 1);
    QCOMPARE(settings.BaudRate, 19200);
    QCOMPARE(settings.DataBits, 8);
    QCOMPARE(settings.Parity, QString("E"));
    QCOMPARE(settings.StopBits, 1);
}

void TestSettingsFile::loadMissingFile()
{
    PortSettings settings = Untouched();
    // A missing file is no error: each -99 from Untouched gives way to a default, and the fallback
    // folder loses its trailing separator just as a stored one does.
    QCOMPARE(LoadSettings(FilePath(), settings, "/opt/norvane/"), QString("/opt/norvane"));
    QCOMPARE(settings.PortNo, 1);
    QCOMPARE(settings.BaudRate, 19200);
    QCOMPARE(settings.DataBits, 8);
    QCOMPARE(settings.Parity, QString("E"));
    QCOMPARE(settings.StopBits, 1);
    // Loading must not create the file.
    QCOMPARE(Entries(dir_->path()), QStringList());
}

void TestSettingsFile::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PortSettings>("expected");
    QTest::addColumn<QString>("folder");

    const PortSettings defaults{1, 19200, 8, 1, "E"};
    QTest::newRow("empty file") << QByteArray() << defaults << "/def";
    QTest::newRow("some keys")
        << QByteArray("[Com]\nBaudRate=9600\nParity=N\n")
        << PortSettings{1, 9600, 8, 1, "N"} << "/def";
    // Section and key names match in any case, blanks around the equals sign and surrounding
    // quotes go, and a CRLF line reads like an LF one. The blank inside the quoted path stays.
    QTest::newRow("all keys, any case, blanks and quotes")
        << QByteArray("[com]\nportno = 3\nBAUDRATE=\"2400\"\r\nDataBits=7\nParity=O\nStopBits=2\n"
                      "[SETTINGS]\ndefaultdir = \"/srv/data files/\" \n")
        << PortSettings{3, 2400, 7, 2, "O"} << "/srv/data files";
    // Integers are not checked against a range, so -5 and 0 pass. A leading $ marks hexadecimal,
    // which turns $10 into 16, and the lower-case parity is kept as typed.
    QTest::newRow("unknown values stay")
        << QByteArray("[Com]\nPortNo=12\nBaudRate=-5\nDataBits=0\nParity=e\nStopBits=$10\n")
        << PortSettings{12, -5, 0, 16, "e"} << "/def";
    QTest::newRow("empty parity") << QByteArray("[Com]\nParity=\n")
                                  << PortSettings{1, 19200, 8, 1, ""} << "/def";
    // One separator is removed, not all of them: /a/b// becomes /a/b/.
    QTest::newRow("two separators lose one") << QByteArray("[Settings]\nDefaultDir=/a/b//\n")
                                             << defaults << "/a/b/";
    QTest::newRow("root becomes empty") << QByteArray("[Settings]\nDefaultDir=/\n") << defaults << "";
    QTest::newRow("empty folder stays empty") << QByteArray("[Settings]\nDefaultDir=\n")
                                              << defaults << "";
    QTest::newRow("folder without separator") << QByteArray("[Settings]\nDefaultDir=/a/b\n")
                                              << defaults << "/a/b";
    QTest::newRow("utf-8 folder") << QByteArray("[Settings]\nDefaultDir=/home/Żaneta/\n")
                                  << defaults << QString::fromUtf8("/home/Żaneta");
}

void TestSettingsFile::load()
{
    QFETCH(QByteArray, content);
    QFETCH(PortSettings, expected);
    QFETCH(QString, folder);
    QVERIFY(WriteBytes(FilePath(), content));

    PortSettings settings = Untouched();
    QCOMPARE(LoadSettings(FilePath(), settings, "/def/"), folder);
    QCOMPARE(settings.PortNo, expected.PortNo);
    QCOMPARE(settings.BaudRate, expected.BaudRate);
    QCOMPARE(settings.DataBits, expected.DataBits);
    QCOMPARE(settings.Parity, expected.Parity);
    QCOMPARE(settings.StopBits, expected.StopBits);
    // A load leaves the file's bytes alone.
    QCOMPARE(ReadBytes(FilePath()), content);
}

void TestSettingsFile::loadStopsAtBadInteger_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<PortSettings>("expected");

    // Good values that follow the bad one. None equals -99 or "?", so a load that carried on past
    // the error would show in the members.
    const QByteArray rest = "DataBits=7\nParity=O\nStopBits=2\n[Settings]\nDefaultDir=/x/\n";
    QTest::newRow("bad PortNo") << "[Com]\nPortNo=COM1\nBaudRate=2400\n" + rest
                                << "'COM1' is not a valid integer value" << Untouched();
    // PortNo is read before BaudRate, so the 3 is already stored when the error comes, and the
    // later members keep their start values.
    QTest::newRow("bad BaudRate") << "[Com]\nPortNo=3\nBaudRate=fast\n" + rest
                                  << "'fast' is not a valid integer value"
                                  << PortSettings{3, -99, -99, -99, "?"};
    // A key that is present but empty is an error, unlike an absent key, which takes its default.
    QTest::newRow("empty BaudRate") << "[Com]\nPortNo=3\nBaudRate=\n" + rest
                                    << "'' is not a valid integer value"
                                    << PortSettings{3, -99, -99, -99, "?"};
    // StopBits is read last, after Parity, so the "O" arrives and only StopBits stays at -99.
    QTest::newRow("bad StopBits")
        << QByteArray("[Com]\nPortNo=3\nBaudRate=2400\nDataBits=7\nParity=O\nStopBits=one\n")
        << "'one' is not a valid integer value" << PortSettings{3, 2400, 7, -99, "O"};
    // Quotes protect the blank, so the text to convert is "3 " with its blank, and that is
    // refused.
    QTest::newRow("trailing blank inside quotes")
        << QByteArray("[Com]\nPortNo=\"3 \"\n") << "'3 ' is not a valid integer value"
        << Untouched();
}

void TestSettingsFile::loadStopsAtBadInteger()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(PortSettings, expected);
    QVERIFY(WriteBytes(FilePath(), content));

    PortSettings settings = Untouched();
    try {
        LoadSettings(FilePath(), settings, "/def/");
        QFAIL("No error");
    } catch (const ConvertError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // Checked after the catch, because the members filled before the exception are part of the
    // tested behaviour.
    QCOMPARE(settings.PortNo, expected.PortNo);
    QCOMPARE(settings.BaudRate, expected.BaudRate);
    QCOMPARE(settings.DataBits, expected.DataBits);
    QCOMPARE(settings.Parity, expected.Parity);
    QCOMPARE(settings.StopBits, expected.StopBits);
    QCOMPARE(ReadBytes(FilePath()), content);
}

void TestSettingsFile::saveWritesAllKeysAndKeepsTheRest()
{
    // BaudRate, DataBits and StopBits are absent, and the second section is spelt in lower case,
    // so the save has to add keys and also find a section whose case differs.
    const QByteArray before =
        "; pointed at the USB adapter by hand\n"
        "[Ports]\n"
        "COM1=/dev/ttyUSB0\n"
        "\n"
        "[Com]\n"
        "PortNo=1\n"
        "Parity=E\n"
        "; keep 8N1 for the old unit\n"
        "[settings]\n"
        "DefaultDir=/old/\n";
    QVERIFY(WriteBytes(FilePath(), before));

    SaveSettings(FilePath(), PortSettings{12, 38400, 7, 2, "e"}, "/");

    // Keys already there are replaced in place. Missing ones follow the section's last key, ahead
    // of the comment, and [settings] is reused with its spelling instead of being added a second
    // time.
    QCOMPARE(ReadBytes(FilePath()),
             QByteArray("; pointed at the USB adapter by hand\n"
                        "[Ports]\n"
                        "COM1=/dev/ttyUSB0\n"
                        "\n"
                        "[Com]\n"
                        "PortNo=12\n"
                        "Parity=e\n"
                        "BaudRate=38400\n"
                        "DataBits=7\n"
                        "StopBits=2\n"
                        "; keep 8N1 for the old unit\n"
                        "[settings]\n"
                        "DefaultDir=/\n"));
    QCOMPARE(LookupPortDevice(FilePath(), "COM1"), QString("/dev/ttyUSB0"));
}

void TestSettingsFile::saveCreatesMissingFile()
{
    // Odd values such as -3 and an empty parity are written as given, without a check.
    SaveSettings(FilePath(), PortSettings{-3, 0, 8, 1, ""}, "/data/kestro");
    QCOMPARE(ReadBytes(FilePath()),
             QByteArray("[Com]\nPortNo=-3\nBaudRate=0\nDataBits=8\nParity=\nStopBits=1\n"
                        "[Settings]\nDefaultDir=/data/kestro\n"));
}

void TestSettingsFile::saveThenLoadKeepsFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "/home/op/data";
    QTest::newRow("empty") << "";
    // A plain load would strip outer blanks and quotes, so the save has to write these folders in
    // a form that survives reading. No row ends in a separator, which the load would remove.
    QTest::newRow("leading blank") << " /home/op";
    QTest::newRow("trailing blank") << "/home/op/data ";
    QTest::newRow("quoted") << "\"/home/op\"";
    QTest::newRow("polish") << QString::fromUtf8("/home/op/Zażółć");
}

void TestSettingsFile::saveThenLoadKeepsFolder()
{
    QFETCH(QString, folder);
    const PortSettings saved{4, 4800, 7, 2, "O"};
    SaveSettings(FilePath(), saved, folder);

    PortSettings loaded;
    QCOMPARE(LoadSettings(FilePath(), loaded, "/def/"), folder);
    QCOMPARE(loaded.PortNo, saved.PortNo);
    QCOMPARE(loaded.BaudRate, saved.BaudRate);
    QCOMPARE(loaded.DataBits, saved.DataBits);
    QCOMPARE(loaded.Parity, saved.Parity);
    QCOMPARE(loaded.StopBits, saved.StopBits);
}

void TestSettingsFile::saveIntoMissingFolderFails()
{
    // The folder "gone" does not exist, and a save is expected to fail instead of creating it.
    const QString path = dir_->filePath("gone/kestro.ini");
    try {
        SaveSettings(path, PortSettings{1, 19200, 8, 1, "E"}, "/x");
        QFAIL("No error");
    } catch (const IniWriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + path);
    }
}

void TestSettingsFile::lookupPortDevice_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // COM2 stands only under [Com], so a search that ignored sections would find it. The
    // lower-case [ports] and com1 test matching without regard to case.
    const QByteArray file = "[Com]\nPortNo=1\nCOM2=/dev/not-this\n"
                            "[ports]\ncom1 = /dev/ttyUSB0 \nCOM3=\"/dev/serial/by-id/usb-x\"\n"
                            "COM4=\n";
    QTest::newRow("present") << file << "COM1" << "/dev/ttyUSB0";
    QTest::newRow("quoted") << file << "COM3" << "/dev/serial/by-id/usb-x";
    // An empty value and a missing key both give an empty string, so a caller cannot tell them
    // apart.
    QTest::newRow("empty value") << file << "COM4" << "";
    QTest::newRow("only in another section") << file << "COM2" << "";
    QTest::newRow("missing key") << file << "COM9" << "";
    QTest::newRow("no Ports section") << QByteArray("[Com]\nPortNo=1\n") << "COM1" << "";
}

void TestSettingsFile::lookupPortDevice()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QVERIFY(WriteBytes(FilePath(), content));

    QCOMPARE(LookupPortDevice(FilePath(), name), expected);
    QCOMPARE(ReadBytes(FilePath()), content);
}

void TestSettingsFile::lookupMissingFile()
{
    // No file means no mapping, not an error, and the lookup must leave the folder empty.
    QCOMPARE(LookupPortDevice(FilePath(), "COM1"), QString());
    QCOMPARE(Entries(dir_->path()), QStringList());
}

// Provides main with a QCoreApplication, so no display is needed. The moc output is included below
// it because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_SettingsFile.moc"
