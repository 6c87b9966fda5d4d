/*
 * Shows the stored copies of a working folder in an upper list and, below it, the files of the
 * selected copy, with buttons that act on either. Both refresh and a new selection lead to
 * showDifferences, which refills the lower list and ends in updateButtons. Commands that change
 * the folder take the lock, ask, act through m_history, write to the log and report on the result
 * line. A restore goes through runRestore, which waits in a nested event loop while m_busy keeps
 * the other commands off. The lower list has two uses, differences or the findings of a check, and
 * m_showingDifferences tells which one it holds.
 */
#include "app/HistoryDialog.h"

#include "app/DialogButton.h"
#include "app/DifferencesModel.h"
#include "app/FormFont.h"
#include "app/MessageBoxes.h"
#include "platform/FileSystem.h"
#include "platform/HistoryError.h"
#include "session/HistoryEvents.h"
#include "session/HistoryText.h"
#include "session/history/HistoryLock.h"
#include "session/history/RestoreJob.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace norvane {

namespace {

using namespace history;

// The stamp's name is the key of a row; the visible text of column 0 is just its formatted time
// and is not used to look a generation up.
constexpr int StampRole = Qt::UserRole;
// Kept with the row so that showDifferences can tell an incomplete generation without asking
// m_history.
constexpr int CompleteRole = Qt::UserRole + 1;
// The result line shows at most this many lines; a longer text is in its
// tool tip.
constexpr int ResultLines = 4;
// An error box longer than this would outgrow a small screen: its text is
// cut at a name and the rest is in the result line's tool tip.
constexpr int BoxCharacters = 600;

// A file as a check found it, with its size and time where it is.
DifferenceRow checkedRow(const QString& name, DifferenceState state, const QString& folder, bool inGeneration)
{
    // If the name is not a plain file in the folder, as with a missing one, the size and time keep
    // their initial values and the row carries just name and state.
    DifferenceRow row;
    row.file.name = name;
    row.state = state;
    FileStat stat;
    if (entryKind(QDir(folder).filePath(name), &stat) == EntryKind::File) {
        // mtimeNs is in nanoseconds and Qt takes milliseconds: 1500000000 becomes 1500, and
        // anything below a millisecond is dropped.
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(stat.mtimeNs / 1000000, Qt::UTC);
        (inGeneration ? row.file.generationSize : row.file.folderSize) = stat.size;
        (inGeneration ? row.file.generationTime : row.file.folderTime) = time;
    }
    return row;
}

// Turns a report into rows, group by group: changed, missing, new, then partial. A name that
// stands in two groups gets two rows.
QList<DifferenceRow> checkedRows(const VerifyReport& report, const QString& folder, bool inGeneration)
{
    QList<DifferenceRow> rows;
    // Pointers into the report avoid copying the lists; they stay valid because report outlives
    // the loop.
    const std::pair<const QStringList*, DifferenceState> groups[] = {{&report.changed, DifferenceState::Changed},
                                                                     {&report.missing, DifferenceState::Missing},
                                                                     {&report.added, DifferenceState::New}};
    for (const auto& [names, state] : groups) {
        for (const QString& name : *names)
            rows << checkedRow(name, state, folder, inGeneration);
    }
    // The .partial files lie in the working folder, whatever was checked.
    for (const QString& name : report.partial)
        rows << checkedRow(name, DifferenceState::Partial, folder, false);
    return rows;
}

// Shortens text for an error box, preferably at the last ", " that starts at or before character
// 600. With separators at 590 and 615 the first 590 characters stay, followed by the ellipsis.
QString boxText(const QString& text)
{
    if (text.size() <= BoxCharacters)
        return text;
    // The result is -1 when there is no separator in that range. Zero is refused as well, as it
    // would leave nothing but the ellipsis; both cases cut at exactly 600 characters.
    const qsizetype cut = text.lastIndexOf(QStringLiteral(", "), BoxCharacters);
    return text.left(cut > 0 ? cut : BoxCharacters) + QStringLiteral(" …");
}

} // namespace

