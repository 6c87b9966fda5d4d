#pragma once

#include "session/SessionLog.h"
#include "session/history/History.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;
class QTreeWidget;

namespace norvane {

class DifferencesModel;

namespace history {
class HistoryLock;
}

// "Poprzednie kopie...": the working folder's generations, newest first,
// with their local date and time, files, size, how many files differ from
// the current set and why each was made; below them the selected one's
// files that differ from the folder (those without a difference on
// request), or what "Sprawdź" found, in a list that scrolls. Restore the
// generation or the selected files of it, verify, remove and open one,
// remove the folder's .partial files. Every step that changes the folder
// takes its lock before it asks; what a step did shows in the line below
// the lists and in the session log. A restore runs on a thread of its own
// with a progress bar, the dialog's commands locked until it is done.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(const QString& workingFolder, int keep, QWidget* parent = nullptr);
    ~HistoryDialog() override;

    // Reads the generations again, the selected one staying selected.
    void refresh();

    // Not while a restore runs.
    void reject() override;

private:
    QString selectedStamp() const;
    QString selectedTime() const;
    // The selected files that the selected generation holds intact.
    QStringList selectedHeldFiles() const;
    bool ask(const QString& question);
    void showDifferences();
    void restoreSelected();
    void restoreSelectedFiles();
    // Puts back names of the generation (all of it when empty), the lock
    // already held.
    void runRestore(const QString& stamp, const QStringList& names);
    void verify();
    void removeSelected();
    void openSelected();
    void removePartial();
    void updateButtons();
    void setBusy(bool busy);
    void showResult(const QString& text);
    void showFailure(const QString& text);
    // Takes the folder's lock, or shows who holds it.
    bool acquire(history::HistoryLock& lock);

    history::History m_history;
    int m_keep;
    SessionLog m_log;
    QTreeWidget* m_list;
    QLabel* m_filesCaption;
    QTreeView* m_files;
    DifferencesModel* m_differences;
    QCheckBox* m_showUnchanged;
    QLabel* m_result;
    QPushButton* m_restore;
    QPushButton* m_restoreFiles;
    QPushButton* m_verify;
    QPushButton* m_remove;
    QPushButton* m_open;
    QPushButton* m_removePartial;
    QPushButton* m_close;
    QProgressBar* m_progress;
    bool m_busy = false;
    // The lower list holds the selected generation's differences from the
    // folder (not what a check found): its files can be put back.
    bool m_showingDifferences = false;
};

} // namespace norvane
