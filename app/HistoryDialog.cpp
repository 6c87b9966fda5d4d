/*
 * Lists the saved generations of a working folder and lets the operator restore, check, remove or
 * open one, or clear partial files from the folder. Each row carries its generation's stamp name,
 * which the handlers hand back to m_history; the visible time serves only for messages. Handlers
 * that change files ask first, then take a HistoryLock, do the work and report in the result
 * label. A restore runs as a job under a nested event loop while setBusy() blocks the controls;
 * the other actions run straight through.
 */
#include "app/HistoryDialog.h"

#include "app/DialogButton.h"
#include "app/FormFont.h"
#include "app/MessageBoxes.h"
#include "session/history/HistoryError.h"
#include "session/history/HistoryLock.h"
#include "session/history/RestoreJob.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace norvane {

namespace {

using namespace history;

QString localTime(const GenerationStamp& stamp)
{
    // Only the display is in local time; the stamp's own name stays the key to the generation.
    return QLocale().toString(stamp.start().toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString sizeText(qint64 bytes)
{
    // The traditional format counts in steps of 1024 with the familiar unit names: 1536 bytes show
    // as 1.5 kB, with the locale's decimal sign.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString namesLine(const QString& label, const QStringList& names)
{
    // An empty list gives an empty line, which reportText() drops. Both texts go into a single
    // arg() call, so a file name that contains "%1" stays as it is.
    return names.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(label, names.join(QStringLiteral(", ")));
}

QString reportText(const VerifyReport& report, const QString& what)
{
    if (!report.listFound)
        return QStringLiteral("%1: brak listy sum SHA256SUMS, nie ma z czym porównać.").arg(what);
    QStringList lines;
    lines << (report.matches() ? QStringLiteral("%1: wszystkie pliki z danymi są zgodne.").arg(what)
                               : QStringLiteral("%1: różnice.").arg(what));
    lines << namesLine(QStringLiteral("Zmienione"), report.changed) << namesLine(QStringLiteral("Brakujące"), report.missing)
          << namesLine(QStringLiteral("Nowe"), report.added)
          << namesLine(QStringLiteral("Niekompletne (.partial)"), report.partial);
    // Only the groups that have names remain: with just a and b changed, the text is the heading
    // and "Zmienione: a, b".
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

HistoryDialog::HistoryDialog(const QString& workingFolder, int keep, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_history(workingFolder)
    , m_keep(keep)
{
    setWindowTitle(QStringLiteral("Poprzednie kopie"));
    setFont(formFont());
    resize(560, 320);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Data i godzina"), QStringLiteral("Pliki"), QStringLiteral("Rozmiar"),
                             QStringLiteral("Różne od obecnych")});
    // The mode for all columns comes first, since it would overwrite the one set for column 0
    // below. With the last column's stretching off, the date column alone takes the spare width.
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_result = new QLabel(this);
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->hide();

    m_restore = new DialogButton(QStringLiteral("Przywróć"), this);
    m_verify = new DialogButton(QStringLiteral("Sprawdź"), this);
    m_remove = new DialogButton(QStringLiteral("Usuń"), this);
    m_open = new DialogButton(QStringLiteral("Otwórz folder"), this);
    m_removePartial = new DialogButton(QStringLiteral("Usuń niekompletne pliki"), this);
    m_close = new DialogButton(QStringLiteral("Zamknij"), this);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_restore, m_verify, m_remove, m_open, m_removePartial})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Folder roboczy: %1").arg(QDir::toNativeSeparators(workingFolder)), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(m_result);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &HistoryDialog::updateButtons);
    connect(m_restore, &QPushButton::clicked, this, &HistoryDialog::restoreSelected);
    connect(m_verify, &QPushButton::clicked, this, &HistoryDialog::verify);
    connect(m_remove, &QPushButton::clicked, this, &HistoryDialog::removeSelected);
    connect(m_open, &QPushButton::clicked, this, &HistoryDialog::openSelected);
    connect(m_removePartial, &QPushButton::clicked, this, &HistoryDialog::removePartial);
    // reject() is virtual, so this reaches HistoryDialog::reject() and its busy check, as Esc and
    // the title bar's close button do.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // This must come last: it fills the list, may write to the result label and sets the buttons'
    // state.
    refresh();
}

// Rebuilds every row, which drops the selection: a handler that needs the selected stamp or time
// afterwards must copy it first.
void HistoryDialog::refresh()
{
    m_list->clear();
    try {
        // Both are read before the first row is made, so an error in either leaves the list empty
        // and its text in the label.
        const QList<Generation> generations = m_history.generations();
        const HashList current = m_history.currentSums();
        // Walks backwards, so the last generation of the list becomes the top row.
        for (auto it = generations.crbegin(); it != generations.crend(); ++it) {
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(0, localTime(it->stamp));
            item->setData(0, Qt::UserRole, it->stamp.name());
            item->setText(1, QString::number(it->fileCount));
            item->setText(2, sizeText(it->totalBytes));
            // An incomplete generation gets a word in place of the number of files that differ
            // from the current ones.
            item->setText(3, it->complete ? QString::number(differingFiles(it->sums, current))
                                          : QStringLiteral("niekompletna"));
            for (int column = 1; column < 4; ++column)
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
    } catch (const HistoryError& failure) {
        m_result->setText(failure.text());
    }
    updateButtons();
}

// Empty when no row is selected; the handlers and updateButtons() take that as nothing to act on,
// and verify() as the working folder.
QString HistoryDialog::selectedStamp() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, Qt::UserRole).toString();
}

QString HistoryDialog::selectedTime() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

// Verify is left out here because it also works without a selection.
void HistoryDialog::updateButtons()
{
    const bool chosen = !selectedStamp().isEmpty();
    m_restore->setEnabled(chosen);
    m_remove->setEnabled(chosen);
    m_open->setEnabled(chosen);
}

void HistoryDialog::setBusy(bool busy)
{
    m_busy = busy;
    // A range of 0 to 0 makes the bar show activity without an amount, until the job's first
    // progress signal brings a total.
    m_progress->setRange(0, 0);
    m_progress->setVisible(busy);
    m_list->setEnabled(!busy);
    for (QPushButton* button : {m_verify, m_removePartial, m_close})
        button->setEnabled(!busy);
    if (busy) {
        for (QPushButton* button : {m_restore, m_remove, m_open})
            button->setEnabled(false);
    } else {
        // Which of these three come back depends on the selection, so they are not simply enabled
        // with the rest.
        updateButtons();
    }
}

// Ignored while busy: restoreSelected() is still waiting in its nested loop then, with the job and
// the lock on its stack.
void HistoryDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

bool HistoryDialog::ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, this);
    // Enter answers No unless the operator moves to Yes, and closing the box counts as No too.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nie"));
    return box.exec() == QMessageBox::Yes;
}