// Creates the widgets, lays them out, connects them and fills the lists last. The order matters:
// the connections and refresh use pointers that are set further up.
HistoryDialog::HistoryDialog(const QString& workingFolder, int keep, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_history(workingFolder)
    , m_keep(keep)
{
    setWindowTitle(QStringLiteral("Poprzednie kopie"));
    setFont(formFont());

    m_list = new QTreeWidget(this);

    m_list->setObjectName(QStringLiteral("generationList"));
    m_list->setRootIsDecorated(false);
    // selectedStamp and selectedTime read just the first selected item, so the list must not allow
    // more than one.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Data i godzina"), QStringLiteral("Pliki"), QStringLiteral("Rozmiar"),
                             QStringLiteral("Różne od obecnych"), QStringLiteral("Powód")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);

    m_filesCaption = new QLabel(this);

    m_filesCaption->setObjectName(QStringLiteral("filesCaption"));
    m_differences = new DifferencesModel(this);
    m_differences->setObjectName(QStringLiteral("differencesModel"));
    m_files = new QTreeView(this);
    m_files->setObjectName(QStringLiteral("fileList"));
    m_files->setModel(m_differences);
    m_files->setRootIsDecorated(false);
    m_files->setUniformRowHeights(true);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // selectedRows() returns rows whose columns are all selected, so a click has to select the
    // whole row for selectedHeldFiles to find it.
    m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_files->setSortingEnabled(true);
    // Set after sorting is switched on: the header's signal is connected by then, and the model
    // gets sorted by state as well as marked so.
    m_files->header()->setSortIndicator(DifferencesModel::State, Qt::AscendingOrder);
    // A file's name is never cut: its column is as wide as the longest, and
    // the list scrolls sideways where the dialog is narrower.
    m_files->setTextElideMode(Qt::ElideNone);
    m_files->setWordWrap(false);
    m_files->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_files->header()->setStretchLastSection(true);
    m_showUnchanged = new QCheckBox(QStringLiteral("Pokaż pliki bez zmian"), this);
    m_showUnchanged->setObjectName(QStringLiteral("showUnchangedBox"));
    m_restoreFiles = new DialogButton(QStringLiteral("Przywróć plik"), this);
    m_restoreFiles->setObjectName(QStringLiteral("restoreFilesButton"));

    m_result = new QLabel(this);

    m_result->setObjectName(QStringLiteral("resultLine"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A long text must not push the lists out of shape, so the label stops growing here.
    m_result->setMaximumHeight(ResultLines * m_result->fontMetrics().lineSpacing());
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(false);
    m_progress->hide();

    m_restore = new DialogButton(QStringLiteral("Przywróć"), this);

    m_restore->setObjectName(QStringLiteral("restoreButton"));
    m_verify = new DialogButton(QStringLiteral("Sprawdź"), this);
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    m_remove = new DialogButton(QStringLiteral("Usuń"), this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_open = new DialogButton(QStringLiteral("Otwórz folder"), this);
    m_open->setObjectName(QStringLiteral("openButton"));
    m_removePartial = new DialogButton(QStringLiteral("Usuń niekompletne pliki"), this);
    m_removePartial->setObjectName(QStringLiteral("removePartialButton"));
    m_close = new DialogButton(QStringLiteral("Zamknij"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));

    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(m_showUnchanged);
    fileButtons->addStretch();
    fileButtons->addWidget(m_restoreFiles);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_restore, m_verify, m_remove, m_open, m_removePartial})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Folder roboczy: %1").arg(QDir::toNativeSeparators(workingFolder)), this));
    // The two lists take the spare height in the ratio 2 to 3, the file list getting the larger
    // share.
    layout->addWidget(m_list, 2);
    layout->addWidget(m_filesCaption);
    layout->addWidget(m_files, 3);
    layout->addLayout(fileButtons);
    layout->addWidget(m_result);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    // Room for both lists, never more than the screen has.
    const QRect available = screen()->availableGeometry();
    // An available area of 800 by 600 gives 760 by 520: the width just fits, while the height is
    // held 80 pixels below the screen's.
    resize(qMin(760, available.width() - 40), qMin(560, available.height() - 80));

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &HistoryDialog::showDifferences);
    // The view has a selection model for m_differences only once setModel has run, and a later
    // setModel would bring a new one that this connection does not follow.
    connect(m_files->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoryDialog::updateButtons);
    connect(m_showUnchanged, &QCheckBox::toggled, this, &HistoryDialog::showDifferences);
    connect(m_restore, &QPushButton::clicked, this, &HistoryDialog::restoreSelected);
    connect(m_restoreFiles, &QPushButton::clicked, this, &HistoryDialog::restoreSelectedFiles);
    connect(m_verify, &QPushButton::clicked, this, &HistoryDialog::verify);
    connect(m_remove, &QPushButton::clicked, this, &HistoryDialog::removeSelected);
    connect(m_open, &QPushButton::clicked, this, &HistoryDialog::openSelected);
    connect(m_removePartial, &QPushButton::clicked, this, &HistoryDialog::removePartial);
    // reject is virtual, so this pointer still reaches the override in HistoryDialog and its test
    // of m_busy.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Needs the widgets above, since it runs on through showDifferences and updateButtons.
    refresh();
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::refresh()
{
    // Must be read before the list is cleared, which drops the selection with the items.
    const QString selected = selectedStamp();
    {
        // Clearing the list and selecting an item would each run showDifferences on a half-built
        // list. The block ends with this scope, and the single call below does the work once.
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        try {
            // Both reads come before the first row is added: if either throws, the list stays
            // empty and the lower part falls back to its prompt to choose a copy.
            const QList<Generation> generations = m_history.generations();
            const HashList current = m_history.currentSums();
            // Walked backwards, so the last entry of generations() stands at the top.
            for (auto it = generations.crbegin(); it != generations.crend(); ++it) {
                auto* item = new QTreeWidgetItem(m_list);
                item->setText(0, generationTimeText(it->stamp));
                item->setData(0, StampRole, it->stamp.name());
                item->setData(0, CompleteRole, it->complete);
                item->setText(1, QString::number(it->fileCount));
                item->setText(2, history::sizeText(it->totalBytes));
                item->setText(3, it->complete ? QString::number(differingFiles(it->sums, current))
                                              : QStringLiteral("niekompletna"));
                item->setText(4, it->reasonText());
                // Columns 1 to 3 hold numbers or take their place; the time and the reason keep
                // the default alignment.
                for (int column = 1; column < 4; ++column)
                    item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
                // A generation that has gone in the meantime matches no row, and then nothing is
                // selected.
                if (it->stamp.name() == selected)
                    item->setSelected(true);
            }
        } catch (const HistoryError& failure) {
            showResult(failure.text());
        }
    }
    // Called by hand because the signals were blocked, and also after a failure, so that the lower
    // list does not keep rows of a selection that is gone.
    showDifferences();
}

// An empty result means that nothing is selected. Most commands then do nothing, but verify takes
// it to mean the working folder.
QString HistoryDialog::selectedStamp() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, StampRole).toString();
}

