// A settings file that was read at start-up but cannot be written when the
// operator's choice is saved: the port dialog shows its own error box and
// then itself again, the folder dialog the standard error box; the file
// stays exactly as it was, the same file with the same mode. A writable file
// in a folder that takes no new file is rewritten where it is.
#include "FaultConditions.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace norvane;
using namespace norvane::test;

namespace {

enum class Way { FileSizeLimit, ReadOnlyMount, ReadOnlyBits };
enum class FolderWay { Permissions, ReadOnlyMount };

// Comment lines, which every save keeps, make the file far longer than the
// file-size limit below; the port's lock file still fits under it.
constexpr rlim_t SizeLimit = 1024;
QByteArray padding()
{
    QByteArray lines;
    for (int i = 0; i < 40; ++i)
        lines += "; kept by every save, line " + QByteArray::number(i) + " of the padding\n";
    return lines;
}

// What shows that a file was replaced or handed to someone else.
struct Identity {
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool operator==(const Identity& other) const
    {
        return inode == other.inode && mode == other.mode && owner == other.owner
            && group == other.group;
    }
};

std::optional<Identity> identityOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_ino, status.st_mode, status.st_uid, status.st_gid};
}

// Clicks the button that saves the operator's choice: whether the save goes
// through or fails, the settings file stays the same file with the same mode.
void clickKeepingTheFile(QAbstractButton* button)
{
    const std::optional<Identity> before = identityOf(settingsPath());
    QVERIFY(before);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(identityOf(settingsPath()), before);
}

// Holds the settings file unwritable for as long as it lives.
class UnwritableSettings {
public:
    explicit UnwritableSettings(Way way)
    {
        switch (way) {
        case Way::FileSizeLimit:
            m_limit = std::make_unique<FileSizeLimit>(SizeLimit);
            break;
        case Way::ReadOnlyMount:
            m_mount = std::make_unique<BindMount>(settingsPath(), settingsPath(), true);
            break;
        case Way::ReadOnlyBits:
            // No write bit for anyone: root would be let through by the system.
            m_oldPermissions = QFile::permissions(settingsPath());
            QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            break;
        }
    }
    ~UnwritableSettings()
    {
        if (m_oldPermissions)
            QFile::setPermissions(settingsPath(), *m_oldPermissions);
    }
    bool isActive() const
    {
        if (m_limit)
            return m_limit->isActive();
        if (m_mount)
            return m_mount->isActive();
        return true;
    }

private:
    std::unique_ptr<FileSizeLimit> m_limit;
    std::unique_ptr<BindMount> m_mount;
    std::optional<QFile::Permissions> m_oldPermissions;
};

// Holds the program's folder so that it takes no new file, while the
// settings file in it stays writable.
class FolderTakingNoFile {
public:
    explicit FolderTakingNoFile(FolderWay way)
    {
        const QString folder = QCoreApplication::applicationDirPath();
        if (way == FolderWay::Permissions) {
            m_oldPermissions = QFile::permissions(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup);
            // Root is let through by the system.
            m_active = !runningAsRoot();
            return;
        }
        // The settings file is bound from a folder of its own into the
        // read-only view of the program's folder: writes reach the file,
        // nothing can be created beside it.
        if (!m_outside.isValid() || !QFile::copy(settingsPath(), m_outside.filePath("kestro.ini")))
            return;
        m_folderMount = std::make_unique<BindMount>(folder, folder, true);
        if (m_folderMount->isActive())
            m_fileMount = std::make_unique<BindMount>(m_outside.filePath("kestro.ini"), settingsPath(), false);
        m_active = m_fileMount && m_fileMount->isActive();
    }
    ~FolderTakingNoFile()
    {
        m_fileMount.reset();
        m_folderMount.reset();
        if (m_oldPermissions)
            QFile::setPermissions(QCoreApplication::applicationDirPath(), *m_oldPermissions);
    }
    bool isActive() const { return m_active; }

private:
    QTemporaryDir m_outside;
    std::unique_ptr<BindMount> m_folderMount;
    std::unique_ptr<BindMount> m_fileMount;
    std::optional<QFile::Permissions> m_oldPermissions;
    bool m_active = false;
};

