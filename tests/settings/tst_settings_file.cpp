/*
 * Checks where the program keeps its settings and what it reads from and writes to kestro.ini. The
 * layout tests decide first whether an executable counts as installed, and that answer then
 * selects the settings path and the default working folder. The load and save tests work on a real
 * file in a folder made anew for each row, and compare its bytes so that a stray change to the
 * operator's text shows. The user's configuration folder is redirected before the first test and
 * emptied before each row, so the tests depend on initTestCase and init having run.
 */
#include "settings/InstallLocation.h"
#include "settings/SettingsFile.h"
#include "tests/settings/FileHelpers.h"
#include "tests/support/PortSettingsTesting.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace norvane;
using namespace norvane::test;

namespace {

// The exact bytes of a new file, key order and line ends included. The folder is written with its
// closing separator, while loading gives it back without one.
const QByteArray kDefaults = QByteArrayLiteral(
    "[Com]\n"
    "PortNo=1\n"
    "BaudRate=19200\n"
    "DataBits=8\n"
    "Parity=E\n"
    "StopBits=1\n"
    "[Settings]\n"
    "DefaultDir=/opt/norvane/\n");

// A settings file with a [Ports] section between others, a comment and a CRLF line.
const char Original[] = "; the operator's note\r\n[Com]\nPortNo=2\n\n[Ports]\ncom1 = /dev/ttyUSB0 ; first\n"
                        "COM3=/dev/pts/4\n\n[Other]\nx=1\n";

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests. If it fails, Qt Test runs none of them, which init relies on.
    void initTestCase();
    void init();

    void runsInstalled_data();
    void runsInstalled();
    void layouts_data();
    void layouts();
    void settingsFilePath_data();
    void settingsFilePath();
    void defaultWorkingFolderOfRootFolder();
    void firstStartInstalled();

    void createDefaults();
    void loadMissingFile();
    void load_data();
    void load();
    void badValueCostsOnlyItself_data();
    void badValueCostsOnlyItself();
    void refusedFileLoadsDefaults();

    void saveWritesAllKeysAndKeepsTheRest();
    void saveCreatesMissingFile();
    void saveThenLoadKeepsFolder_data();
    void saveThenLoadKeepsFolder();
    void saveIntoMissingFolderFails();

    void lookupPortDevice_data();
    void lookupPortDevice();
    void lookupMissingFile();
    void savePortDevice_data();
    void savePortDevice();

private:
    // Names the file beside the test's executable folder; the file itself exists only once a test
    // has written it.
    QString filePath() const { return m_dir->filePath("kestro.ini"); }

    // Lives as long as the test object, because the environment variable set in initTestCase
    // points to it for the whole run. The folder below is replaced for each row.
    QTemporaryDir m_configHome;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsFile::initTestCase()
{
    QVERIFY(m_configHome.isValid());
    // The user's own settings land here, not in the real configuration folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
    // Must hold before init runs: init deletes this location with everything in it, and without
    // the redirection that would be the real settings of whoever runs the tests.
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                .startsWith(m_configHome.path()));
}

void TestSettingsFile::init()
{
    // Assigning a new folder destroys the previous QTemporaryDir, which removes its files, so no
    // row sees what an earlier one left.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Removed and not made again, so that a test can tell whether the code under test created the
    // folder.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
}

// The folders are compared by the place they lead to, not by their spelling, and only the folder
// itself counts. "usr/bin-copy" begins with the text "usr/bin", so a plain prefix comparison would
// wrongly accept it.
void TestSettingsFile::runsInstalled_data()
{
    QTest::addColumn<QString>("exeDir");   // below the test's folder
    QTest::addColumn<QStringList>("binFolders");
    QTest::addColumn<bool>("installed");

    QTest::newRow("the bin folder") << "usr/bin" << QStringList{"usr/local/bin", "usr/bin"} << true;
    QTest::newRow("spelt with a trailing separator") << "usr/bin/" << QStringList{"usr/bin"} << true;
    QTest::newRow("spelt with a dot") << "usr/./bin" << QStringList{"usr/bin"} << true;
    QTest::newRow("through a link") << "bin" << QStringList{"usr/bin"} << true;
    QTest::newRow("build folder") << "build" << QStringList{"usr/bin"} << false;
    QTest::newRow("copied beside the bin folder") << "usr/bin-copy" << QStringList{"usr/bin"} << false;
    QTest::newRow("below the bin folder") << "usr/bin/sub" << QStringList{"usr/bin"} << false;
    QTest::newRow("above the bin folder") << "usr" << QStringList{"usr/bin"} << false;
}