// Reads the row's visible text. Code that needs the time after a refresh takes it beforehand,
// since the row may no longer exist or be selected then.
QString HistoryDialog::selectedTime() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

QStringList HistoryDialog::selectedHeldFiles() const
{
    QStringList names;
    // The rows of a check also carry sizes, so without this test its findings could be offered for
    // restoring.
    if (!m_showingDifferences)
        return names;
    for (const QModelIndex& index : m_files->selectionModel()->selectedRows()) {
        const DifferenceRow& row = m_differences->row(index.row());
        // A negative generationSize marks a file that the generation does not hold. Damaged rows
        // come from a failed restore in runRestore and are left out so that the intact files can
        // be restored without them.
        if (row.file.generationSize >= 0 && row.state != DifferenceState::Damaged)
            names << row.file.name;
    }
    // The selection's order depends on how the rows were picked; sorting makes the question and
    // the job independent of that.
    names.sort();
    return names;
}

// Three cases fill the lower part: nothing selected and an incomplete generation give just a
// caption, a complete one gives rows and counts. The rows are handed to the model at the end in
// each case, so old ones disappear even after a failure.
void HistoryDialog::showDifferences()
{
    const QString stamp = selectedStamp();
    QList<DifferenceRow> rows;
    // Cleared first and set again only after differences() has succeeded, so an early way out or
    // an exception cannot leave the rows marked as restorable.
    m_showingDifferences = false;
    if (stamp.isEmpty()) {
        m_filesCaption->setText(QStringLiteral("Wybierz kopię, aby zobaczyć, czym różni się od obecnych plików."));
    } else if (!m_list->selectedItems().first()->data(0, CompleteRole).toBool()) {
        m_filesCaption->setText(QStringLiteral("Kopia z %1 jest niekompletna: nie ma jej listy sum SHA256SUMS.")
                                    .arg(selectedTime()));
    } else {
        try {
            for (const FileDifference& difference : m_history.differences(stamp, m_showUnchanged->isChecked()))
                rows << DifferenceRow::from(difference);
            m_showingDifferences = true;
            // Counts just these three states. Unchanged files, listed when the box is ticked, are
            // not part of the caption's numbers.
            int changed = 0;
            int missing = 0;
            int added = 0;
            for (const DifferenceRow& row : rows) {
                changed += row.state == DifferenceState::Changed ? 1 : 0;
                missing += row.state == DifferenceState::Missing ? 1 : 0;
                added += row.state == DifferenceState::New ? 1 : 0;
            }
            m_filesCaption->setText(QStringLiteral("Kopia z %1 wobec obecnych plików: zmienione %2, brakujące %3, nowe %4.")
                                        .arg(selectedTime())
                                        .arg(changed)
                                        .arg(missing)
                                        .arg(added));
        } catch (const HistoryError& failure) {
            m_filesCaption->clear();
            showResult(failure.text());
        }
    }
    m_differences->setRows(rows);
    // Needed even if the file selection sends no signal, because the upper selection and
    // m_showingDifferences decide about the buttons too.
    updateButtons();
}

