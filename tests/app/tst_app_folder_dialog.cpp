// The working folder dialog: the tree opens at the working folder, the
// selected folder becomes the working folder, and the settings are saved
// whichever way the dialog closes.
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OperatorKeys.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace norvane;
using namespace norvane::test;

// Drives the real main window and its folder dialog with clicks and keys, then reads back the
// working folder edit and the settings file. A test that goes through the modal dialog queues its
// answers in a ModalAnswerer first, because the click that opens the dialog comes back only once
// the dialog is closed. A queued step returns true when it is done with the dialog and false to be
// asked again later, which is how tests wait for the file system model. Settings have to be
// written before ProgramUnderTest is constructed, since the program starts from them.
class FolderDialogTest : public ProgramFixture {
    Q_OBJECT

private slots:
    void init();
    void okTakesTheSelectedFolder();
    void okTakesWhatTheTreeReports_data();
    void okTakesWhatTheTreeReports();
    void cancelStillSaves();
    void cancelAfterAFailedTestLeavesNothingOfIt();
    void treeRevealsTheWorkingFolder_data();
    void treeRevealsTheWorkingFolder();
    void treeRevealsTheWorkingFolderAtEveryShowing();
    void longNamesStayWhole();
    void treeShowsVisibleFoldersOnly();
    void everyFolderHasAnIcon();
    void everyShowingCentredWithFocusOnTheTree();
    void keysInTheDialog_data();
    void keysInTheDialog();
    void keysOnTheChooseButton_data();
    void keysOnTheChooseButton();
    void settingsFileThatCannotBeWritten();
    void folderMadeMeanwhileShows_data();
    void folderMadeMeanwhileShows();
    void newFolder_data();
    void newFolder();
};

// Qt Test calls this before each test function and again before each data row. The tests start
// with "dane/kasa 2" on disk and with the test's folder itself as the working folder; a test that
// needs other settings overwrites them before it constructs the program.
void FolderDialogTest::init()
{
    // The base class part goes first: the lines below already use m_folder and the settings file.
    NORVANE_CHECK(ProgramFixture::init());
    QVERIFY(QDir(m_folder->path()).mkpath("dane/kasa 2"));
    writeSettings(standardSettings(m_folder->path()));
}

