// The working folder dialog: the selected folder becomes the working folder,
// and the settings are saved whichever way the dialog closes.
#include "DevicePty.h"
#include "ModalAnswerer.h"
#include "ProgramUnderTest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace norvane;
using namespace norvane::test;

namespace {

// Selects the folder in the tree once the tree knows it.
std::function<bool(QDialog*)> SelectFolder(const QString& path)
{
    return [path](QDialog* dialog) {
        auto* folders = static_cast<TForm2*>(dialog);
        const QModelIndex index = folders->ShellModel->index(path);
        if (!index.isValid())
            return false;
        folders->ShellTreeView1->setCurrentIndex(index);
        return folders->SelectedPath() == path;
    };
}

} // namespace

class FolderDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void okTakesTheSelectedFolder();
    void okTakesWhatTheTreeReports_data();
    void okTakesWhatTheTreeReports();
    void cancelStillSaves();
    void cancelSavesPortSettingsLeftByAFailedTest();
    void treeKeepsItsSelectionBetweenShowings();
    void treeShowsVisibleFoldersOnly();
    void settingsFileThatCannotBeWritten();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

void FolderDialog::initTestCase()
{
    SetUpApplicationAsProgram();
}

void FolderDialog::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkpath("dane/kasa 2"));
    QDir(SettingsPath()).removeRecursively();
    WriteSettings(StandardSettings(m_folder->path()));
}

void FolderDialog::cleanup()
{
    m_folder.reset();
    QDir(SettingsPath()).removeRecursively();
}

void FolderDialog::okTakesTheSelectedFolder()
{
    const QString chosen = m_folder->path() + QStringLiteral("/dane/kasa 2");
    WriteSettings("[Com]\nPortNo=7\nBaudRate=2400\n[Settings]\nDefaultDir=" + m_folder->path().toUtf8()
                  + "\n");
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("OK", SelectFolder(chosen));
    ProgramUnderTest program;
    TForm1& form = program.form1;

    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    QCOMPARE(operatorAtBoxes.Seen().constFirst().caption,
             QStringLiteral("Przeglądanie w poszukiwaniu folderu"));
    QCOMPARE(form.txtOutputDir->text(), chosen);
    QCOMPARE(SettingsLines(),
             QStringList({"[Com]", "PortNo=7", "BaudRate=2400", "DataBits=8", "Parity=E",
                          "StopBits=1", "[Settings]", "DefaultDir=" + chosen}));
    NORVANE_CHECK(VerifyIdle(form));
}

void FolderDialog::okTakesWhatTheTreeReports_data()
{
    QTest::addColumn<int>("selection"); // 0 untouched, 1 the root, 2 nothing
    QTest::addColumn<QString>("expected");
    QTest::newRow("tree untouched at its first showing: the root") << 0 << "/";
    QTest::newRow("root selected, with its separator") << 1 << "/";
    QTest::newRow("nothing selected: the empty text") << 2 << "";
}

void FolderDialog::okTakesWhatTheTreeReports()
{
    QFETCH(int, selection);
    QFETCH(QString, expected);

    ModalAnswerer operatorAtBoxes;
    std::function<bool(QDialog*)> prepare;
    if (selection == 1)
        prepare = SelectFolder("/");
    if (selection == 2) {
        prepare = [](QDialog* dialog) {
            static_cast<TForm2*>(dialog)->ShellTreeView1->selectionModel()->clearSelection();
            return true;
        };
    }
    operatorAtBoxes.ThenDialog("OK", prepare);
    ProgramUnderTest program;
    TForm1& form = program.form1;
    QCOMPARE(form.txtOutputDir->text(), m_folder->path());

    form.Folderroboczy1->trigger();

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    QCOMPARE(form.txtOutputDir->text(), expected);
    QCOMPARE(SettingsValue("Settings", "DefaultDir"), expected);
}