// Covers the buttons that need a selected generation. The check button is left to setBusy, as it
// also works without a selection.
void HistoryDialog::updateButtons()
{
    const bool chosen = !selectedStamp().isEmpty();
    m_restore->setEnabled(!m_busy && chosen);
    m_remove->setEnabled(!m_busy && chosen);
    m_open->setEnabled(!m_busy && chosen);
    m_restoreFiles->setEnabled(!m_busy && chosen && !selectedHeldFiles().isEmpty());
}

void HistoryDialog::setBusy(bool busy)
{
    // Set before updateButtons runs below, which reads it.
    m_busy = busy;
    // A range of 0 to 0 makes the bar show plain activity until the first progress signal brings a
    // real total.
    m_progress->setRange(0, 0);
    m_progress->setVisible(busy);
    // A disabled list keeps its selection, so the generation being restored stays selected while
    // events are processed.
    m_list->setEnabled(!busy);
    m_files->setEnabled(!busy);
    for (QWidget* control : std::initializer_list<QWidget*>{m_verify, m_removePartial, m_close, m_showUnchanged})
        control->setEnabled(!busy);
    updateButtons();
}

// Escape and the window's close button end up here too. Ignoring them during a restore keeps the
// dialog alive while runRestore is still in its event loop with the job on its stack.
void HistoryDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

bool HistoryDialog::ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, this);
    // Pressing Enter without reading answers No; so does Escape, since No is the box's only
    // rejecting button.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nie"));
    return box.exec() == QMessageBox::Yes;
}

void HistoryDialog::showResult(const QString& text)
{
    m_result->setText(text);
    m_result->setToolTip(text);
}

// The line is set before the box opens, so the full text is there even where boxText cuts the
// box's copy.
void HistoryDialog::showFailure(const QString& text)
{
    showResult(text);
    showErrorBox(this, boxText(text));
}

// The lock object belongs to the caller and lives on its stack through the question and the work
// that follows.
bool HistoryDialog::acquire(HistoryLock& lock)
{
    QString error;
    if (lock.acquire(&error)) {
        // Success can still have something to tell: the text about a lock taken over stays on the
        // line until another result replaces it, for instance when the question is answered with
        // No.
        if (!lock.takenOverLine().isEmpty())
            showResult(lock.takenOverLine());
        return true;
    }
    showFailure(error);
    return false;
}

void HistoryDialog::restoreSelected()
{
    const QString stamp = selectedStamp();
    if (stamp.isEmpty())
        return;
    HistoryLock lock(m_history.workingFolder());
    // The order of the two tests counts: if the lock is not obtained, acquire has already reported
    // it and no question is asked.
    if (!acquire(lock)
        || !ask(QStringLiteral("Przywrócić pliki z danymi z kopii z %1?\nObecne pliki zostaną zachowane jako nowa kopia.")
                    .arg(selectedTime())))
        return;
    // An empty list of names stands for the whole generation.
    runRestore(stamp, {});
}

void HistoryDialog::restoreSelectedFiles()
{
    const QString stamp = selectedStamp();
    // An empty list must stop here, because runRestore would take it as a request for all files.
    const QStringList names = selectedHeldFiles();
    if (stamp.isEmpty() || names.isEmpty())
        return;
    HistoryLock lock(m_history.workingFolder());
    if (!acquire(lock)
        || !ask(QStringLiteral("Przywrócić z kopii z %1 pliki (%2): %3?\nObecne pliki zostaną zachowane jako nowa kopia.")
                    .arg(selectedTime())
                    .arg(names.size())
                    .arg(shortNameList(names))))
        return;
    runRestore(stamp, names);
}

