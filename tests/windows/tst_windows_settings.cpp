// kestro.ini on Windows: where it lives, which files are read, and its text
// in the system's ANSI code page.
#include "settings/IniFile.h"
#include "settings/InstallLocation.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <qt_windows.h>

#include <memory>

using namespace norvane;

namespace {

// Checks where the program looks for kestro.ini and how IniFile reads and writes it. The location
// tests put a marker and a settings file into a temporary folder that plays the program's, then
// compare the paths with those of QStandardPaths, which initTestCase() has switched to test
// folders. The text tests write whole files as bytes, change one value through IniFile and compare
// the bytes again, so an unwanted change anywhere in the file shows.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Windows-1250, as a Polish Windows writes it.
const QByteArray NoteIn1250 = "; Za\xBF\xF3\xB3\xE6 ja\x9F\xF1\n";
// The same note as the one above in the other encoding: a row that goes in with one and comes out
// with the other shows that the whole file was converted.
const QByteArray NoteInUtf8 = u8"; Zażółć jaźń\n";

} // namespace

class WindowsSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void location_data();
    void location();
    void sessionLogBesideInstalledSettings();

    void ansiText_data();
    void ansiText();

    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();

private:
    QString iniPath() const { return m_dir->filePath("kestro.ini"); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void WindowsSettingsTest::initTestCase()
{
    // The user's own folders in a test folder of their own, not the real ones.
    QStandardPaths::setTestModeEnabled(true);
}

void WindowsSettingsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // This folder lies outside m_dir and would last from one test to the next, where a portable
    // row expects it to be missing. It is a test folder only because initTestCase() ran first.
    QDir(userSettingsFolder()).removeRecursively();
}

void WindowsSettingsTest::location_data()
{
    QTest::addColumn<QString>("marker"); // what stands at "installed" in the program's folder
    QTest::addColumn<bool>("fileBeside");
    QTest::addColumn<bool>("installed");

    // The marker alone decides: a kestro.ini beside the program changes neither answer, and a
    // folder under the marker's name does not count.
    QTest::newRow("portable") << QString() << false << false;
    QTest::newRow("portable, kestro.ini beside") << QString() << true << false;
    QTest::newRow("installed") << "file" << false << true;
    QTest::newRow("installed, kestro.ini left beside") << "file" << true << true;
    QTest::newRow("a folder named installed") << "folder" << false << false;
}

void WindowsSettingsTest::location()
{
    QFETCH(QString, marker);
    QFETCH(bool, fileBeside);
    QFETCH(bool, installed);
    const QString exeDir = m_dir->path();
    // An empty file is enough, since its presence is what counts and not its content.
    if (marker == "file")
        QVERIFY(writeBytes(m_dir->filePath("installed"), QByteArray()));
    else if (marker == "folder")
        QVERIFY(QDir(exeDir).mkdir("installed"));
    if (fileBeside)
        QVERIFY(writeBytes(iniPath(), "[Com]\nPortNo=3\n"));
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    // The answer is compared first; the paths below are then asked for with the expected value,
    // not with this result.
    QCOMPARE(runsInstalled(exeDir, installedBinFolders()), installed);
    const QString path = settingsFilePath(exeDir, installed);
    const QString folder = defaultWorkingFolder(exeDir, installed);

    if (installed) {
        // Local, not roaming: the COM mapping and the folder belong to this computer.
        QCOMPARE(path, QDir(local).filePath("Norvane/kestro.ini"));
        // init() removed the folder, so the calls above must have made it for the settings to be
        // written there.
        QVERIFY(QFileInfo(QFileInfo(path).path()).isDir());
        // The working folder ends in a backslash in both cases.
        QCOMPARE(folder, QDir::toNativeSeparators(documents) + '\\');
    } else {
        QCOMPARE(path, QDir(exeDir).filePath("kestro.ini"));
        QCOMPARE(folder, QDir::toNativeSeparators(exeDir) + '\\');
        // A portable program leaves nothing in the user's own folders.
        QVERIFY(!QFileInfo::exists(QDir(local).filePath("Norvane")));
    }
}

void WindowsSettingsTest::sessionLogBesideInstalledSettings()
{
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QCOMPARE(userDataFolder(), QDir(local).filePath("Norvane"));
    // The log and the settings share one folder, so the two functions must agree.
    QCOMPARE(userSettingsFolder(), userDataFolder());
}