void HistoryDialog::showFailure(const QString& text)
{
    m_result->setText(text);
    showErrorBox(this, text);
}

// The caller owns the lock object and keeps it to the end of its handler. On false the operator
// has already been told why, so the caller just returns.
bool HistoryDialog::acquire(HistoryLock& lock)
{
    QString error;
    if (lock.acquire(&error))
        return true;
    showFailure(error);
    return false;
}

void HistoryDialog::restoreSelected()
{
    const QString stamp = selectedStamp();
    if (stamp.isEmpty()
        || !ask(QStringLiteral("Przywrócić pliki z danymi z kopii z %1?\nObecne pliki zostaną zachowane jako nowa kopia.")
                    .arg(selectedTime())))
        return;
    // Taken only after the answer, so the lock is not held while the question is open.
    HistoryLock lock(m_history.workingFolder());
    if (!acquire(lock))
        return;
    const QString time = selectedTime();
    RestoreJob job(m_history, stamp, QDateTime::currentDateTimeUtc(), m_keep);
    // The first signal turns the activity bar into a measured one: 3 done of 12 fills a quarter.
    connect(&job, &RestoreJob::progress, m_progress, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
    });
    QEventLoop running;
    RestoreReport report;
    QString failed;
    // With the loop as context, the handler runs in this thread even if the signal comes from
    // another. It copies the outcome into the locals before it ends the wait.
    connect(&job, &RestoreJob::finished, &running, [&](const RestoreReport& done, const QString& failure) {
        report = done;
        failed = failure;
        running.quit();
    });
    setBusy(true);
    job.start();
    // Events keep being handled here, so the bar moves and the window repaints; the locals the job
    // refers to live until the loop ends.
    running.exec();
    setBusy(false);
    if (failed.isEmpty())
        m_result->setText(QStringLiteral("Przywrócono kopię z %1: zastąpione %2, usunięte %3, bez zmian %4.")
                              .arg(time)
                              .arg(report.replaced.size())
                              .arg(report.removed.size())
                              .arg(report.unchanged.size()));
    else
        showFailure(failed);
    // refresh() may put an error of its own into the label; the outcome of the restore is kept and
    // shown again.
    const QString result = m_result->text();
    refresh();
    m_result->setText(result);
}