// Runs one RestoreJob to its end and reports it. After the event loop there are three ways on:
// damaged files are marked in the lower list, another failure is just shown, and a success is
// logged and summed up.
void HistoryDialog::runRestore(const QString& stamp, const QStringList& names)
{
    // Taken now because the refresh below rebuilds the list, and the messages after it still have
    // to name this copy.
    const QString time = selectedTime();
    RestoreJob job(m_history, stamp, QDateTime::currentDateTimeUtc(), m_keep, names);
    // m_progress as the context object makes the lambda run in the GUI thread, where the bar may
    // be touched, although the job works in another.
    connect(&job, &RestoreJob::progress, m_progress, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
    });
    QEventLoop running;
    RestoreReport report;
    // Stays empty on success; the code after the loop goes by that.
    QString failed;
    HistoryError::Kind kind = HistoryError::Kind::Failure;
    QStringList failedNames;
    // With running as context the results are written in this thread. A signal sent from the job's
    // thread before exec() starts waits in the queue, so its quit() is not lost.
    connect(&job, &RestoreJob::finished, &running,
            [&](const RestoreReport& done, const QString& failure, HistoryError::Kind failureKind,
                const QStringList& about) {
                report = done;
                failed = failure;
                kind = failureKind;
                failedNames = about;
                running.quit();
            });
    // Comes before start so that no second command can begin once events are processed again.
    setBusy(true);
    job.start();
    running.exec();
    setBusy(false);
    // Runs after a failure as well, and before the branches below: it refills the lower list and
    // the caption, which the damaged case then changes.
    refresh();

    if (!failed.isEmpty() && kind == HistoryError::Kind::Damaged) {
        // The damaged files stand among the differences, so that the intact
        // ones can be put back from the same list.
        QList<DifferenceRow> rows;
        // Starts with all the damaged names and loses those that have a row. With names a and b
        // and a row for a alone, that row turns Damaged, b is left over and gets a row of its own
        // below.
        QStringList unlisted = failedNames;
        for (int i = 0; i < m_differences->rowCount(); ++i) {
            DifferenceRow row = m_differences->row(i);
            if (unlisted.removeAll(row.file.name) > 0)
                row.state = DifferenceState::Damaged;
            rows << row;
        }
        for (const QString& name : unlisted) {
            DifferenceRow row;
            row.file.name = name;
            row.state = DifferenceState::Damaged;
            rows << row;
        }
        m_differences->setRows(rows);
        // m_showingDifferences stays as refresh set it, so intact rows can still be selected for
        // restoring, while selectedHeldFiles skips the damaged ones.
        updateButtons();
        m_filesCaption->setText(QStringLiteral("Kopia z %1 jest uszkodzona: pliki \"uszkodzony\" nie zgadzają się z jej "
                                               "listą sum SHA256SUMS.")
                                    .arg(time));
        showFailure(QStringLiteral("Nie przywrócono kopii z %1: uszkodzone pliki (%2): %3. Pozostałe pliki można "
                                   "przywrócić pojedynczo przyciskiem \"Przywróć plik\".")
                        .arg(time)
                        .arg(failedNames.size())
                        .arg(shortNameList(failedNames)));
        return;
    }
    // Other failures leave the refreshed lists as they are and write no event.
    if (!failed.isEmpty()) {
        showFailure(failed);
        return;
    }
    // Reached on success only. The restore is logged first, then one removal for each generation
    // pruned along with it.
    m_log.write(restoreEvent(stamp, report));
    for (const QString& pruned : report.pruned)
        m_log.write(generationRemovedEvent(pruned, QStringLiteral("prune")));
    // Each of the dialog's commands is its own end: its record goes at once.
    m_log.flush();
    QStringList lines;
    // The count of removed files appears just for a whole generation; the wording for single files
    // leaves it out.
    lines << (names.isEmpty() ? QStringLiteral("Przywrócono kopię z %1: zastąpione %2, usunięte %3, bez zmian %4.")
                                    .arg(time)
                                    .arg(report.replaced.size())
                                    .arg(report.removed.size())
                                    .arg(report.unchanged.size())
                              : QStringLiteral("Przywrócono pliki z kopii z %1: zastąpione %2, bez zmian %3.")
                                    .arg(time)
                                    .arg(report.replaced.size())
                                    .arg(report.unchanged.size()));
    // A null stamp means that the report names no copy of the previous files, so the sentence is
    // dropped.
    if (!report.kept.isNull())
        lines << QStringLiteral("Poprzednie pliki z danymi zachowano jako kopię z %1.").arg(generationTimeText(report.kept));
    lines << report.warnings;
    showResult(lines.join(QLatin1Char(' ')));
}

