#pragma once

#include "session/history/History.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace norvane {

namespace history {
class HistoryLock;
}

// "Poprzednie kopie...": the working folder's generations, newest first,
// with their local date and time, files, size and how many files differ
// from the current set; restore, verify, remove and open one, remove the
// folder's .partial files. Restore and removal take the folder's lock and
// ask first; what a step did shows in the line below the list. A restore
// runs on a thread of its own with a progress bar, the dialog's commands
// locked until it is done.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(const QString& workingFolder, int keep, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    QLabel* resultLine() const { return m_result; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* verifyButton() const { return m_verify; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* removePartialButton() const { return m_removePartial; }
    QPushButton* closeButton() const { return m_close; }
    QProgressBar* progressBar() const { return m_progress; }

    // Reads the generations again.
    void refresh();

    // Not while a restore runs.
    void reject() override;

private:
    QString selectedStamp() const;
    QString selectedTime() const;
    bool ask(const QString& question);
    void restoreSelected();
    void verify();
    void removeSelected();
    void openSelected();
    void removePartial();
    void updateButtons();
    void setBusy(bool busy);
    void showFailure(const QString& text);
    // Takes the folder's lock, or shows who holds it.
    bool acquire(history::HistoryLock& lock);

    history::History m_history;
    int m_keep;
    QTreeWidget* m_list;
    QLabel* m_result;
    QPushButton* m_restore;
    QPushButton* m_verify;
    QPushButton* m_remove;
    QPushButton* m_open;
    QPushButton* m_removePartial;
    QPushButton* m_close;
    QProgressBar* m_progress;
    bool m_busy = false;
};

} // namespace norvane