void FolderDialog::cancelStillSaves()
{
    WriteSettings("[Com]\nPortNo=2\n[Settings]\nDefaultDir=" + m_folder->path().toUtf8() + "/\n");
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("Anuluj", SelectFolder(m_folder->path() + "/dane"));
    ProgramUnderTest program;
    TForm1& form = program.form1;

    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    QCOMPARE(form.txtOutputDir->text(), m_folder->path());
    QCOMPARE(SettingsLines(),
             QStringList({"[Com]", "PortNo=2", "BaudRate=19200", "DataBits=8", "Parity=E",
                          "StopBits=1", "[Settings]", "DefaultDir=" + m_folder->path()}));
}

void FolderDialog::cancelSavesPortSettingsLeftByAFailedTest()
{
    WriteSettings(StandardSettings(m_folder->path(), {{"COM4", m_folder->path() + "/no-such-tty"}}));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("OK", [](QDialog* dialog) {
        auto* ports = static_cast<TForm3*>(dialog);
        ports->ComboBox1->setCurrentIndex(3);
        ports->ComboBox2->setCurrentIndex(0);
        return true;
    });
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    operatorAtBoxes.ThenDialog("Anuluj");
    operatorAtBoxes.ThenDialog("Anuluj");
    ProgramUnderTest program;
    TForm1& form = program.form1;
    form.ToolButton5->click();
    QCOMPARE(SettingsValue("Com", "PortNo"), QStringLiteral("1"));

    form.BitBtn1->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 4);
    QCOMPARE(operatorAtBoxes.Seen()[3].className, QStringLiteral("norvane::TForm2"));
    QCOMPARE(SettingsValue("Com", "PortNo"), QStringLiteral("4"));
    QCOMPARE(SettingsValue("Com", "BaudRate"), QStringLiteral("1200"));
    QCOMPARE(SettingsValue("Ports", "COM4"), m_folder->path() + "/no-such-tty");
}

void FolderDialog::treeKeepsItsSelectionBetweenShowings()
{
    const QString chosen = m_folder->path() + QStringLiteral("/dane");
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("Anuluj", SelectFolder(chosen));
    operatorAtBoxes.ThenDialog("OK");
    ProgramUnderTest program;
    TForm1& form = program.form1;

    form.BitBtn1->click();
    QCOMPARE(form.txtOutputDir->text(), m_folder->path());
    form.BitBtn1->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 2);
    QCOMPARE(form.txtOutputDir->text(), chosen);
}

void FolderDialog::treeShowsVisibleFoldersOnly()
{
    const QDir folder(m_folder->path());
    QVERIFY(folder.mkdir(".ukryty"));
    QFile file(folder.filePath("plik.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    QFileSystemModel* model = program.form2.ShellModel;

    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    const QModelIndex index = model->index(m_folder->path());
    QVERIFY(index.isValid());
    model->fetchMore(index);
    QTRY_VERIFY(loaded.contains(QVariantList{m_folder->path()}));

    QStringList names;
    for (int row = 0; row < model->rowCount(index); ++row)
        names.append(model->fileName(model->index(row, 0, index)));
    QCOMPARE(names, QStringList{"dane"});
}

void FolderDialog::settingsFileThatCannotBeWritten()
{
    // A folder where the settings file should be: start-up says it is not
    // read, and it cannot be replaced.
    RemoveSettings();
    QVERIFY(QDir().mkpath(SettingsPath()));
    const QString chosen = m_folder->path() + QStringLiteral("/dane");
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    operatorAtBoxes.ThenDialog("OK", SelectFolder(chosen));
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    TForm1& form = program.form1;
    QCOMPARE(operatorAtBoxes.Seen().size(), 1);

    form.BitBtn1->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 3);
    const SeenModal& box = operatorAtBoxes.Seen()[2];
    QCOMPARE(box.caption, QStringLiteral("Quillmark Norvane"));
    QCOMPARE(box.text, "Unable to write to " + SettingsPath() + ".");
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(form.txtOutputDir->text(), chosen);
    NORVANE_CHECK(VerifyIdle(form));
}

QTEST_MAIN(FolderDialog)
#include "tst_app_folder_dialog.moc"