void HistoryDialog::verify()
{
    const QString stamp = selectedStamp();
    try {
        // Without a selection the working folder itself is checked, otherwise the chosen
        // generation.
        const VerifyReport report = stamp.isEmpty() ? m_history.verifyFolder() : m_history.verifyGeneration(stamp);
        const QString text = reportText(report, stamp.isEmpty() ? QStringLiteral("Folder roboczy")
                                                                : QStringLiteral("Kopia z %1").arg(selectedTime()));
        m_result->setText(text);
        QMessageBox box(report.matches() ? QMessageBox::Information : QMessageBox::Warning, windowTitle(), text,
                        QMessageBox::Ok, this);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
    } catch (const HistoryError& failure) {
        showFailure(failure.text());
    }
}

void HistoryDialog::removeSelected()
{
    const QString stamp = selectedStamp();
    if (stamp.isEmpty() || !ask(QStringLiteral("Usunąć kopię z %1?").arg(selectedTime())))
        return;
    // Copied now because refresh() clears the selection before the message below is made.
    const QString time = selectedTime();
    HistoryLock lock(m_history.workingFolder());
    if (!acquire(lock))
        return;
    try {
        m_history.removeGeneration(stamp);
        // Comes before the message, so that the confirmation is the last text written to the
        // label.
        refresh();
        m_result->setText(QStringLiteral("Usunięto kopię z %1.").arg(time));
    } catch (const HistoryError& failure) {
        showFailure(failure.text());
    }
}

void HistoryDialog::openSelected()
{
    const QString stamp = selectedStamp();
    // fromLocalFile() makes a proper file URL even when the path has spaces or a "#" in it.
    if (!stamp.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_history.generationPath(stamp)));
}

void HistoryDialog::removePartial()
{
    try {
        const QStringList names = m_history.partialFiles();
        if (names.isEmpty()) {
            m_result->setText(QStringLiteral("W folderze roboczym nie ma niekompletnych plików."));
            return;
        }
        // The names go in last, so a "%" in one of them is not taken for a place to fill.
        if (!ask(QStringLiteral("Usunąć niekompletne pliki (%1)?\n%2").arg(names.size()).arg(names.join(QStringLiteral(", ")))))
            return;
        HistoryLock lock(m_history.workingFolder());
        if (!acquire(lock))
            return;
        // The message names the files that this call returns, not the list shown in the question,
        // which was read before the lock was taken.
        const QStringList removed = m_history.removePartialFiles();
        m_result->setText(QStringLiteral("Usunięto niekompletne pliki: %1.").arg(removed.join(QStringLiteral(", "))));
    } catch (const HistoryError& failure) {
        showFailure(failure.text());
    }
}

} // namespace norvane