void FolderDialogTest::okTakesTheSelectedFolder()
{
    const QString chosen = m_folder->path() + QStringLiteral("/dane/kasa 2");
    // Only two of the [Com] keys are given. The comparison at the end expects the save to add
    // DataBits, Parity and StopBits with their defaults and to keep 7 and 2400 as they were.
    writeSettings("[Com]\nPortNo=7\nBaudRate=2400\n[Settings]\nDefaultDir=" + m_folder->path().toUtf8()
                  + "\n");
    ModalAnswerer operatorAtBoxes;
    // Queued ahead of the click, because nothing after the click runs while the dialog is open.
    operatorAtBoxes.thenDialog("OK", selectFolder(chosen));
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(chooseFolderButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(operatorAtBoxes.seen().constFirst().caption,
             QStringLiteral("Przeglądanie w poszukiwaniu folderu"));
    QCOMPARE(workingFolderEdit(mainWindow)->text(), chosen);
    // The whole file is compared, in order, so a key that is lost, added or moved fails the test
    // as well as a wrong DefaultDir.
    QCOMPARE(settingsLines(),
             QStringList({"[Com]", "PortNo=7", "BaudRate=2400", "DataBits=8", "Parity=E",
                          "StopBits=1", "[Settings]", "DefaultDir=" + chosen}));
    NORVANE_CHECK(verifyIdle(mainWindow));
}

void FolderDialogTest::okTakesWhatTheTreeReports_data()
{
    QTest::addColumn<int>("selection"); // 0 untouched, 1 the root, 2 nothing
    // Qt Test runs a _data function before init() runs for its rows, so a row cannot hold the path
    // of the test's folder; an empty text stands in for it and the test fills it in.
    QTest::addColumn<QString>("expected"); // empty: the working folder stays
    QTest::newRow("tree untouched: the working folder stays") << 0 << "";
    QTest::newRow("root selected, with its separator") << 1 << "/";
    QTest::newRow("nothing selected: the working folder stays") << 2 << "";
}

void FolderDialogTest::okTakesWhatTheTreeReports()
{
    QFETCH(int, selection);
    QFETCH(QString, expected);
    if (expected.isEmpty())
        expected = m_folder->path();

    ModalAnswerer operatorAtBoxes;
    // Left empty for selection 0, so that row presses OK with nothing done to the tree.
    std::function<bool(QDialog*)> prepare;
    if (selection == 1)
        prepare = selectFolder("/");
    if (selection == 2) {
        prepare = [](QDialog* dialog) {
            // clearSelection() drops the selection but keeps the current index, so the tree still
            // has a current row while no row is selected.
            folderTree(static_cast<FolderDialog*>(dialog))->selectionModel()->clearSelection();
            return true;
        };
    }
    operatorAtBoxes.thenDialog("OK", prepare);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QCOMPARE(workingFolderEdit(mainWindow)->text(), m_folder->path());

    // Opens the dialog through the action, where the other tests use the button, so both ways in
    // are covered.
    workingFolderAction(mainWindow)->trigger();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(workingFolderEdit(mainWindow)->text(), expected);
    QCOMPARE(settingsValue("Settings", "DefaultDir"), expected);
}

void FolderDialogTest::cancelStillSaves()
{
    // DefaultDir ends in a slash here. The edit and the saved file are both expected without it:
    // "/tmp/x/" comes back as "/tmp/x".
    writeSettings("[Com]\nPortNo=2\n[Settings]\nDefaultDir=" + m_folder->path().toUtf8() + "/\n");
    ModalAnswerer operatorAtBoxes;
    // Another folder is selected before Cancel, so a dialog that took over the selection anyway
    // would show up in the edit and in the file.
    operatorAtBoxes.thenDialog("Anuluj", selectFolder(m_folder->path() + "/dane"));
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(chooseFolderButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(workingFolderEdit(mainWindow)->text(), m_folder->path());
    // Cancel writes the file too: PortNo=2 is kept, the missing keys appear with their defaults
    // and DefaultDir has lost its slash.
    QCOMPARE(settingsLines(),
             QStringList({"[Com]", "PortNo=2", "BaudRate=19200", "DataBits=8", "Parity=E",
                          "StopBits=1", "[Settings]", "DefaultDir=" + m_folder->path()}));
}

void FolderDialogTest::cancelAfterAFailedTestLeavesNothingOfIt()
{
    // COM4 is mapped to a path that does not exist, so trying that port is bound to fail.
    writeSettings(standardSettings(m_folder->path(), {{"COM4", m_folder->path() + "/no-such-tty"}}));
    ModalAnswerer operatorAtBoxes;
    // The four steps are answered strictly in this order: OK in the port dialog, the box about the
    // failure, Cancel in the port dialog, Cancel in the folder dialog.
    operatorAtBoxes.thenDialog("OK", [](QDialog* dialog) {
        const QList<QComboBox*> lists = portDialogLists(dialog);
        // Indexes count from 0, so 3 is the fourth entry, the COM4 mapped above.
        lists[0]->setCurrentIndex(3);
        lists[1]->setCurrentIndex(0);
        return true;
    });
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    operatorAtBoxes.thenDialog("Anuluj");
    operatorAtBoxes.thenDialog("Anuluj");
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    portButton(mainWindow)->click();
    // Checked once here and again after the folder dialog. That dialog saves the settings however
    // it closes, so a failed choice still held in memory would reach the file only then.
    QCOMPARE(settingsValue("Com", "PortNo"), QStringLiteral("1"));

    chooseFolderButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 4);
    // The fourth modal has to be the folder dialog; the class name rules out that the port dialog
    // came up once more and used its answer.
    QCOMPARE(operatorAtBoxes.seen()[3].className, QStringLiteral("norvane::FolderDialog"));
    // The port dialog's Cancel took back the choice that failed.
    QCOMPARE(settingsValue("Com", "PortNo"), QStringLiteral("1"));
    QCOMPARE(settingsValue("Com", "BaudRate"), QStringLiteral("19200"));
    QCOMPARE(settingsValue("Ports", "COM4"), m_folder->path() + "/no-such-tty");
}

void FolderDialogTest::treeRevealsTheWorkingFolder_data()
{
    // Paths below the test's folder; "/" and "c:" as they are.
    QTest::addColumn<QString>("workingFolder");
    // Selected and current are separate because they can differ: for a folder that is gone the
    // tree opens at a current row that is not selected.
    QTest::addColumn<QString>("selected"); // empty: nothing
    QTest::addColumn<QString>("current");  // where the tree opens
    QTest::newRow("a folder two levels down") << "dane/kasa 2" << "dane/kasa 2" << "dane/kasa 2";
    QTest::newRow("the root") << "/" << "/" << "/";
    QTest::newRow("inside a hidden folder") << ".ukryty/kasa" << ".ukryty/kasa" << ".ukryty/kasa";
    // "dane" comes from init() and "gone" does not exist, so walking up from "dane/gone/deeper"
    // first meets an existing folder at "dane".
    QTest::newRow("a folder that is gone: the nearest one above, unselected")
        << "dane/gone/deeper" << "" << "dane";
    QTest::newRow("a relative text: nothing selected, the tree at its top") << "c:" << "" << "/";
}

// Looks at the tree while the dialog is open, stores what it saw in local variables and compares
// them after the dialog has closed. The look is taken only when the folders above the revealed one
// have loaded.
void FolderDialogTest::treeRevealsTheWorkingFolder()
{
    QFETCH(QString, workingFolder);
    QFETCH(QString, selected);
    QFETCH(QString, current);
    // Turns a row's text into a full path under the test's folder. The empty text, "/" and "c:"
    // pass through unchanged, so an expected empty selection stays empty.
    const auto below = [this](const QString& path) {
        return path.isEmpty() || path == "/" || path == "c:" ? path : m_folder->path() + '/' + path;
    };
    QVERIFY(QDir(m_folder->path()).mkpath(".ukryty/kasa"));
    writeSettings(standardSettings(below(workingFolder)));

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    FolderDialog& folders = program.folderDialog;
    QTreeView* tree = folderTree(&folders);
    // The folders on the way down load after the dialog opens; the rows
    // they add move the revealed one, which must stay in view.
    QStringList loading;
    // Collects the folders above the current one, without "/". With the test's folder at /tmp/x,
    // "dane/kasa 2" gives /tmp/x/dane, /tmp/x and /tmp.
    if (!current.isEmpty() && current != "/") {
        for (QString path = QFileInfo(below(current)).absolutePath(); path != "/";
             path = QFileInfo(path).absolutePath())
            loading.append(path);
    }
    // The spy has to exist before the click, because it records only the loads reported after it
    // was made.
    QSignalSpy loaded(folderModel(&folders), &QFileSystemModel::directoryLoaded);
    int looksAfterLoading = 0;
    QString selectedPath;
    QString currentPath;
    QStringList collapsed;
    bool inView = false;
    // Runs from here, not from the opening of the dialog. Once the five seconds are over, a load
    // that was not reported no longer holds the step back, so the test ends with a failed
    // comparison and does not hang.
    QDeadlineTimer deadline(5000);
    operatorAtBoxes.thenDialog("OK", [&](QDialog*) {
        QStringList done;
        for (const QVariantList& signal : std::as_const(loaded))
            done.append(signal.value(0).toString());
        for (const QString& path : std::as_const(loading)) {
            if (!done.contains(path) && !deadline.hasExpired())
                return false;
        }
        // The sort that follows a load comes a moment later.
        if (++looksAfterLoading < 3)
            return false;
        // No QCOMPARE in here: on a failure the macro only returns from the function it stands in,
        // which would be this lambda and not the test.
        const QModelIndex index = tree->currentIndex();
        selectedPath = folders.selectedPath();
        currentPath = index.isValid() ? folderModel(&folders)->filePath(index) : QString();
        // Walks up to the invisible root and notes each folder that is not expanded. The list is
        // expected empty, and a failure prints the paths concerned.
        for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
            if (!tree->isExpanded(above))
                collapsed.append(folderModel(&folders)->filePath(above));
        }
        // Its row, from the start of its icon and name.
        const QRect row = tree->visualRect(index);
        // Just the two left corners are tested, so a name that runs past the right edge still
        // counts as in view.
        inView = tree->viewport()->rect().contains(row.topLeft())
            && tree->viewport()->rect().contains(row.bottomLeft());
        return true;
    });
    MainWindow& mainWindow = program.mainWindow;
    // The edit shows the text from the settings as it is, even for a folder that is gone or a text
    // that is no absolute path.
    QCOMPARE(workingFolderEdit(mainWindow)->text(), below(workingFolder));

    chooseFolderButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    // For the rows with nothing selected, below() leaves the empty text alone, so selectedPath()
    // has to be empty and not the current row's path.
    QCOMPARE(selectedPath, below(selected));
    QCOMPARE(currentPath, below(current));
    QCOMPARE(collapsed, QStringList());
    if (!current.isEmpty())
        QVERIFY2(inView, "the folder is in view");
    // The computer's top level stays the top of the tree.
    QVERIFY(!tree->rootIndex().isValid());
    // OK on the untouched dialog keeps the working folder.
    QCOMPARE(workingFolderEdit(mainWindow)->text(), below(workingFolder));
    QCOMPARE(settingsValue("Settings", "DefaultDir"), below(workingFolder));
}

