// "Poprzednie kopie" on the offscreen platform, clicked as an operator does:
// the list of generations newest first with why each was made, the selected
// one's files against the folder and what "Sprawdź" found in the list below
// it (300 files stay inside the screen and scroll), files put back one by
// one, each button with its question answered Tak or Nie, the result line,
// the session log's lines, the folder opened through QDesktopServices, and
// every step that changes the folder refused before its question while
// another process holds the folder.
#include "app/DifferencesModel.h"
#include "app/HistoryDialog.h"
#include "session/HistoryText.h"
#include "session/SessionLog.h"

#include "tests/history/HistoryFolder.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/WindowParts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>
#include <QPushButton>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

using namespace norvane;
using namespace norvane::history;
using namespace norvane::test;
using norvane::test::ModalAnswerer;

namespace {

// Given in UTC so the stamps do not depend on the machine's time zone; localTime() converts them
// for comparison with the dialog, which shows local times.
const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);

// The session log's events since the mark.
QStringList eventsSince(qsizetype mark)
{
    // The mark is a position in the decoded text, as logMark() measures it, and not a byte offset
    // in the file.
    return eventsAfter(QString::fromUtf8(fileContent(SessionLog().path())), mark);
}

// Counts characters after decoding. The size in bytes would point too far as soon as the log held
// a letter outside ASCII.
qsizetype logMark()
{
    return QString::fromUtf8(fileContent(SessionLog().path())).size();
}

// The lower list as the operator reads it: "NAME state" a row, in its order.
QStringList rowsShown(const QTreeView* files)
{
    QStringList rows;
    const QAbstractItemModel* model = files->model();
    // Takes the rows in the model's order, so comparing the result with a list checks the sorting
    // as well.
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, DifferencesModel::Name).data().toString() + QLatin1Char(' ')
                    + model->index(row, DifferencesModel::State).data().toString();
    return rows;
}

// Every name fits its column whole, with the margins the style draws it in:
// no "1A2B3C4D…" and nothing cut at the point.
bool namesWhole(const QTreeView* files)
{
    // The style's focus margin and one more pixel, on both sides. With a margin of 2 this is 2 *
    // (2 + 1) = 6, so a name 80 pixels wide needs a column of 86.
    const int margins = 2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1);
    const int width = files->header()->sectionSize(DifferencesModel::Name);
    const QAbstractItemModel* model = files->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, DifferencesModel::Name).data().toString();
        if (files->fontMetrics().horizontalAdvance(name) + margins > width) {
            qWarning("%s does not fit in %d px", qPrintable(name), width);
            return false;
        }
    }
    return true;
}

// Takes the URLs QDesktopServices would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by its name through setUrlHandler(), so it has to stay a slot that is named "open"
    // and takes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// Runs the dialog on a folder with two kept generations, a current set and one partial file, all
// built anew by init(). A test selects a generation, queues answers for the boxes it expects and
// clicks a button; then it compares the folder on disk, the lists, the result line and the log
// entries written since m_mark. Rows and stamps run in opposite directions: row 0 of the list is
// the newest generation, m_stamps[1], and row 1 is m_stamps[0].
class TestAppHistoryDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listed();
    void differences_data();
    void differences();
    void manyFiles_data();
    void manyFiles();
    void restoreFile();
    void damagedRefused();
    void restore_data();
    void restore();
    void verifyRefreshesTheCount();
    void restoreKeepsTheDialogAlive();
    void verify_data();
    void verify();
    void remove_data();
    void remove();
    void openFolder();
    void openFolderWithNothingToOpenIt();
    void removePartial();
    void refusedWhileHeld_data();
    void refusedWhileHeld();

private:
    // A dialog of its own on the folder as it is now.
    void reopen();
    // Row 0 is the newest generation, so select(1) picks the one that holds m_sets[0].
    void select(int row);
    // Clicks a file's row in the lower list, with Ctrl to add it.
    void clickFile(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Takes an index into m_stamps, oldest first, and not a row of the list.
    QString localTime(int generation) const;

    // Lives as long as the test object and holds the log of all tests, which is why each test
    // needs its own mark.
    QTemporaryDir m_data;
    std::unique_ptr<HistoryFolder> m_folder;
    // Works on the files in m_folder, so it is dropped before the folder is.
    std::unique_ptr<HistoryDialog> m_dialog;
    // The first two are the contents of the generations in m_stamps with the same index; the third
    // is what the folder holds when a test starts.
    QList<QMap<QString, QByteArray>> m_sets;
    // Names of the generations, oldest first, as their folders under .norvane/history are called.
    QStringList m_stamps;
    // The session log's length when the test began.
    qsizetype m_mark = 0;
};