void TestSettingsFile::runsInstalled()
{
    QFETCH(QString, exeDir);
    QFETCH(QStringList, binFolders);
    QFETCH(bool, installed);
    const QDir root(m_dir->path());
    // The paths have to exist for links to be resolved. Making "usr/bin/sub" makes "usr/bin" as
    // well.
    for (const char* folder : {"usr/bin/sub", "usr/bin-copy", "usr/local/bin", "build"})
        QVERIFY(root.mkpath(folder));
    // A merged system's /bin, a link to /usr/bin.
    QVERIFY(QFile::link(root.filePath("usr/bin"), root.filePath("bin")));
    // Taken by reference so that the fetched list itself is changed: the rows hold relative names,
    // the function gets absolute ones.
    for (QString& folder : binFolders)
        folder = root.filePath(folder);

    // The qualifier is needed, as the test method has the same name and would be found first.
    QCOMPARE(norvane::runsInstalled(root.filePath(exeDir), binFolders), installed);
}

// Besides the fixed bin folders, a tree counts as installed when the executable's folder is named
// bin and the desktop entry is an ordinary file in the share folder next to it. The rows take away
// one of these conditions at a time.
void TestSettingsFile::layouts_data()
{
    QTest::addColumn<QStringList>("made");   // below the test's folder; "A -> B" is a link
    QTest::addColumn<QString>("copyOf");     // a tree copied to "copy" before the run
    QTest::addColumn<QString>("exeDir");     // below the test's folder unless absolute
    QTest::addColumn<bool>("installed");

    const QString entry = QStringLiteral("share/applications/invalid.quillmark.norvane.desktop");
    QTest::newRow("build folder")
        << QStringList{"build/app/norvane"} << QString() << "build/app" << false;
    QTest::newRow("build folder named bin")
        << QStringList{"build/bin/norvane"} << QString() << "build/bin" << false;
    QTest::newRow("prefix install")
        << QStringList{"home/anna/opt/norvane/bin/norvane", "home/anna/opt/norvane/" + entry}
        << QString() << "home/anna/opt/norvane/bin" << true;
    QTest::newRow("prefix install at another path")
        << QStringList{"srv/x/bin/norvane", "srv/x/" + entry} << QString() << "srv/x/bin" << true;
    // The tree is made under "stage", copied, and then deleted, so the answer can come only from
    // the files at the new place and not from the path they were first installed to.
    QTest::newRow("copied install tree")
        << QStringList{"stage/bin/norvane", "stage/" + entry} << "stage" << "copy/bin" << true;
    // The path is absolute and nothing is made for it: this row asks about the machine's own
    // folder, not one below the test's folder.
    QTest::newRow("the package's /usr/bin") << QStringList() << QString() << "/usr/bin" << true;
    QTest::newRow("bin folder without the desktop entry")
        << QStringList{"p/bin/norvane", "p/share/applications/other.desktop"} << QString() << "p/bin"
        << false;
    // The slash added to the entry turns it into a folder of the right name, which must not be
    // taken for the file.
    QTest::newRow("desktop entry that is a folder")
        << QStringList{"p/bin/norvane", "p/" + entry + "/"} << QString() << "p/bin" << false;
    QTest::newRow("desktop entry beside a folder not named bin")
        << QStringList{"p/libexec/norvane", "p/" + entry} << QString() << "p/libexec" << false;
    // The executable's real folder counts, not the name it was started by.
    QTest::newRow("link named bin to a build folder")
        << QStringList{"build/app/norvane", "p/" + entry, "p/bin -> build/app"} << QString() << "p/bin"
        << false;
    // The reverse of the row above: the link has another name, but it leads to a real bin folder
    // with the entry beside it.
    QTest::newRow("installed bin folder reached through a link")
        << QStringList{"p/bin/norvane", "p/" + entry, "tools -> p/bin"} << QString() << "tools" << true;
}