// Checks the selected generation against its own list of sums, or the working folder when nothing
// is selected. If the check throws, both lists stay as they were.
void HistoryDialog::verify()
{
    const QString stamp = selectedStamp();
    const QString time = selectedTime();
    try {
        const VerifyReport report = stamp.isEmpty() ? m_history.verifyFolder() : m_history.verifyGeneration(stamp);
        m_log.write(verifyEvent(stamp.isEmpty() ? QStringLiteral("folder") : stamp, report));
        m_log.flush();
        // What the check read is what the column of differences counts now.
        refresh();
        // stamp and time were read before the refresh, so the text fits what was checked even if
        // the selection has changed since.
        const QString what = stamp.isEmpty() ? QStringLiteral("Folder roboczy") : QStringLiteral("Kopia z %1").arg(time);
        // Has to follow refresh, whose showDifferences fills the same model and would replace
        // these rows.
        m_differences->setRows(checkedRows(report, stamp.isEmpty() ? m_history.workingFolder() : m_history.generationPath(stamp),
                                           !stamp.isEmpty()));
        // refresh may have set this to true. With the findings of a check in the list, restoring
        // single files must be off.
        m_showingDifferences = false;
        updateButtons();
        m_filesCaption->setText(stamp.isEmpty()
                                    ? QStringLiteral("Sprawdzenie folderu roboczego z jego listą sum .norvane/SHA256SUMS:")
                                    : QStringLiteral("Sprawdzenie kopii z %1 z jej własną listą sum SHA256SUMS:").arg(time));
        // Without a list of sums there is no result to sum up, but the partial files are still
        // counted below.
        QString text = report.listFound
                           ? verifySummary(what, report)
                           : QStringLiteral("%1: brak listy sum SHA256SUMS, nie ma z czym porównać.").arg(what);
        if (!report.partial.isEmpty())
            text += QStringLiteral(" Niekompletne pliki (.partial): %1.").arg(report.partial.size());
        showResult(text);
    } catch (const HistoryError& failure) {
        showFailure(failure.text());
    }
}

// The generation leaves the list through refresh, after which no row matches its stamp and the
// lower part shows its prompt again.
void HistoryDialog::removeSelected()
{
    const QString stamp = selectedStamp();
    if (stamp.isEmpty())
        return;
    const QString time = selectedTime();
    HistoryLock lock(m_history.workingFolder());
    if (!acquire(lock) || !ask(QStringLiteral("Usunąć kopię z %1?").arg(time)))
        return;
    try {
        // If this throws, the lines below are skipped and no removal is logged.
        m_history.removeGeneration(stamp);
        m_log.write(generationRemovedEvent(stamp, QStringLiteral("user")));
        m_log.flush();
        refresh();
        showResult(QStringLiteral("Usunięto kopię z %1.").arg(time));
    } catch (const HistoryError& failure) {
        showFailure(failure.text());
    }
}

// Takes no lock, as it changes nothing in the folder.
void HistoryDialog::openSelected()
{
    const QString stamp = selectedStamp();
    if (stamp.isEmpty())
        return;
    const QString folder = m_history.generationPath(stamp);
    // Without a file manager the desktop opens nothing: the operator hears so.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        showFailure(QStringLiteral("Nie można otworzyć folderu kopii %1").arg(QDir::toNativeSeparators(folder)));
}

void HistoryDialog::removePartial()
{
    try {
        // A first look without the lock: with nothing to remove, neither the lock nor a question
        // is needed.
        if (m_history.partialFiles().isEmpty()) {
            showResult(QStringLiteral("W folderze roboczym nie ma niekompletnych plików."));
            return;
        }
        HistoryLock lock(m_history.workingFolder());
        if (!acquire(lock))
            return;
        // Read again under the lock, because the files may have changed since the first look; the
        // question names what is there now.
        const QStringList names = m_history.partialFiles();
        if (!ask(QStringLiteral("Usunąć niekompletne pliki (%1)?\n%2").arg(names.size()).arg(shortNameList(names))))
            return;
        // The log and the message use the names returned here, which are the files removed, not
        // the names in the question.
        const QStringList removed = m_history.removePartialFiles();
        m_log.write(partialRemovedEvent(removed));
        m_log.flush();
        showResult(QStringLiteral("Usunięto niekompletne pliki: %1.").arg(shortNameList(removed)));
    } catch (const HistoryError& failure) {
        showFailure(failure.text());
    }
}

} // namespace norvane