// The same FolderDialog object is shown twice, so the state of its tree carries over from the
// first showing to the second.
void FolderDialogTest::treeRevealsTheWorkingFolderAtEveryShowing()
{
    const QString dane = m_folder->path() + QStringLiteral("/dane");
    ModalAnswerer operatorAtBoxes;
    // Leaves two traces behind, an expanded "dane" and a selected "kasa 2", and then cancels so
    // that the working folder stays.
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* dialog) {
        auto* folders = static_cast<FolderDialog*>(dialog);
        folderTree(folders)->expand(folderModel(folders)->index(dane));
        return selectFolder(dane + "/kasa 2")(dialog);
    });
    QString selectedAgain;
    bool daneExpanded = false;
    // Answers the second showing. It only reads the tree, before OK, so the values are those the
    // dialog opened with.
    operatorAtBoxes.thenDialog("OK", [&](QDialog* dialog) {
        auto* folders = static_cast<FolderDialog*>(dialog);
        selectedAgain = folders->selectedPath();
        daneExpanded = folderTree(folders)->isExpanded(folderModel(folders)->index(dane));
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    chooseFolderButton(mainWindow)->click();
    chooseFolderButton(mainWindow)->click();

    // The selection comes back to the working folder; what the operator
    // expanded stays expanded.
    QCOMPARE(operatorAtBoxes.seen().size(), 2);
    QCOMPARE(selectedAgain, m_folder->path());
    QVERIFY(daneExpanded);
    QCOMPARE(workingFolderEdit(mainWindow)->text(), m_folder->path());
}

void FolderDialogTest::treeShowsVisibleFoldersOnly()
{
    const QDir folder(m_folder->path());
    // Two entries that must not show up: a folder hidden by its leading dot and, below, a plain
    // file.
    QVERIFY(folder.mkdir(".ukryty"));
    QFile file(folder.filePath("plik.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    QFileSystemModel* model = folderModel(&program.folderDialog);

    // QFileSystemModel reads folders in the background. The rows are complete only after
    // directoryLoaded, so the spy is set before the fetch is asked for.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    const QModelIndex index = model->index(m_folder->path());
    QVERIFY(index.isValid());
    model->fetchMore(index);
    // Spins the event loop until the signal for this very folder arrives; loads of other folders
    // do not count.
    QTRY_VERIFY(loaded.contains(QVariantList{m_folder->path()}));

    QStringList names;
    for (int row = 0; row < model->rowCount(index); ++row)
        names.append(model->fileName(model->index(row, 0, index)));
    QCOMPARE(names, QStringList{"dane"});
}

void FolderDialogTest::longNamesStayWhole()
{
    const QString name = QStringLiteral("a folder whose name is longer than the tree is wide");
    // The long name is the parent of the working folder, so revealing "kasa" expands it and gives
    // it a row of its own to measure.
    const QString working = m_folder->path() + '/' + name + "/kasa";
    QVERIFY(QDir().mkpath(working));
    writeSettings(standardSettings(working));
    ModalAnswerer operatorAtBoxes;
    int room = 0;
    int needed = 0;
    QDeadlineTimer deadline(5000);
    // Asked again until the column is wide enough or the five seconds are over. Either way the
    // dialog is closed with OK, and a name cut short is reported by the check at the end with both
    // widths.
    operatorAtBoxes.thenDialog("OK", [&](QDialog* dialog) {
        auto* folders = static_cast<FolderDialog*>(dialog);
        QTreeView* tree = folderTree(folders);
        const QModelIndex index = folderModel(folders)->index(m_folder->path() + '/' + name);
        room = tree->visualRect(index).width();
        // A lower bound: the name's text and one small icon, without the margins the style adds.
        needed = tree->fontMetrics().horizontalAdvance(name)
            + tree->style()->pixelMetric(QStyle::PM_SmallIconSize);
        return room >= needed || deadline.hasExpired();
    });
    ProgramUnderTest program;

    chooseFolderButton(program.mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QVERIFY2(room >= needed, qPrintable(QString("%1 px for a name of %2 px").arg(room).arg(needed)));
}

void FolderDialogTest::everyFolderHasAnIcon()
{
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    QFileSystemModel* model = folderModel(&program.folderDialog);

    // The dialog is not shown here; the icons are asked of the model directly, for the root, the
    // test's folder and a folder inside it.
    for (const QString& path : {QString("/"), m_folder->path(), m_folder->path() + "/dane"}) {
        const QIcon icon = model->data(model->index(path), Qt::DecorationRole).value<QIcon>();
        QVERIFY2(!icon.isNull(), qPrintable(path));
    }
}

// The two lists hold the same widgets in opposite order: tree, OK, Anuluj, "Nowy folder..." and
// back to the tree, then from the tree backwards to OK.
void FolderDialogTest::everyShowingCentredWithFocusOnTheTree()
{
    ProgramUnderTest program;
    FolderDialog& dialog = program.folderDialog;

    // The second showing starts at the tree although the focus was left on a button.
    verifyEveryShowing(dialog, chooseFolderButton(program.mainWindow), folderTree(&dialog),
                       {folderTree(&dialog), okButton(&dialog), cancelButton(&dialog), newFolderButton(&dialog),
                        folderTree(&dialog)},
                       {folderTree(&dialog), newFolderButton(&dialog), cancelButton(&dialog), okButton(&dialog)});
}

void FolderDialogTest::keysInTheDialog_data()
{
    // Every key but the last leaves the dialog open; the last closes it.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("accepted");
    const int tab = Qt::Key_Tab;
    const int enter = Qt::Key_Return;
    const int escape = Qt::Key_Escape;
    QTest::newRow("Enter on OK") << QList<int>{tab, enter} << true;
    // The keypad's Enter is a key of its own with a modifier. toCombined() packs both into the one
    // int the column holds.
    QTest::newRow("keypad Enter on OK") << QList<int>{tab, (Qt::Key_Enter | Qt::KeypadModifier).toCombined()} << true;
    QTest::newRow("Space on OK") << QList<int>{tab, Qt::Key_Space} << true;
    QTest::newRow("Enter on Anuluj") << QList<int>{tab, tab, enter} << false;
    QTest::newRow("Esc on the tree") << QList<int>{escape} << false;
    QTest::newRow("Esc on OK") << QList<int>{tab, escape} << false;
    // If Enter on the tree pressed OK, the dialog would close accepted at the first key. It has to
    // stay open for Esc, which closes it as cancelled.
    QTest::newRow("Enter on the tree clicks nothing") << QList<int>{enter, escape} << false;
}

void FolderDialogTest::keysInTheDialog()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, accepted);

    const QString dane = m_folder->path() + QStringLiteral("/dane");
    ProgramUnderTest program;

    // "dane" is selected before the keys are sent, so that the two ways of closing differ:
    // accepted leaves "dane" in the edit, cancelled leaves the test's folder.
    NORVANE_CHECK(verifyClosedByKeys(program.folderDialog, chooseFolderButton(program.mainWindow), keys, accepted,
                                     selectFolder(dane)));
    QCOMPARE(workingFolderEdit(program.mainWindow)->text(), accepted ? dane : m_folder->path());
}

void FolderDialogTest::keysOnTheChooseButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Enter") << (Qt::Key_Return | Qt::NoModifier).toCombined() << true;
    QTest::newRow("keypad Enter") << (Qt::Key_Enter | Qt::KeypadModifier).toCombined() << true;
    QTest::newRow("Space") << (Qt::Key_Space | Qt::NoModifier).toCombined() << true;
    // Shows the other side: a key that does not click a button leaves the dialog closed.
    QTest::newRow("a letter") << (Qt::Key_A | Qt::NoModifier).toCombined() << false;
}

// The keys that click a focused button open the dialog as a click does.
void FolderDialogTest::keysOnTheChooseButton()
{
    QFETCH(int, key);
    QFETCH(bool, opens);
    ModalAnswerer operatorAtBoxes;
    // Queued for the letter as well. Should the dialog open by mistake, it is closed and counted
    // and does not block the test.
    operatorAtBoxes.thenDialog("Anuluj");
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // QApplication::focusWidget() reports a widget of the active window, so the window has to be
    // active before the focus is set and checked.
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    chooseFolderButton(mainWindow)->setFocus();
    QCOMPARE(QApplication::focusWidget(), chooseFolderButton(mainWindow));

    const QKeyCombination press = QKeyCombination::fromCombined(key);
    pressKey(&mainWindow, press.key(), press.keyboardModifiers());

    QCOMPARE(operatorAtBoxes.seen().size(), opens ? 1 : 0);
    // The list is empty when nothing opened, so its first entry may be read only in this case.
    if (opens)
        QCOMPARE(operatorAtBoxes.seen()[0].caption, program.folderDialog.windowTitle());
    QCOMPARE(workingFolderEdit(mainWindow)->text(), m_folder->path());
}

void FolderDialogTest::settingsFileThatCannotBeWritten()
{
    // A folder where the settings file should be: start-up says it is not
    // read, and it cannot be replaced.
    removeSettings();
    // removeSettings() comes first because a folder cannot be made where init() has left a file of
    // the same name.
    QVERIFY(QDir().mkpath(settingsPath()));
    const QString chosen = m_folder->path() + QStringLiteral("/dane");
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    operatorAtBoxes.thenDialog("OK", selectFolder(chosen));
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // The first box comes up while the program is being constructed, so it is already counted
    // before the button is clicked.
    QCOMPARE(operatorAtBoxes.seen().size(), 1);

    chooseFolderButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 3);
    NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen()[2], "Quillmark Norvane",
                                 "Unable to write to " + settingsPath() + "."));
    // The failed save does not undo the choice: the window goes on with the folder that was
    // picked.
    QCOMPARE(workingFolderEdit(mainWindow)->text(), chosen);
    NORVANE_CHECK(verifyIdle(mainWindow));
}