void TestAppHistoryDialog::initTestCase()
{
    // The session log goes to the test's own folder, not the user's.
    QVERIFY(m_data.isValid());
    // QStandardPaths reads this variable on Linux, so it is set before any test touches the log.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("norvane"));
}

// Plays three sessions. The first finds an empty folder and keeps nothing; the second keeps
// m_sets[0] and the third m_sets[1], each before the next set replaces the files. That leaves two
// generations and m_sets[2] in the folder.
void TestAppHistoryDialog::init()
{
    m_folder = std::make_unique<HistoryFolder>();
    m_sets = {sampleSet(4, 'a'), sampleSet(2, 'k'), sampleSet(1, 'r')};
    History history(m_folder->path());
    m_stamps.clear();
    for (const auto& set : m_sets) {
        // The offset grows with the generations kept, not with the rounds: the first two rounds
        // both pass 16:29:00, as the first yields no stamp, and the third passes 16:30:00.
        const GenerationStamp kept = history.keepGeneration(kStart.addSecs(m_stamps.size() * 60)).stamp;
        // Clears the old set first. The sets differ in size, so a smaller one would otherwise
        // leave files of the larger one behind.
        for (const QString& name : m_folder->dataFiles().keys())
            QFile::remove(m_folder->filePath(name));
        m_folder->putSet(set);
        history.finishSession(kept, {}, 30);
        // Skips the first round, whose stamp is null, so that m_stamps[i] goes with m_sets[i].
        if (!kept.isNull())
            m_stamps << kept.name();
    }
    // Not one of the data files: dataFiles() is still compared with m_sets[2] alone. The tests use
    // it to see that restoring leaves it in place.
    m_folder->put("3000000C.01.partial", "half a file");
    reopen();
    // Taken last, so that entries written while the folder was built or the dialog opened do not
    // count.
    m_mark = logMark();
}

void TestAppHistoryDialog::reopen()
{
    // The new dialog is constructed before the assignment deletes the old one, so for a moment
    // both exist on the same folder.
    m_dialog = std::make_unique<HistoryDialog>(m_folder->path(), 30);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestAppHistoryDialog::cleanup()
{
    // The dialog goes before the folder it works on.
    m_dialog.reset();
    m_folder.reset();
}

void TestAppHistoryDialog::select(int row)
{
    // Making an item current also selects it, which is what the buttons react to.
    generationList(m_dialog.get())->setCurrentItem(generationList(m_dialog.get())->topLevelItem(row));
}

void TestAppHistoryDialog::clickFile(const QString& name, Qt::KeyboardModifiers modifiers)
{
    QTreeView* files = fileList(m_dialog.get());
    const QAbstractItemModel* model = files->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, DifferencesModel::Name);
        if (index.data().toString() == name) {
            // A row outside the viewport has a rectangle that cannot be clicked, so it is scrolled
            // into view first.
            files->scrollTo(index);
            QTest::mouseClick(files->viewport(), Qt::LeftButton, modifiers, files->visualRect(index).center());
            return;
        }
    }
    // QFAIL ends this helper only. The test is marked as failed, but the caller carries on with
    // its next line.
    QFAIL(qPrintable(QStringLiteral("%1 is not in the list: %2").arg(name, rowsShown(files).join(", "))));
}

QString TestAppHistoryDialog::localTime(int generation) const
{
    return GenerationStamp::fromName(m_stamps[generation]).start().toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
}

void TestAppHistoryDialog::listed()
{
    QTreeWidget* list = generationList(m_dialog.get());
    QCOMPARE(list->topLevelItemCount(), 2);
    // Newest first: the second set, then the first; the folder holds the third.
    QCOMPARE(list->topLevelItem(0)->text(0), localTime(1));
    // Column 1 is the number of files in the generation, column 3 how many of them differ from the
    // folder. The folder holds one file, so of these two one is changed and one is missing, which
    // gives 2.
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("2"));
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("2"));
    QCOMPARE(list->topLevelItem(1)->text(0), localTime(0));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("4"));
    // One changed and three missing files make 4.
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("4"));
    qint64 bytes = 0;
    for (const QByteArray& file : m_sets[0])
        bytes += file.size();
    // The command line's units, from the same function.
    QCOMPARE(bytes, 1466);
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("1.4 kB"));
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("659 B"));
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("przed odczytem"));
    // With nothing selected, the buttons that act on a generation or its files are off. "Sprawdź"
    // stays on because it then checks the folder itself.
    for (QPushButton* needsOne : {restoreButton(m_dialog.get()), removeButton(m_dialog.get()), openButton(m_dialog.get()),
                                  restoreFilesButton(m_dialog.get())})
        QVERIFY(!needsOne->isEnabled());
    QVERIFY(verifyButton(m_dialog.get())->isEnabled());
    QCOMPARE(fileList(m_dialog.get())->model()->rowCount(), 0);
    select(1);
    // The button for single files is left out here: it needs a file selected in the lower list
    // too.
    for (QPushButton* needsOne : {restoreButton(m_dialog.get()), removeButton(m_dialog.get()), openButton(m_dialog.get())})
        QVERIFY(needsOne->isEnabled());
    QTest::mouseClick(closeButton(m_dialog.get()), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
}