QStringList programFolderEntries()
{
    return QDir(QCoreApplication::applicationDirPath())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class SettingsUnwritable : public ProgramFixture {
    Q_OBJECT

private slots:
    void init();
    void portDialogOk_data();
    void portDialogOk();
    void folderDialog_data();
    void folderDialog();
    void folderTakingNoFile_data();
    void folderTakingNoFile();

private:
    void addWays();

    QByteArray m_settings;
};

void SettingsUnwritable::init()
{
    NORVANE_CHECK(ProgramFixture::init());
    QVERIFY(QDir(m_folder->path()).mkdir("dane"));
    // The keys come first: a write cut short at the limit has changed them.
    m_settings = standardSettings(m_folder->path(), {{"COM1", m_device->slavePath()}}) + padding();
    QVERIFY(m_settings.size() > static_cast<qsizetype>(SizeLimit));
    writeSettings(m_settings);
    QVERIFY(QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
}

void SettingsUnwritable::addWays()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("file-size limit") << Way::FileSizeLimit;
    QTest::newRow("read-only mount") << Way::ReadOnlyMount;
    QTest::newRow("no write permission bit, also for root") << Way::ReadOnlyBits;
}

void SettingsUnwritable::portDialogOk_data()
{
    addWays();
}

void SettingsUnwritable::portDialogOk()
{
    QFETCH(Way, way);

    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("OK", [](QDialog* dialog) {
        portDialogLists(dialog)[1]->setCurrentIndex(3); // 9600
        return true;
    });
    // The port opened with the new settings; what failed is the save.
    bool openAtBox = false;
    operatorAtBoxes.thenBox(QMessageBox::Ok, [&] { openAtBox = mainWindow.serialLine().isOpen(); });
    int speedShownAgain = -1;
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* dialog) {
        speedShownAgain = portDialogLists(dialog)[1]->currentIndex();
        return true;
    });

    {
        const UnwritableSettings hold(way);
        if (!hold.isActive())
            QSKIP("binding a file read-only over itself is not permitted here");
        NORVANE_CHECK(clickKeepingTheFile(portButton(mainWindow)));
    }

    QCOMPARE(operatorAtBoxes.seen().size(), 3);
    QCOMPARE(operatorAtBoxes.seen()[0].className, QStringLiteral("norvane::PortDialog"));
    NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen()[1], "Błąd konfiguracji COM",
                                 "Niewłaściwe ustawienia portu szeregowego"));
    QVERIFY(openAtBox);
    QCOMPARE(operatorAtBoxes.seen()[2].className, QStringLiteral("norvane::PortDialog"));
    QCOMPARE(speedShownAgain, 3);
    QVERIFY(!mainWindow.serialLine().isOpen());
    QCOMPARE(readSettings(), m_settings);
    QCOMPARE(programFolderEntries().filter("kestro"), QStringList{"kestro.ini"});
}

void SettingsUnwritable::folderDialog_data()
{
    addWays();
}

void SettingsUnwritable::folderDialog()
{
    QFETCH(Way, way);

    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("OK", selectFolder(m_folder->path() + "/dane"));
    operatorAtBoxes.thenBox(QMessageBox::Ok);

    {
        const UnwritableSettings hold(way);
        if (!hold.isActive())
            QSKIP("binding a file read-only over itself is not permitted here");
        NORVANE_CHECK(clickKeepingTheFile(chooseFolderButton(mainWindow)));
    }

    QCOMPARE(operatorAtBoxes.seen().size(), 2);
    QCOMPARE(operatorAtBoxes.seen()[0].className, QStringLiteral("norvane::FolderDialog"));
    NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen()[1], "Quillmark Norvane",
                                 "Unable to write to " + settingsPath() + "."));
    QCOMPARE(workingFolderEdit(mainWindow)->text(), m_folder->path() + "/dane");
    QCOMPARE(readSettings(), m_settings);
    QCOMPARE(programFolderEntries().filter("kestro"), QStringList{"kestro.ini"});
    NORVANE_CHECK(verifyIdle(mainWindow));
}

void SettingsUnwritable::folderTakingNoFile_data()
{
    QTest::addColumn<FolderWay>("way");
    QTest::addColumn<bool>("shortWrite");
    QTest::newRow("folder permissions") << FolderWay::Permissions << false;
    QTest::newRow("folder permissions, write cut short") << FolderWay::Permissions << true;
    QTest::newRow("read-only folder mount") << FolderWay::ReadOnlyMount << false;
    QTest::newRow("read-only folder mount, write cut short") << FolderWay::ReadOnlyMount << true;
}

void SettingsUnwritable::folderTakingNoFile()
{
    QFETCH(FolderWay, way);
    QFETCH(bool, shortWrite);
    const QString chosen = m_folder->path() + "/dane";
    // Written by hand: the save's first key already changes the file, so a
    // write cut short would leave it half new, half old.
    const QByteArray before = QByteArray(m_settings).replace("PortNo=1\n", "PortNo=01\n");
    writeSettings(before);

    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("OK", selectFolder(chosen));
    if (shortWrite)
        operatorAtBoxes.thenBox(QMessageBox::Ok);
    const QStringList entries = programFolderEntries();

    {
        const FolderTakingNoFile hold(way);
        if (!hold.isActive())
            QSKIP(way == FolderWay::Permissions ? "folder permissions do not bind this user"
                                                : "bind mounts are not permitted here");
        const auto limit = shortWrite ? std::make_unique<FileSizeLimit>(SizeLimit) : nullptr;

        // Rewritten where it is, or left as it was: the same file either way.
        NORVANE_CHECK(clickKeepingTheFile(chooseFolderButton(mainWindow)));
        if (shortWrite) {
            QCOMPARE(readSettings(), before);
        } else {
            QCOMPARE(readSettings(), QByteArray(m_settings).replace(
                                         "DefaultDir=" + m_folder->path().toUtf8() + "\n",
                                         "DefaultDir=" + chosen.toUtf8() + "\n"));
        }
        QCOMPARE(programFolderEntries(), entries);
    }

    QCOMPARE(operatorAtBoxes.seen().size(), shortWrite ? 2 : 1);
    if (shortWrite) {
        NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen()[1], "Quillmark Norvane",
                                     "Unable to write to " + settingsPath() + "."));
    }
    QCOMPARE(workingFolderEdit(mainWindow)->text(), chosen);
    NORVANE_CHECK(verifyIdle(mainWindow));
}

QTEST_MAIN(SettingsUnwritable)
#include "tst_faults_settings_unwritable.moc"