// Where the settings of a program in each layout go, with the user's
// configuration folder in the test's scratch folder.
void TestSettingsFile::layouts()
{
    QFETCH(QStringList, made);
    QFETCH(QString, copyOf);
    QFETCH(QString, exeDir);
    QFETCH(bool, installed);
    const QDir root(m_dir->path());
    // Items are made in the order listed, so a row names the target of a link before the link.
    for (const QString& item : std::as_const(made)) {
        const QStringList link = item.split(" -> ");
        if (link.size() == 2) {
            // QFile::link does not create parent folders, so the one that will hold the link is
            // made first.
            QVERIFY(root.mkpath(QFileInfo(root.filePath(link[0])).path()));
            QVERIFY(QFile::link(root.filePath(link[1]), root.filePath(link[0])));
        } else if (item.endsWith('/')) {
            QVERIFY(root.mkpath(item));
        } else {
            // The content is of no interest, only that an ordinary file is there.
            QVERIFY(root.mkpath(QFileInfo(root.filePath(item)).path()));
            QVERIFY(writeBytes(root.filePath(item), "x"));
        }
    }
    if (!copyOf.isEmpty()) {
        // Only files are visited, and their folders are made on the way: "stage/bin/norvane"
        // becomes "copy/bin/norvane". The copy lies outside the tree being walked, so the iterator
        // never meets its own output.
        QDirIterator files(root.filePath(copyOf), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString to = root.filePath("copy/" + QDir(root.filePath(copyOf)).relativeFilePath(from));
            QVERIFY(root.mkpath(QFileInfo(to).path()));
            QVERIFY(QFile::copy(from, to));
        }
        QVERIFY(QDir(root.filePath(copyOf)).removeRecursively());
    }
    // Lets a row name a place outside the test's folder; all the others are taken below it.
    const QString exe = QDir::isAbsolutePath(exeDir) ? exeDir : root.filePath(exeDir);
    const QString userFile =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/kestro.ini";
    QVERIFY(userFile.startsWith(m_configHome.path()));

    // The result is passed on to both calls below, as the two locations must follow from one
    // decision. Settings in the user's folder with a working folder beside the executable would be
    // a mix of both layouts.
    const bool runsInstalled = norvane::runsInstalled(exe, installedBinFolders());

    QCOMPARE(runsInstalled, installed);
    QCOMPARE(norvane::settingsFilePath(exe, runsInstalled),
             installed ? userFile : QDir(exe).filePath("kestro.ini"));
    QCOMPARE(defaultWorkingFolder(exe, runsInstalled),
             installed ? QDir::homePath() + "/" : exe + "/");
}

// All four combinations are listed because a file lying beside the executable must not influence
// the choice of path in either case.
void TestSettingsFile::settingsFilePath_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("fileBeside");

    QTest::newRow("not installed") << false << false;
    QTest::newRow("not installed, file beside") << false << true;
    QTest::newRow("installed") << true << false;
    QTest::newRow("installed, file left beside") << true << true;
}

void TestSettingsFile::settingsFilePath()
{
    QFETCH(bool, installed);
    QFETCH(bool, fileBeside);
    const QString exeDir = m_dir->path();
    if (fileBeside)
        QVERIFY(writeBytes(filePath(), kDefaults));
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);

    const QString path = norvane::settingsFilePath(exeDir, installed);

    if (installed) {
        // A file beside an installed executable is never read.
        QCOMPARE(path, userFolder + "/kestro.ini");
        // Asking for the path of an installed program creates its folder, so a later save does not
        // fail for want of it, but not the file itself.
        QVERIFY(QFileInfo(userFolder).isDir());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(defaultWorkingFolder(exeDir, installed), QDir::homePath() + "/");
    } else {
        QCOMPARE(path, exeDir + "/kestro.ini");
        QCOMPARE(defaultWorkingFolder(exeDir, installed), exeDir + "/");
        // A program that is not installed must leave no trace in the user's configuration: init
        // removed this folder, and it must still be absent.
        QVERIFY(!QFileInfo::exists(userFolder));
    }
}

