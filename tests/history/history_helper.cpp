// Another process on a working folder, for the tests: "lock FOLDER" holds
// the folder's lock until its standard input closes; "restore FOLDER STAMP"
// restores a generation slowly, a line a file, for a test to kill it half-way
// ("restore FOLDER STAMP copy": with copies, as where there are no hard links);
// "keep FOLDER" keeps a read session's generation and says its stamp.
#include "platform/HistoryError.h"
#include "session/history/History.h"
#include "session/history/HistoryLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

using namespace norvane::history;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    HistoryLock lock(arguments[2]);
    QString error;
    if (!lock.acquire(&error)) {
        std::fprintf(stdout, "refused %s\n", qPrintable(error));
        return 1;
    }
    if (arguments[1] == QLatin1String("lock")) {
        std::fprintf(stdout, "locked\n");
        std::fflush(stdout);
        char line[16];
        while (std::fgets(line, sizeof line, stdin)) {
        }
        return 0;
    }
    if (arguments[1] == QLatin1String("keep")) {
        try {
            History history(arguments[2]);
            std::fprintf(stdout, "kept %s\n", qPrintable(history.keepGeneration(QDateTime::currentDateTimeUtc()).stamp.name()));
        } catch (const HistoryError& failure) {
            std::fprintf(stdout, "failed %s\n", qPrintable(failure.text()));
            return 1;
        }
        return 0;
    }
    if (arguments[1] == QLatin1String("restore") && arguments.size() >= 4) {
        History history(arguments[2]);
        if (arguments.value(4) == QLatin1String("copy"))
            history.setLinkCall([](const QString&, const QString&, QString* reason) {
                *reason = QStringLiteral("Operation not permitted");
                return false;
            });
        std::fprintf(stdout, "restoring\n");
        std::fflush(stdout);
        try {
            history.restore(arguments[3], QDateTime::currentDateTimeUtc(), 30, [](int done, int) {
                std::fprintf(stdout, "file %d\n", done);
                std::fflush(stdout);
                QThread::msleep(20);
            });
        } catch (const HistoryError& failure) {
            std::fprintf(stdout, "failed %s\n", qPrintable(failure.text()));
            return 1;
        }
        std::fprintf(stdout, "done\n");
        return 0;
    }
    return 2;
}
