#pragma once

#include "platform/HistoryError.h"
#include "session/history/History.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

namespace norvane::history {

// Restores a generation on a thread of its own, so that copying a large set
// back does not stop the window. Its signals arrive in the thread that made
// the job; finished comes exactly once. The History must outlive the job and
// must not be used meanwhile; the caller holds the folder's lock.
class RestoreJob : public QObject {
    Q_OBJECT

public:
    // names: only those files of the generation (History::restore()); empty
    // for all of them.
    RestoreJob(History& history, QString stampName, QDateTime nowUtc, int keep, QStringList names = {},
               QObject* parent = nullptr);
    ~RestoreJob() override;

    void start();

signals:
    void progress(int done, int total);
    // error is empty when the restore went through, else the HistoryError's
    // text (which names the files as in the generation and as before), with
    // its kind and the files it is about.
    void finished(const norvane::history::RestoreReport& report, const QString& error,
                  norvane::history::HistoryError::Kind kind, const QStringList& names);

private:
    History& m_history;
    QString m_stamp;
    QDateTime m_now;
    int m_keep;
    QStringList m_names;
    std::unique_ptr<QThread> m_thread;
};

} // namespace norvane::history