void WindowsSettingsTest::ansiText_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QString>("folder");    // written as DefaultDir
    QTest::addColumn<QByteArray>("after");

    // Each letter of the value has a place in Windows-1250, so the file keeps its encoding and the
    // note its bytes.
    QTest::newRow("Windows-1250 file, a value that fits")
        << NoteIn1250 + "[Settings]\nDefaultDir=C:\\\n" << QStringLiteral("C:\\Dane\\Łódź\\")
        << NoteIn1250 + "[Settings]\nDefaultDir=C:\\Dane\\\xA3\xF3" "d\x9F\\\n";
    // Windows-1250 has no Ω. Writing just the value in UTF-8 would leave two encodings in one
    // file, so the note changes as well.
    QTest::newRow("Windows-1250 file, a value beyond it: all of it in UTF-8")
        << NoteIn1250 + "[Settings]\nDefaultDir=C:\\\n" << QStringLiteral("C:\\Ωmega\\")
        << NoteInUtf8 + u8"[Settings]\nDefaultDir=C:\\Ωmega\\\n";
    // This value would fit into Windows-1250, but the encoding the file already has wins.
    QTest::newRow("UTF-8 file stays UTF-8")
        << NoteInUtf8 + "[Settings]\nDefaultDir=C:\\\n" << QStringLiteral("C:\\Dane\\Łódź\\")
        << NoteInUtf8 + u8"[Settings]\nDefaultDir=C:\\Dane\\Łódź\\\n";
    QTest::newRow("new file in UTF-8 without a byte-order mark")
        << QByteArray() << QStringLiteral("C:\\Dane\\Łódź\\") << QByteArray(u8"[Settings]\nDefaultDir=C:\\Dane\\Łódź\\\n");
}

void WindowsSettingsTest::ansiText()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, folder);
    QFETCH(QByteArray, after);
    // The expected bytes hold for this code page alone; with another one the first two rows would
    // say nothing about IniFile.
    QVERIFY2(GetACP() == 1250, "needs the Polish ANSI code page (wine: LC_ALL=pl_PL.UTF-8)");
    if (!before.isEmpty())
        QVERIFY(writeBytes(iniPath(), before));
    IniFile ini(iniPath());

    ini.writeString("Settings", "DefaultDir", folder);

    // Read straight after the call, so writeString() must have put the file on disk before it
    // returned.
    QCOMPARE(readBytes(iniPath()), after);
    QCOMPARE(ini.readString("Settings", "DefaultDir", QString()), folder);
}

void WindowsSettingsTest::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("read");
    QTest::newRow("a file of 1 MiB") << "1 MiB" << true;
    QTest::newRow("a file over 1 MiB") << "1 MiB + 1" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void WindowsSettingsTest::onlyRegularFilesAreRead()
{
    QFETCH(QString, entry);
    QFETCH(bool, read);
    // The closing semicolon turns the filler into one long comment, so PortNo=4 stays readable at
    // any size.
    const QByteArray head = "[Com]\nPortNo=4\n;";
    if (entry == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("kestro.ini"));
    } else {
        // The limit itself is still accepted and one byte more is not; only the second row's name
        // ends in "+ 1".
        const qint64 size = IniFile::MaxFileSize + (entry.endsWith("+ 1") ? 1 : 0);
        QVERIFY(writeBytes(iniPath(), head + QByteArray(size - head.size(), 'x')));
    }
    const QFileInfo before(iniPath());
    IniFile ini(iniPath());

    QCOMPARE(ini.acceptable(), read);
    // A file that is not accepted gives the caller's default, 1, even though the oversized one
    // holds PortNo=4 at its start.
    QCOMPARE(ini.readString("Com", "PortNo", "1"), read ? QString("4") : QString("1"));
    if (!read) {
        // What was not read is not written either: a write would replace content that IniFile does
        // not know.
        QVERIFY_THROWS_EXCEPTION(IniWriteError, ini.writeString("Com", "PortNo", "2"));
        QCOMPARE(QFileInfo(iniPath()).size(), before.size());
    }
}

QTEST_GUILESS_MAIN(WindowsSettingsTest)
#include "tst_windows_settings.moc"