void TestSettingsFile::defaultWorkingFolderOfRootFolder()
{
    // The separator is added only where it is missing. Adding it blindly would turn the root into
    // "//".
    QCOMPARE(defaultWorkingFolder("/", false), QString("/"));
    QCOMPARE(defaultWorkingFolder(m_dir->path() + "/", false), m_dir->path() + "/");
}

void TestSettingsFile::firstStartInstalled()
{
    const QString exeDir = m_dir->path();
    // Follows the steps of a first start in their order: find the path, create the file, load it.
    // The path comes first because that call also creates the folder the file goes into.
    const QString path = norvane::settingsFilePath(exeDir, true);
    QVERIFY(!QFileInfo::exists(path));
    createDefaultSettings(path, defaultWorkingFolder(exeDir, true));

    // The folder is written with a closing separator and loaded without it, so it is compared with
    // the cleaned home path.
    QCOMPARE(loadSettings(path, defaultWorkingFolder(exeDir, true)).workingFolder,
             QDir::cleanPath(QDir::homePath()));
    // The folder of the executable stays empty, hidden files included.
    QCOMPARE(entries(exeDir), QStringList());
}

void TestSettingsFile::createDefaults()
{
    createDefaultSettings(filePath(), "/opt/norvane/");
    QCOMPARE(readBytes(filePath()), kDefaults);

    // A different fallback is passed on purpose: if the folder in the file were ignored,
    // "/elsewhere" would come back and the comparison would fail.
    const LoadedSettings loaded = loadSettings(filePath(), "/elsewhere/");
    QCOMPARE(loaded.workingFolder, QString("/opt/norvane"));
    QVERIFY(loaded.badValues.isEmpty());
    QCOMPARE(loaded.port, (PortSettings{1, 19200, 8, 1, "E"}));
}

void TestSettingsFile::loadMissingFile()
{
    const LoadedSettings loaded = loadSettings(filePath(), "/opt/norvane/");
    // The fallback goes through the same trimming as a folder read from the file: "/opt/norvane/"
    // loses its separator.
    QCOMPARE(loaded.workingFolder, QString("/opt/norvane"));
    QCOMPARE(loaded.port, (PortSettings{1, 19200, 8, 1, "E"}));
    // Loading must not create the file that it did not find.
    QCOMPARE(entries(m_dir->path()), QStringList());
}

void TestSettingsFile::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PortSettings>("expected");
    QTest::addColumn<QString>("folder");

    // The fields are in the order port, speed, data bits, stop bits, parity, whereas the file has
    // Parity before StopBits. Keep this in mind when adding rows: swapping two numbers still
    // compiles.
    const PortSettings defaults{1, 19200, 8, 1, "E"};
    QTest::newRow("empty file") << QByteArray() << defaults << "/def";
    QTest::newRow("some keys")
        << QByteArray("[Com]\nBaudRate=9600\nParity=N\n")
        << PortSettings{1, 9600, 8, 1, "N"} << "/def";
    // Sections and keys match in any case, blanks around the equals sign are dropped, and so is a
    // pair of quotes around a value. The blank inside "data files" must survive.
    QTest::newRow("all keys, any case, blanks and quotes")
        << QByteArray("[com]\nportno = 3\nBAUDRATE=\"2400\"\r\nDataBits=7\nParity=O\nStopBits=2\n"
                      "[SETTINGS]\ndefaultdir = \"/srv/data files/\" \n")
        << PortSettings{3, 2400, 7, 2, "O"} << "/srv/data files";
    // Loading checks only that a value is a whole number, not whether a port could use it. "$10"
    // is read as hexadecimal, which gives 16, and the parity keeps its small letter.
    QTest::newRow("unknown values stay")
        << QByteArray("[Com]\nPortNo=12\nBaudRate=-5\nDataBits=0\nParity=e\nStopBits=$10\n")
        << PortSettings{12, -5, 0, 16, "e"} << "/def";
    // A key that is present but empty is a value of its own and does not fall back to "E".
    QTest::newRow("empty parity") << QByteArray("[Com]\nParity=\n")
                                  << PortSettings{1, 19200, 8, 1, ""} << "/def";
    // Exactly one closing separator is taken off, so "/a/b//" becomes "/a/b/". The root is the
    // exception: taking its only separator would leave an empty folder.
    QTest::newRow("two separators lose one") << QByteArray("[Settings]\nDefaultDir=/a/b//\n")
                                             << defaults << "/a/b/";
    QTest::newRow("root stays the root") << QByteArray("[Settings]\nDefaultDir=/\n") << defaults << "/";
    QTest::newRow("root with two separators") << QByteArray("[Settings]\nDefaultDir=//\n") << defaults << "/";
    // Empty is kept and not replaced with the fallback "/def", so a caller can tell that no folder
    // was chosen.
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
    QVERIFY(writeBytes(filePath(), content));

    const LoadedSettings loaded = loadSettings(filePath(), "/def/");
    QCOMPARE(loaded.workingFolder, folder);
    QVERIFY(loaded.badValues.isEmpty());
    QCOMPARE(loaded.port, expected);
    // Reading leaves the file alone, however unusual its spelling or line ends.
    QCOMPARE(readBytes(filePath()), content);
}