void TestAppHistoryDialog::differences_data()
{
    QTest::addColumn<bool>("withUnchanged");
    QTest::addColumn<QStringList>("rows");
    const QStringList differing{"10000000.01 zmieniony", "10000001.01 brakujący", "10000002.01 brakujący",
                                "2000000B.01 nowy"};
    QTest::newRow("differing files") << false << differing;
    // The file without a difference comes after all the others, although its name would sort
    // before 2000000B.01.
    QTest::newRow("and those without a difference") << true << differing + QStringList{"10000003.01 bez zmian"};
}

// The first set against the folder, which holds one file of it as it was,
// one with other bytes and one of its own; the sizes and times are those of
// each side, a name never cut.
void TestAppHistoryDialog::differences()
{
    QFETCH(bool, withUnchanged);
    QFETCH(QStringList, rows);
    // The folder held only 10000000.01 of the third set. With these two files the first set has
    // one file changed, two missing and one equal, and the folder has one that is new.
    m_folder->put("10000003.01", m_sets[0].value("10000003.01"));
    m_folder->put("2000000B.01", "new");
    // The dialog on screen was opened before the two files were written.
    reopen();
    select(1);
    if (withUnchanged)
        QTest::mouseClick(showUnchangedBox(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(showUnchangedBox(m_dialog.get())->isChecked(), withUnchanged);
    QTreeView* files = fileList(m_dialog.get());
    QCOMPARE(rowsShown(files), rows);
    // The same counts are expected with the box ticked and not: files without a difference are
    // listed but not counted.
    QCOMPARE(filesCaption(m_dialog.get())->text(),
             QStringLiteral("Kopia z %1 wobec obecnych plików: zmienione 1, brakujące 2, nowe 1.").arg(localTime(0)));

    const QString generation = m_folder->filePath(".norvane/history/" + m_stamps[0]);
    const auto timeOf = [](const QString& path) { return localTimeText(QFileInfo(path).lastModified()); };
    const QAbstractItemModel* model = files->model();
    // Works out each cell from the disk and the sample set. A side that does not have the file has
    // to show empty cells for size and time, not zeros.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, DifferencesModel::Name).data().toString();
        const bool inGeneration = m_sets[0].contains(name);
        const bool inFolder = QFileInfo::exists(m_folder->filePath(name));
        const auto cell = [&](int column) { return model->index(row, column).data().toString(); };
        QCOMPARE(cell(DifferencesModel::GenerationSize),
                 inGeneration ? QStringLiteral("%1 B").arg(m_sets[0].value(name).size()) : QString());
        QCOMPARE(cell(DifferencesModel::GenerationTime), inGeneration ? timeOf(generation + "/" + name) : QString());
        QCOMPARE(cell(DifferencesModel::FolderSize),
                 inFolder ? QStringLiteral("%1 B").arg(QFileInfo(m_folder->filePath(name)).size()) : QString());
        QCOMPARE(cell(DifferencesModel::FolderTime), inFolder ? timeOf(m_folder->filePath(name)) : QString());
    }
    QVERIFY(namesWhole(files));

    // A file the generation does not hold cannot come back from it.
    clickFile("2000000B.01");
    QVERIFY(!restoreFilesButton(m_dialog.get())->isEnabled());
    clickFile("10000001.01", Qt::ControlModifier);
    // With both rows selected one file can come back and the other cannot; one that can is enough
    // to enable the button.
    QVERIFY(restoreFilesButton(m_dialog.get())->isEnabled());
}

void TestAppHistoryDialog::manyFiles_data()
{
    // False compares the generation with the folder, true has "Sprawdź" compare it with its own
    // record. Both end in 300 missing files.
    QTest::addColumn<bool>("check");
    QTest::newRow("differences from the folder") << false;
    QTest::newRow("Sprawdź") << true;
}

// 300 missing files: the list scrolls and the dialog stays on the screen,
// with no box that could outgrow it.
void TestAppHistoryDialog::manyFiles()
{
    QFETCH(bool, check);
    HistoryFolder folder;
    QMap<QString, QByteArray> set;
    // The names count up in hexadecimal from 1A2B3C00.01 to 1A2B3D2B.01 (299 is 0x12B). The fill
    // byte starts over after 256 files, so some contents repeat but no name does.
    for (int i = 0; i < 300; ++i)
        set.insert(QStringLiteral("%1.01").arg(0x1A2B3C00 + i, 8, 16, QLatin1Char('0')).toUpper(), QByteArray(100, char(i)));
    folder.putSet(set);
    History history(folder.path());
    const GenerationStamp kept = history.keepGeneration(kStart).stamp;
    QVERIFY(!kept.isNull());
    // Written after the generation was kept, so the folder no longer equals it when the session is
    // finished.
    folder.put("1A2B3C00.01", "other bytes");
    history.finishSession(kept, {}, 30);
    // Deletes the files on one side only: inside the generation for the check, in the folder
    // otherwise. The dialog is constructed afterwards and starts from that state.
    for (const QString& name : set.keys())
        QVERIFY(QFile::remove(check ? folder.filePath(".norvane/history/" + kept.name() + "/" + name)
                                    : folder.filePath(name)));
    HistoryDialog dialog(folder.path(), 30);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ModalAnswerer answerer;
    generationList(&dialog)->setCurrentItem(generationList(&dialog)->topLevelItem(0));
    if (check)
        QTest::mouseClick(verifyButton(&dialog), Qt::LeftButton);
    // The result must not come in a box, whose text would grow with the 300 names.
    QCOMPARE(answerer.seen().size(), 0);

    QTreeView* files = fileList(&dialog);
    const QStringList rows = rowsShown(files);
    QCOMPARE(rows.size(), 300);
    for (const QString& row : rows)
        QVERIFY2(row.endsWith(QStringLiteral(" brakujący")), qPrintable(row));
    const QRect available = dialog.screen()->availableGeometry();
    QVERIFY2(dialog.frameGeometry().height() <= available.height() && dialog.frameGeometry().width() <= available.width(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(dialog.frameGeometry().width())
                            .arg(dialog.frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    QVERIFY(closeButton(&dialog)->isVisible());
    // The scroll bar gets its range when the view lays out its rows, which may be a little after
    // they were added, so the check is repeated.
    QTRY_VERIFY(files->verticalScrollBar()->maximum() > 0);
    const QModelIndex last = files->model()->index(299, DifferencesModel::Name);
    // The last row is out of view before scrolling and fully inside after it, which shows that the
    // rows are really reached by scrolling.
    QVERIFY(!files->viewport()->rect().intersects(files->visualRect(last)));
    files->scrollToBottom();
    QVERIFY(files->viewport()->rect().contains(files->visualRect(last)));
    QVERIFY(namesWhole(files));
}

// Przywróć plik, after asking, puts back the chosen files byte for byte and
// keeps the set before as a generation: restoring that one undoes it.
void TestAppHistoryDialog::restoreFile()
{
    select(1);
    clickFile("10000002.01");
    // Clicked in the order 02, 00; the question below is expected to name the files sorted, 00
    // first.
    clickFile("10000000.01", Qt::ControlModifier);
    ModalAnswerer answerer;
    answerer.thenBox(QMessageBox::Yes);
    QTest::mouseClick(restoreFilesButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 1);
    norvane::test::verifyMessageBox(answerer.seen()[0], "Poprzednie kopie",
                                    QStringLiteral("Przywrócić z kopii z %1 pliki (2): 10000000.01, 10000002.01?\n"
                                                   "Obecne pliki zostaną zachowane jako nowa kopia.")
                                        .arg(localTime(0)),
                                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The third set with two files from the first: 10000000.01 is overwritten, 10000002.01 was
    // missing and is added.
    QMap<QString, QByteArray> expected = m_sets[2];
    expected.insert("10000000.01", m_sets[0].value("10000000.01"));
    expected.insert("10000002.01", m_sets[0].value("10000002.01"));
    QCOMPARE(m_folder->dataFiles(), expected);
    QCOMPARE(generationList(m_dialog.get())->topLevelItemCount(), 3);
    // The first column carries the generation's stamp name as user data, which is also the name of
    // its folder on disk.
    const QString kept = generationList(m_dialog.get())->topLevelItem(0)->data(0, Qt::UserRole).toString();
    // The new generation has to hold the bytes from before the restore, or it could not be undone.
    QCOMPARE(folderContents(m_folder->filePath(".norvane/history/" + kept)).value("10000000.01"),
             m_sets[2].value("10000000.01"));
    QVERIFY2(resultLine(m_dialog.get())->text().startsWith(
                 QStringLiteral("Przywrócono pliki z kopii z %1: zastąpione 2, bez zmian 0.").arg(localTime(0))),
             qPrintable(resultLine(m_dialog.get())->text()));
    // "replaced" counts both files, the one overwritten and the one that was missing.
    QCOMPARE(eventsSince(m_mark),
             QStringList{QStringLiteral("restore stamp=%1 replaced=2 removed=0 unchanged=0 kept=%2").arg(m_stamps[0], kept)});

    // Row 0 is now the generation the restore has just kept. Restoring it whole also takes away
    // 10000002.01, which was not there before.
    select(0);
    answerer.thenBox(QMessageBox::Yes);
    QTest::mouseClick(restoreButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(m_folder->dataFiles(), m_sets[2]);
}

// A generation whose files no longer match its SHA256SUMS is refused whole,
// its damaged files named in the list; an intact one still comes back.
void TestAppHistoryDialog::damagedRefused()
{
    // Damages the copy inside the generation and leaves the folder alone.
    overwriteByte(m_folder->filePath(".norvane/history/" + m_stamps[0] + "/10000001.01"), 2, '#');
    select(1);
    ModalAnswerer answerer;
    // Two boxes: the question is still asked, and the refusal follows the Yes.
    answerer.thenBox(QMessageBox::Yes);
    answerer.thenBox(QMessageBox::Ok);
    QTest::mouseClick(restoreButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen()[1].icon, QMessageBox::Critical);
    QVERIFY2(answerer.seen()[1].text.contains("10000001.01"), qPrintable(answerer.seen()[1].text));
    // Not even the undamaged files of the generation were put back.
    QCOMPARE(m_folder->dataFiles(), m_sets[2]);
    QVERIFY2(rowsShown(fileList(m_dialog.get())).contains("10000001.01 uszkodzony"),
             qPrintable(rowsShown(fileList(m_dialog.get())).join(", ")));

    clickFile("10000001.01");
    QVERIFY(!restoreFilesButton(m_dialog.get())->isEnabled());
    clickFile("10000002.01");
    answerer.thenBox(QMessageBox::Yes);
    QTest::mouseClick(restoreFilesButton(m_dialog.get()), Qt::LeftButton);
    // Only the file that was asked for comes from the damaged generation; 10000000.01 keeps the
    // third set's bytes.
    QMap<QString, QByteArray> expected = m_sets[2];
    expected.insert("10000002.01", m_sets[0].value("10000002.01"));
    QCOMPARE(m_folder->dataFiles(), expected);
}

void TestAppHistoryDialog::restore_data()
{
    // Also used by remove_data(), so both tests go through the same two answers.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Tak") << QMessageBox::Yes;
    QTest::newRow("Nie") << QMessageBox::No;
}

void TestAppHistoryDialog::restore()
{
    QFETCH(QMessageBox::StandardButton, answer);
    select(1);
    ModalAnswerer answerer;
    answerer.thenBox(answer);
    QTest::mouseClick(restoreButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(answerer.stepsLeft(), 0);
    QCOMPARE(answerer.seen().size(), 1);
    norvane::test::verifyMessageBox(answerer.seen()[0], "Poprzednie kopie",
                                    QStringLiteral("Przywrócić pliki z danymi z kopii z %1?\n"
                                                   "Obecne pliki zostaną zachowane jako nowa kopia.")
                                        .arg(localTime(0)),
                                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const bool restored = answer == QMessageBox::Yes;
    // With Yes the folder ends up as exactly the first set, with No it stays exactly the third.
    QCOMPARE(m_folder->dataFiles(), restored ? m_sets[0] : m_sets[2]);
    QCOMPARE(fileContent(m_folder->filePath("3000000C.01.partial")), QByteArray("half a file"));
    // The restore kept the third set as a generation of its own.
    QCOMPARE(generationList(m_dialog.get())->topLevelItemCount(), restored ? 3 : 2);
    // After "Nie" the log has no new entry and there is no new generation for the lines below to
    // read.
    if (!restored) {
        QCOMPARE(eventsSince(m_mark), QStringList());
        return;
    }
    const QString kept = generationList(m_dialog.get())->topLevelItem(0)->data(0, Qt::UserRole).toString();
    // Four replaced although only 10000000.01 was in the folder: missing files count as replaced.
    // None are removed, as the folder held nothing outside the restored set.
    QCOMPARE(resultLine(m_dialog.get())->text(),
             QStringLiteral("Przywrócono kopię z %1: zastąpione 4, usunięte 0, bez zmian 0. Poprzednie pliki z danymi "
                            "zachowano jako kopię z %2.")
                 .arg(localTime(0), generationTimeText(GenerationStamp::fromName(kept))));
    QCOMPARE(eventsSince(m_mark),
             QStringList{QStringLiteral("restore stamp=%1 replaced=4 removed=0 unchanged=0 kept=%2").arg(m_stamps[0], kept)});
}

// A check reads the folder as it is now: the count of files that differ
// follows it.
void TestAppHistoryDialog::verifyRefreshesTheCount()
{
    // Row 0 is the second set, two files, both different from the folder at first.
    select(0);
    QCOMPARE(generationList(m_dialog.get())->topLevelItem(0)->text(3), QStringLiteral("2"));
    // Written while the dialog is open and with the generation's own bytes, so after the check
    // only 10000000.01 differs and the count goes from 2 to 1.
    m_folder->put("10000001.01", m_sets[1].value("10000001.01"));
    ModalAnswerer answerer;
    QTest::mouseClick(verifyButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(generationList(m_dialog.get())->topLevelItem(0)->text(3), QStringLiteral("1"));
    // The selection survives the renewed count.
    QVERIFY(generationList(m_dialog.get())->topLevelItem(0)->isSelected());
}

void TestAppHistoryDialog::restoreKeepsTheDialogAlive()
{
    // A set large enough that its restore spans several turns of the event loop.
    HistoryFolder large;
    // 2000 files of 2000 bytes, about 4 MB, named 40000000.01 to 400007CF.01.
    constexpr int Files = 2000;
    QMap<QString, QByteArray> before;
    for (int i = 0; i < Files; ++i)
        before.insert(QStringLiteral("%1.01").arg(0x40000000 + i, 8, 16, QLatin1Char('0')).toUpper(), QByteArray(2000, char(i)));
    large.putSet(before);
    History history(large.path());
    const GenerationStamp kept = history.keepGeneration(kStart).stamp;
    // Changes each file, so the restore has to write them all and cannot pass over any as
    // unchanged.
    for (const QString& name : before.keys())
        large.put(name, "other bytes");
    history.finishSession(kept, {}, 30);
    HistoryDialog dialog(large.path(), 30);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    generationList(&dialog)->setCurrentItem(generationList(&dialog)->topLevelItem(0));

    // What the dialog shows while the restore runs, looked at between its steps.
    int looks = 0;
    // The three flags start as true and are combined with each look, so a single bad moment stays
    // visible at the end.
    bool barShown = true;
    bool locked = true;
    bool stayedOpen = true;
    QTimer look;
    connect(&look, &QTimer::timeout, &dialog, [&] {
        ++looks;
        barShown = barShown && progressBar(&dialog)->isVisible();
        locked = locked && !closeButton(&dialog)->isEnabled() && !verifyButton(&dialog)->isEnabled()
                 && !restoreButton(&dialog)->isEnabled() && !generationList(&dialog)->isEnabled();
        // Tries to close the dialog at each look, as Esc would; it has to stay on screen while
        // files are being moved.
        dialog.reject();
        stayedOpen = stayedOpen && dialog.isVisible();
    });
    ModalAnswerer answerer;
    // The timer starts with the answer to the question and not earlier, because its reject() would
    // close the dialog while it is still idle.
    answerer.thenBox(QMessageBox::Yes, [&] { look.start(0); });
    QTest::mouseClick(restoreButton(&dialog), Qt::LeftButton);
    // The click returns when the restore is over. The timer is stopped at once, as its next tick
    // would close the dialog, which may be closed again by then.
    look.stop();
    // Without a single look the flags would still be true and the checks below would prove
    // nothing.
    QVERIFY2(looks > 0, "the restore held the event loop to its end");
    QVERIFY(barShown);
    QVERIFY(locked);
    QVERIFY(stayedOpen);
    QCOMPARE(large.dataFiles(), before);
    QVERIFY(!progressBar(&dialog)->isVisible());
    QVERIFY(closeButton(&dialog)->isEnabled());
    QVERIFY(generationList(&dialog)->isEnabled());
    // The generation restored and the one the restore kept.
    QCOMPARE(generationList(&dialog)->topLevelItemCount(), 2);
}

void TestAppHistoryDialog::verify_data()
{
    // Row in the list of generations; -1 selects none, so that the folder itself is checked.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("event");
    const QString partial = "3000000C.01.partial niekompletny (.partial)";
    // The partial file is listed and counted even when the result is a match, but it does not turn
    // the result into a difference.
    QTest::newRow("folder") << -1 << false
                            << "Folder roboczy: wszystkie pliki z danymi są zgodne. Niekompletne pliki (.partial): 1."
                            << QStringList{partial} << "verify target=folder result=match changed=0 missing=0 added=0";
    QTest::newRow("folder, a changed byte")
        << -1 << true
        << "Folder roboczy: różnice – zmienione 1, brakujące 0, nowe 0. Niekompletne pliki (.partial): 1."
        << QStringList{"10000000.01 zmieniony", partial}
        << "verify target=folder result=differences changed=1 missing=0 added=0";
    // The texts have %1 for the time and %2 for the stamp; the partial file belongs to the folder
    // and is not mentioned for a generation.
    QTest::newRow("generation") << 1 << false << "Kopia z %1: wszystkie pliki z danymi są zgodne." << QStringList()
                                << "verify target=%2 result=match changed=0 missing=0 added=0";
    QTest::newRow("generation, a changed byte")
        << 1 << true << "Kopia z %1: różnice – zmienione 1, brakujące 0, nowe 0." << QStringList{"10000000.01 zmieniony"}
        << "verify target=%2 result=differences changed=1 missing=0 added=0";
}

// The result is in the list and one line below it, never in a box.
void TestAppHistoryDialog::verify()
{
    QFETCH(int, row);
    QFETCH(bool, damaged);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QString, event);
    // Changes one byte in the folder's only data file or in the same-named file of the first
    // generation, depending on what is checked.
    if (damaged)
        overwriteByte(row < 0 ? m_folder->filePath(sampleSet(1, 'r').firstKey())
                         : m_folder->filePath(".norvane/history/" + m_stamps[0] + "/10000000.01"), 2, '#');
    if (row >= 0) {
        select(row);
        text = text.arg(localTime(0));
        // arg() fills the lowest numbered marker it finds, so a single call replaces the %2 that
        // stands alone in the event.
        event = event.arg(m_stamps[0]);
    }
    ModalAnswerer answerer;
    QTest::mouseClick(verifyButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(resultLine(m_dialog.get())->text(), text);
    QCOMPARE(rowsShown(fileList(m_dialog.get())), rows);
    QCOMPARE(eventsSince(m_mark), QStringList{event});
    // The restore of single files is for a generation's differences only.
    if (!rows.isEmpty()) {
        // The name is the part of the row before the first blank: "10000000.01 zmieniony" gives
        // "10000000.01".
        clickFile(rows.first().section(QLatin1Char(' '), 0, 0));
        QVERIFY(!restoreFilesButton(m_dialog.get())->isEnabled());
    }
}

void TestAppHistoryDialog::remove_data()
{
    restore_data();
}

void TestAppHistoryDialog::remove()
{
    QFETCH(QMessageBox::StandardButton, answer);
    // The newest generation, m_stamps[1]. The first one has to remain in the list.
    select(0);
    ModalAnswerer answerer;
    answerer.thenBox(answer);
    QTest::mouseClick(removeButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("Usunąć kopię z %1?").arg(localTime(1)));
    const bool removed = answer == QMessageBox::Yes;
    QCOMPARE(QFileInfo::exists(m_folder->filePath(".norvane/history/" + m_stamps[1])), !removed);
    QCOMPARE(generationList(m_dialog.get())->topLevelItemCount(), removed ? 1 : 2);
    QCOMPARE(m_folder->dataFiles(), m_sets[2]);
    // "Nie" leaves no trace in the log; "Tak" leaves one entry that names the user as the cause.
    QCOMPARE(eventsSince(m_mark),
             removed ? QStringList{QStringLiteral("generation-removed stamp=%1 by=user").arg(m_stamps[1])} : QStringList());
}

void TestAppHistoryDialog::openFolder()
{
    UrlCatcher catcher;
    // Diverts file URLs for the whole process, so no file manager is started.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    select(1);
    QTest::mouseClick(openButton(m_dialog.get()), Qt::LeftButton);
    // Unset before the comparison, because a failing QCOMPARE leaves the function, and a handler
    // still set would point to a destroyed catcher and reach into the next test.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(m_folder->filePath(".norvane/history/" + m_stamps[0]))});
}

// A desktop with nothing to open folders with (the offscreen platform has
// none): a box says so, as the file menu's "Otwórz folder roboczy" does.
void TestAppHistoryDialog::openFolderWithNothingToOpenIt()
{
    ModalAnswerer answerer;
    answerer.thenBox(QMessageBox::Ok);
    select(1);
    QTest::mouseClick(openButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 1);
    const QString text = QStringLiteral("Nie można otworzyć folderu kopii %1")
                             .arg(QDir::toNativeSeparators(m_folder->filePath(".norvane/history/" + m_stamps[0])));
    // The box has the text with a full stop, the result line has it without.
    verifyErrorBox(answerer.seen().constFirst(), QStringLiteral("Quillmark Norvane"), text + u'.');
    // A failed check inside verifyErrorBox() returns only from that function, so the test has to
    // stop itself here.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(resultLine(m_dialog.get())->text(), text);
}

void TestAppHistoryDialog::removePartial()
{
    ModalAnswerer answerer;
    // One answer for each of the two clicks: the first is refused and the file must still be
    // there, the second removes it.
    answerer.thenBox(QMessageBox::No);
    answerer.thenBox(QMessageBox::Yes);
    QTest::mouseClick(removePartialButton(m_dialog.get()), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(m_folder->filePath("3000000C.01.partial")));
    QTest::mouseClick(removePartialButton(m_dialog.get()), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen()[1].text, QStringLiteral("Usunąć niekompletne pliki (1)?\n3000000C.01.partial"));
    QVERIFY(!QFileInfo::exists(m_folder->filePath("3000000C.01.partial")));
    QCOMPARE(m_folder->dataFiles(), m_sets[2]);
    QCOMPARE(resultLine(m_dialog.get())->text(), QStringLiteral("Usunięto niekompletne pliki: 3000000C.01.partial."));
    // One entry for two clicks: the refused one is not logged.
    QCOMPARE(eventsSince(m_mark), QStringList{"partial-removed names=3000000C.01.partial"});
}

void TestAppHistoryDialog::refusedWhileHeld_data()
{
    // Holds the button's text, since the dialog with the real buttons does not exist yet when the
    // rows are built.
    QTest::addColumn<QString>("button");
    QTest::newRow("Przywróć") << "Przywróć";
    QTest::newRow("Przywróć plik") << "Przywróć plik";
    QTest::newRow("Usuń") << "Usuń";
    QTest::newRow("Usuń niekompletne pliki") << "Usuń niekompletne pliki";
}

// While another process holds the folder, each step that would change it
// says who holds it at once, without asking first, and changes nothing.
void TestAppHistoryDialog::refusedWhileHeld()
{
    QFETCH(QString, button);
    // A real second process takes the lock, and it has to stay alive until the checks are done.
    auto holder = startHelper({"lock", m_folder->path()}, "locked");
    QVERIFY(holder);
    select(1);
    // This button needs a file selected as well as a generation.
    if (button == "Przywróć plik")
        clickFile("10000002.01");
    const QMap<QString, QPushButton*> buttons{{"Przywróć", restoreButton(m_dialog.get())},
                                             {"Przywróć plik", restoreFilesButton(m_dialog.get())},
                                             {"Usuń", removeButton(m_dialog.get())},
                                             {"Usuń niekompletne pliki", removePartialButton(m_dialog.get())}};
    // The buttons are not greyed out while the folder is held; the refusal comes with the click.
    QVERIFY(buttons[button]->isEnabled());
    ModalAnswerer answerer;
    // A single answer, OK, is queued. One critical box seen in all means that no question came
    // before it.
    answerer.thenBox(QMessageBox::Ok);
    QTest::mouseClick(buttons[button], Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
    // The message has to name the program that holds the folder and its process number.
    QVERIFY2(answerer.seen()[0].text.contains(QStringLiteral("history_helper (proces %1").arg(holder->processId())),
             qPrintable(answerer.seen()[0].text));
    QCOMPARE(m_folder->dataFiles(), m_sets[2]);
    QVERIFY(QFileInfo::exists(m_folder->filePath("3000000C.01.partial")));
    // entryList() sorts by name, and that order equals the order in time in which m_stamps was
    // filled.
    QCOMPARE(QDir(m_folder->filePath(".norvane/history")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), m_stamps);
    QCOMPARE(eventsSince(m_mark), QStringList());
    // End of input tells the helper to finish, which releases the folder before cleanup() removes
    // it.
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
}

// Creates the QApplication and runs the slots. The moc file below covers both Q_OBJECT classes of
// this .cpp, UrlCatcher and the test.
QTEST_MAIN(TestAppHistoryDialog)
#include "tst_app_history_dialog.moc"