void FolderDialogTest::folderMadeMeanwhileShows_data()
{
    QTest::addColumn<bool>("whileShown");
    QTest::newRow("while the dialog shows") << true;
    QTest::newRow("between two showings") << false;
}

// Another program (a file manager, a shell) makes a folder while the
// program runs: the tree shows it, and it can be chosen.
void FolderDialogTest::folderMadeMeanwhileShows()
{
    QFETCH(bool, whileShown);
    const QString made = m_folder->path() + QStringLiteral("/kopia 2026-12-25");
    ModalAnswerer operatorAtBoxes;
    if (!whileShown) {
        // The first showing loads the working folder's children.
        operatorAtBoxes.thenDialog("Anuluj", selectFolder(m_folder->path() + QStringLiteral("/dane")));
    }
    // Set by the step itself in one case and between the two showings in the other; from then on
    // the deadline counts.
    bool madeOnDisk = false;
    // A tree that never shows the folder is left with OK on what it shows.
    QDeadlineTimer deadline;
    operatorAtBoxes.thenDialog("OK", [&](QDialog* dialog) {
        // A default QDeadlineTimer is already expired, so without the madeOnDisk test the step
        // would press OK at its first call, before the folder was made.
        if (madeOnDisk && deadline.hasExpired())
            return true;
        auto* folders = static_cast<FolderDialog*>(dialog);
        QFileSystemModel* model = folderModel(folders);
        const QModelIndex working = model->index(m_folder->path());
        if (!working.isValid())
            return false;
        folderTree(folders)->expand(working);
        // The folders the tree shows under the working folder; asking the
        // model for the new path itself would make it look the path up.
        if (model->rowCount(working) == 0)
            return false;
        // Made only after the tree has rows under the working folder, so the new folder has to
        // arrive as a change and cannot simply be part of the first load.
        if (!madeOnDisk) {
            madeOnDisk = QDir().mkdir(made);
            deadline.setRemainingTime(5000);
        }
        for (int row = 0; row < model->rowCount(working); ++row) {
            const QModelIndex shown = model->index(row, 0, working);
            if (model->filePath(shown) == made) {
                // Selects the row the tree itself shows, as an operator would, and lets OK take
                // it.
                folderTree(folders)->setCurrentIndex(shown);
                return true;
            }
        }
        return false;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    chooseFolderButton(mainWindow)->click();
    if (!whileShown) {
        // The first showing has loaded the children by now, so the model has to notice the new
        // folder before or during the second showing.
        QVERIFY(QDir().mkdir(made));
        madeOnDisk = true;
        deadline.setRemainingTime(5000);
        chooseFolderButton(mainWindow)->click();
    }

    QTRY_COMPARE_WITH_TIMEOUT(operatorAtBoxes.stepsLeft(), 0, 5000);
    // If the tree did not show the new folder in time, OK has kept another folder and this
    // comparison fails.
    QCOMPARE(workingFolderEdit(mainWindow)->text(), made);
}

void FolderDialogTest::newFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box"); // empty: the folder is made
    QTest::newRow("a name") << QStringLiteral("dzisiaj") << QString();
    // The blanks at both ends are meant to go: the folder expected on disk is "kopia środa 25.12".
    QTest::newRow("a name with Polish letters and blanks")
        << QStringLiteral("  kopia środa 25.12  ") << QString();
    QTest::newRow("empty") << QString() << QStringLiteral("Podaj nazwę nowego folderu.");
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("Podaj nazwę nowego folderu.");
    const QString bad = QStringLiteral("\"%1\" nie może być nazwą folderu: nazwa nie może zawierać znaków / ani \\, "
                                       "znaków sterujących ani być kropką lub dwiema kropkami.");
    QTest::newRow("a slash") << QStringLiteral("a/b") << bad.arg("a/b");
    QTest::newRow("a backslash") << QStringLiteral("a\\b") << bad.arg("a\\b");
    QTest::newRow("two dots") << QStringLiteral("..") << bad.arg("..");
    QTest::newRow("a tab") << QStringLiteral("a\tb") << bad.arg("a\tb");
    // Keeps its %1 for the path of the test's folder, which is not known yet while the rows are
    // built.
    QTest::newRow("existing") << QStringLiteral("dane")
                              << QStringLiteral("W %1 jest już folder lub plik o nazwie \"dane\". Podaj inną nazwę.");
}

// "Nowy folder..." makes the folder under the selected one and selects it;
// a name that cannot be used gets a box and the prompt again, with the name
// as typed.
void FolderDialogTest::newFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, box);
    const bool made = box.isEmpty();
    // Only the "existing" row still has a %1; in the rows made from bad it has already been
    // replaced by the name.
    const QString expectedBox = box.contains(QLatin1String("%1")) ? box.arg(m_folder->path()) : box;
    const QString folder = m_folder->path() + QLatin1Char('/') + typed.trimmed();
    // Snapshot of the folder for the names that are refused: the same entries must be there
    // afterwards.
    const QStringList before = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    ModalAnswerer operatorAtBoxes;
    // At the folder dialog: select the working folder, then "Nowy folder...".
    operatorAtBoxes.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<FolderDialog*>(modal);
        if (!dialog || !selectFolder(m_folder->path())(dialog))
            return false;
        // The click waits for the next turn of the event loop. It opens the name prompt, and a
        // direct click would do so inside this step, before the step has returned and the next one
        // can take over.
        QTimer::singleShot(0, newFolderButton(dialog), &QPushButton::click);
        return true;
    });
    QString label;
    QString promptCaption;
    operatorAtBoxes.thenDialog("OK", [&](QDialog* prompt) {
        promptCaption = prompt->windowTitle();
        label = prompt->findChild<QLabel*>()->text();
        prompt->findChild<QLineEdit*>()->setText(typed);
        return true;
    });
    QString typedAgain;
    // A refused name adds two steps: the box that says why, and the prompt again, which is then
    // cancelled.
    if (!made) {
        operatorAtBoxes.thenBox(QMessageBox::Ok);
        operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* prompt) {
            typedAgain = prompt->findChild<QLineEdit*>()->text();
            return true;
        });
    }
    QString selected;
    // Back in the folder dialog after the prompt: reads what is selected now, the new folder or
    // still the old one, and closes with OK.
    operatorAtBoxes.thenDialog("OK", [&](QDialog* dialog) {
        selected = static_cast<FolderDialog*>(dialog)->selectedPath();
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    chooseFolderButton(mainWindow)->click();

    QTRY_COMPARE_WITH_TIMEOUT(operatorAtBoxes.stepsLeft(), 0, 5000);
    QCOMPARE(promptCaption, QStringLiteral("Nowy folder"));
    QCOMPARE(label, QStringLiteral("Nazwa nowego folderu w %1:").arg(m_folder->path()));
    if (made) {
        // Three modals: the folder dialog, the prompt and the folder dialog again.
        QCOMPARE(operatorAtBoxes.seen().size(), 3);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(selected, folder);
        QCOMPARE(workingFolderEdit(mainWindow)->text(), folder);
    } else {
        // Five modals: folder dialog, prompt, box, prompt again, folder dialog. The box is
        // therefore entry 2.
        QCOMPARE(operatorAtBoxes.seen().size(), 5);
        NORVANE_CHECK(verifyMessageBox(operatorAtBoxes.seen()[2], QStringLiteral("Nowy folder"), expectedBox,
                                       QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok));
        // The prompt comes back with the name trimmed, so "   " returns as an empty text.
        QCOMPARE(typedAgain, typed.trimmed());
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(selected, m_folder->path());
    }
}

// Provides main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(FolderDialogTest)
#include "tst_app_folder_dialog.moc"