// Each bad number is reported with its key and message and replaced with that key's default, while
// the other keys keep their values from the file. A bad PortNo, for example, loads as 1 beside a
// BaudRate of 2400.
void TestSettingsFile::badValueCostsOnlyItself_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<PortSettings>("expected");

    // Every key away from its default, so that a default taken by mistake shows.
    const auto file = [](const char* port, const char* baud, const char* data, const char* stop) {
        return "; the operator's own notes\n[Com]\nPortNo=" + QByteArray(port) + "\nBaudRate="
            + baud + "\nDataBits=" + data + "\nParity=O\nStopBits=" + stop
            + "\n[Settings]\nDefaultDir=/srv/kasa/\n[Ports]\nCOM3=/dev/ttyUSB0\n";
    };
    QTest::newRow("PortNo") << file("COM3", "2400", "7", "2") << QStringList{"PortNo"}
                            << QStringList{"'COM3' is not a valid integer value"}
                            << PortSettings{1, 2400, 7, 2, "O"};
    QTest::newRow("BaudRate") << file("3", "96OO", "7", "2") << QStringList{"BaudRate"}
                              << QStringList{"'96OO' is not a valid integer value"}
                              << PortSettings{3, 19200, 7, 2, "O"};
    // Unlike an empty Parity, an empty number cannot be kept as it is, so it counts as a bad
    // value.
    QTest::newRow("empty BaudRate") << file("3", "", "7", "2") << QStringList{"BaudRate"}
                                    << QStringList{"'' is not a valid integer value"}
                                    << PortSettings{3, 19200, 7, 2, "O"};
    QTest::newRow("DataBits") << file("3", "2400", "seven", "2") << QStringList{"DataBits"}
                              << QStringList{"'seven' is not a valid integer value"}
                              << PortSettings{3, 2400, 8, 2, "O"};
    QTest::newRow("StopBits") << file("3", "2400", "7", "1.5") << QStringList{"StopBits"}
                              << QStringList{"'1.5' is not a valid integer value"}
                              << PortSettings{3, 2400, 7, 1, "O"};
    // All digits, but beyond the largest 32-bit integer, 2147483647. It must be refused like text
    // and not wrap round to some other speed.
    QTest::newRow("out of range") << file("3", "99999999999", "7", "2") << QStringList{"BaudRate"}
                                  << QStringList{"'99999999999' is not a valid integer value"}
                                  << PortSettings{3, 19200, 7, 2, "O"};
    // Blanks outside the quotes are dropped, but those inside belong to the value, so "3 " is not
    // a number.
    QTest::newRow("trailing blank inside quotes")
        << file("\"3 \"", "2400", "7", "2") << QStringList{"PortNo"}
        << QStringList{"'3 ' is not a valid integer value"} << PortSettings{1, 2400, 7, 2, "O"};
    QTest::newRow("two of them, in the order they are read")
        << file("3", "fast", "7", "two") << QStringList{"BaudRate", "StopBits"}
        << QStringList{"'fast' is not a valid integer value", "'two' is not a valid integer value"}
        << PortSettings{3, 19200, 7, 1, "O"};
}

void TestSettingsFile::badValueCostsOnlyItself()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, messages);
    QFETCH(PortSettings, expected);
    QVERIFY(writeBytes(filePath(), content));

    const LoadedSettings loaded = loadSettings(filePath(), "/def/");

    QStringList badKeys;
    QStringList badMessages;
    // Split into two lists so that keys and messages are each compared in order. The keys are used
    // once more for the save at the end.
    for (const BadValue& bad : loaded.badValues) {
        badKeys.append(bad.key);
        badMessages.append(bad.message);
    }
    QCOMPARE(badKeys, keys);
    QCOMPARE(badMessages, messages);
    QCOMPARE(loaded.port, expected);
    // The loaded folder has lost its separator, so the save below is given "/srv/kasa/" written
    // out. Passing the loaded text would change the DefaultDir line and break the byte comparison.
    QCOMPARE(loaded.workingFolder, QString("/srv/kasa"));
    QCOMPARE(readBytes(filePath()), content);

    // The next save writes what was loaded and leaves the bad text for the
    // user to mend: the file stays as it was, byte for byte.
    saveSettings(filePath(), loaded.port, "/srv/kasa/", badKeys);
    QCOMPARE(readBytes(filePath()), content);
}

void TestSettingsFile::refusedFileLoadsDefaults()
{
    // These values are readable and differ from the defaults. If the loader used the beginning of
    // a file that is too large, 3 and 2400 would show.
    QByteArray content = "[Com]\nPortNo=3\nBaudRate=2400\n[Settings]\nDefaultDir=/srv/\n";
    // The filler alone has the full permitted size, so together with the lines before it the file
    // is certain to exceed the limit.
    content += QByteArray(IniFile::MaxFileSize, ';') + '\n';
    QVERIFY(writeBytes(filePath(), content));

    QVERIFY(!settingsFileAcceptable(filePath()));
    const LoadedSettings loaded = loadSettings(filePath(), "/def/");
    QCOMPARE(loaded.port.portNo, 1);
    QCOMPARE(loaded.port.baudRate, 19200);
    QCOMPARE(loaded.workingFolder, QString("/def"));
    QVERIFY(loaded.badValues.isEmpty());
    // Saving must refuse as well: only defaults were loaded, and writing them would overwrite
    // settings that were never read.
    QVERIFY_THROWS_EXCEPTION(IniWriteError,
                             saveSettings(filePath(), loaded.port, loaded.workingFolder));
    QCOMPARE(readBytes(filePath()), content);
}

void TestSettingsFile::saveWritesAllKeysAndKeepsTheRest()
{
    // Parity is present while three keys of [Com] are missing, a comment follows the last key, and
    // the second section is spelt in small letters. The save has to cope with all of it without a
    // second [Settings] section.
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
    QVERIFY(writeBytes(filePath(), before));

    saveSettings(filePath(), PortSettings{12, 38400, 7, 2, "e"}, "/");

    // Existing keys change where they stand. BaudRate, DataBits and StopBits are added after the
    // last key of their section, ahead of the comment that follows it.
    QCOMPARE(readBytes(filePath()),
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
    QCOMPARE(norvane::lookupPortDevice(filePath(), "COM1"), QString("/dev/ttyUSB0"));
}

void TestSettingsFile::saveCreatesMissingFile()
{
    // Odd values are written as they are: -3, 0 and an empty parity. Saving does not correct them,
    // and the folder gets no separator added.
    saveSettings(filePath(), PortSettings{-3, 0, 8, 1, ""}, "/data/kestro");
    QCOMPARE(readBytes(filePath()),
             QByteArray("[Com]\nPortNo=-3\nBaudRate=0\nDataBits=8\nParity=\nStopBits=1\n"
                        "[Settings]\nDefaultDir=/data/kestro\n"));
}

void TestSettingsFile::saveThenLoadKeepsFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "/home/op/data";
    QTest::newRow("the root") << "/";
    QTest::newRow("empty") << "";
    // Reading drops blanks and quotes around a value, so this folder and the next two come back
    // intact only if saving protects them in the file.
    QTest::newRow("leading blank") << " /home/op";
    QTest::newRow("trailing blank") << "/home/op/data ";
    QTest::newRow("quoted") << "\"/home/op\"";
    QTest::newRow("polish") << QString::fromUtf8("/home/op/Zażółć");
}

void TestSettingsFile::saveThenLoadKeepsFolder()
{
    QFETCH(QString, folder);
    const PortSettings saved{4, 4800, 7, 2, "O"};
    saveSettings(filePath(), saved, folder);

    const LoadedSettings loaded = loadSettings(filePath(), "/def/");
    // The fallback differs from every folder in the rows, so a folder that was lost on the way
    // cannot pass unnoticed, the empty one included.
    QCOMPARE(loaded.workingFolder, folder);
    QCOMPARE(loaded.port, saved);
}

void TestSettingsFile::saveIntoMissingFolderFails()
{
    // The folder "gone" is never made. Saving must report this and not create the folder by
    // itself.
    const QString path = m_dir->filePath("gone/kestro.ini");
    try {
        saveSettings(path, PortSettings{1, 19200, 8, 1, "E"}, "/x");
        // Makes the test fail if the save returns normally; otherwise the check in the handler
        // would simply be skipped.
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

    // COM2 stands under [Com] as a decoy, and the real section is spelt in small letters. A search
    // that ignores sections would find the decoy.
    const QByteArray file = "[Com]\nPortNo=1\nCOM2=/dev/not-this\n"
                            "[ports]\ncom1 = /dev/ttyUSB0 \nCOM3=\"/dev/serial/by-id/usb-x\"\n"
                            "COM4=\n";
    QTest::newRow("present") << file << "COM1" << "/dev/ttyUSB0";
    QTest::newRow("quoted") << file << "COM3" << "/dev/serial/by-id/usb-x";
    // An empty value and a missing key give the same answer, so a caller cannot tell them apart.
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
    QVERIFY(writeBytes(filePath(), content));

    QCOMPARE(norvane::lookupPortDevice(filePath(), name), expected);
    QCOMPARE(readBytes(filePath()), content);
}

void TestSettingsFile::lookupMissingFile()
{
    QCOMPARE(norvane::lookupPortDevice(filePath(), "COM1"), QString());
    // Looking up a device must not leave a new settings file behind.
    QCOMPARE(entries(m_dir->path()), QStringList());
}

void TestSettingsFile::savePortDevice_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("expected");
    // A file that is rewritten ends every line in LF.
    const QByteArray head = "; the operator's note\n[Com]\nPortNo=2\n\n[Ports]\n";
    // The new key goes after the last key of [Ports], before the blank line, so the sections stay
    // separated as they were.
    QTest::newRow("a new mapping") << "COM2" << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"
                                   << head + "com1 = /dev/ttyUSB0 ; first\nCOM3=/dev/pts/4\n"
                                             "COM2=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n\n[Other]\nx=1\n";
    // The name is found in any case and keeps its small letters, but the rest of the line is
    // written anew: the blanks around the equals sign and the remark "; first" are gone.
    QTest::newRow("a mapping replaced, its spelling kept") << "COM1" << "/dev/ttyACM0"
                                                           << head + "com1=/dev/ttyACM0\nCOM3=/dev/pts/4\n\n[Other]\nx=1\n";
    QTest::newRow("the default path removes the key") << "COM1" << ""
                                                      << head + "COM3=/dev/pts/4\n\n[Other]\nx=1\n";
    // Here the original bytes are expected, CRLF included. A rewrite that changed nothing else
    // would still be noticed by that line end.
    QTest::newRow("removing a key that is not there: nothing is rewritten")
        << "COM5" << "" << QByteArray(Original);
}

// One key of [Ports] changes; every other line stays as it was.
void TestSettingsFile::savePortDevice()
{
    QFETCH(QString, port);
    QFETCH(QString, device);
    QFETCH(QByteArray, expected);
    QFile file(filePath());
    // Opened without text mode, so that no line end is translated and the mix of CRLF and LF
    // reaches the disk as written.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Original);
    // Closing flushes what QFile still buffers; savePortDevice opens the file by its path and
    // could otherwise find it incomplete.
    file.close();

    norvane::savePortDevice(filePath(), port, device);

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    // Holds for removal too: the device is then empty, and a lookup of a missing key gives an
    // empty text.
    QCOMPARE(norvane::lookupPortDevice(filePath(), port), device);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
