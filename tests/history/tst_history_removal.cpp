// Removing a generation (a prune, the operator's removal, the removal of a
// session's unchanged generation) never leaves one that looks whole: its
// SHA256SUMS goes first and is synced away before any other file, so that a
// kill at any point leaves it either whole or incomplete, and an incomplete
// one is never listed as whole and goes at the next prune. Names that are
// not UTF-8 are removed by their bytes.
#include "HistoryFolder.h"

#include "platform/HistoryError.h"
#include "tests/support/FolderContents.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

using namespace norvane::history;

namespace {

// The calls that remove a name or sync a file or folder, while recording.
QStringList g_calls;
bool g_recording = false;

QString pathOfDescriptor(int fd)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), buffer,
                                      sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(length)));
}

void record(const QString& call)
{
    if (g_recording)
        g_calls << call;
}

template<typename Function>
Function* real(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int unlink(const char* path)
{
    record(QStringLiteral("remove ") + QFile::decodeName(path));
    static const auto call = real<int(const char*)>("unlink");
    return call(path);
}

extern "C" int unlinkat(int folder, const char* path, int flags)
{
    record(QStringLiteral("remove ") + pathOfDescriptor(folder) + QLatin1Char('/') + QFile::decodeName(path));
    static const auto call = real<int(int, const char*, int)>("unlinkat");
    return call(folder, path, flags);
}

extern "C" int rmdir(const char* path)
{
    record(QStringLiteral("rmdir ") + QFile::decodeName(path));
    static const auto call = real<int(const char*)>("rmdir");
    return call(path);
}

extern "C" int fsync(int fd)
{
    record(QStringLiteral("sync ") + pathOfDescriptor(fd));
    static const auto call = real<int(int)>("fsync");
    return call(fd);
}

namespace {

const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);
constexpr int FileCount = 12;

// The folder with the generation that the way removes: "prune" the older of
// two, as the oldest beyond Keep=1; "user" the only one, by its name;
// "unchanged" a session's that changed nothing, at the session's end.
GenerationStamp prepare(const QString& way, const HistoryFolder& folder, History& history)
{
    folder.putSet(sampleSet(FileCount, 'a'));
    const GenerationStamp first = history.keepGeneration(kStart).stamp;
    if (way == QLatin1String("unchanged"))
        return first;
    folder.put(sampleSet(1, 'a').firstKey(), "the first session's");
    history.finishSession(first, {}, 30);
    if (way == QLatin1String("prune")) {
        const GenerationStamp second = history.keepGeneration(kStart.addSecs(60)).stamp;
        folder.put(sampleSet(1, 'a').firstKey(), "the second session's");
        history.finishSession(second, {}, 30);
    }
    return first;
}

// The removal by way, in this process.
void removeBy(const QString& way, History& history, const GenerationStamp& stamp)
{
    if (way == QLatin1String("prune"))
        QCOMPARE(history.prune(1), QStringList{stamp.name()});
    else if (way == QLatin1String("user"))
        history.removeGeneration(stamp.name());
    else
        QVERIFY(history.finishSession(stamp, {}, 30).generationRemoved);
}

void addWays()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("a prune") << "prune";
    QTest::newRow("the operator's removal") << "user";
    QTest::newRow("a session that changed nothing") << "unchanged";
}

// Every generation listed as whole is whole.
bool allWholeThatLookWhole(const History& history, QString* fault)
{
    for (const Generation& generation : history.generations()) {
        if (!generation.complete)
            continue;
        const VerifyReport report = history.verifyGeneration(generation.stamp.name());
        if (!report.matches()) {
            *fault = QStringLiteral("%1 is listed as whole, missing %2, changed %3")
                         .arg(generation.stamp.name(), report.missing.join(QLatin1Char(',')),
                              report.changed.join(QLatin1Char(',')));
            return false;
        }
    }
    return true;
}

} // namespace

class TestHistoryRemoval : public QObject {
    Q_OBJECT
private slots:
    void killedAtEveryPoint_data() { addWays(); }
    void killedAtEveryPoint();
    void listGoesFirstAndSynced_data() { addWays(); }
    void listGoesFirstAndSynced();
    void namesThatAreNotUtf8_data() { addWays(); }
    void namesThatAreNotUtf8();
};

void TestHistoryRemoval::killedAtEveryPoint()
{
    QFETCH(QString, way);
    int point = 0;
    for (;; ++point) {
        QVERIFY2(point < 1000, "the removal never ended");
        HistoryFolder folder;
        History history(folder.path());
        const GenerationStamp target = prepare(way, folder, history);
        const QMap<QString, QByteArray> dataFiles = folder.dataFiles();

        QProcess helper;
        helper.start(QStringLiteral(REMOVAL_HELPER), {way, folder.path(), target.name(), QString::number(point)});
        QVERIFY(helper.waitForFinished(30000));
        const bool ended = helper.exitStatus() == QProcess::NormalExit;
        if (ended)
            QVERIFY2(helper.exitCode() == 0, helper.readAllStandardOutput().constData());

        const QString at = QStringLiteral("killed at %1: ").arg(point);
        QString fault;
        QVERIFY2(allWholeThatLookWhole(history, &fault), qPrintable(at + fault));
        // The next session's prune takes what the kill left half-removed.
        history.prune(30);
        for (const Generation& generation : history.generations())
            QVERIFY2(generation.complete, qPrintable(at + generation.stamp.name() + QStringLiteral(" left")));
        QVERIFY2(allWholeThatLookWhole(history, &fault), qPrintable(at + fault));
        QCOMPARE(folder.dataFiles(), dataFiles);
        if (ended) {
            Generation gone;
            QVERIFY(!history.findGeneration(target.name(), &gone));
            break;
        }
    }
    // Each of the generation's files, its SHA256SUMS, GENERATION and the folder.
    QVERIFY2(point >= FileCount + 3, qPrintable(QString::number(point)));
}

void TestHistoryRemoval::listGoesFirstAndSynced()
{
    QFETCH(QString, way);
    HistoryFolder folder;
    History history(folder.path());
    const GenerationStamp target = prepare(way, folder, history);
    const QString path = history.generationPath(target.name());
    QStringList rest;
    for (const QString& name : QDir(path).entryList(QDir::Files))
        rest << QStringLiteral("remove ") + path + QLatin1Char('/') + name;
    const QString listRemoved = QStringLiteral("remove ") + path + QStringLiteral("/SHA256SUMS");
    QVERIFY(rest.removeOne(listRemoved));

    g_calls.clear();
    g_recording = true;
    removeBy(way, history, target);
    g_recording = false;

    QStringList calls;
    for (const QString& call : g_calls) {
        if (call.contains(path))
            calls << call;
    }
    QVERIFY2(calls.size() == rest.size() + 3, qPrintable(calls.join(QLatin1Char('\n'))));
    QCOMPARE(calls[0], listRemoved);
    QCOMPARE(calls[1], QStringLiteral("sync ") + path);
    QStringList removed = calls.mid(2, rest.size());
    removed.sort();
    rest.sort();
    QCOMPARE(removed, rest);
    QCOMPARE(calls[rest.size() + 2], QStringLiteral("rmdir ") + path);
    const int last = int(g_calls.lastIndexOf(QStringLiteral("rmdir ") + path));
    QVERIFY(last >= 0 && last + 1 < g_calls.size());
    QCOMPARE(g_calls[last + 1], QStringLiteral("sync ") + history.historyFolder());
    QVERIFY(!QFileInfo::exists(path));
}

void TestHistoryRemoval::namesThatAreNotUtf8()
{
    QFETCH(QString, way);
    HistoryFolder folder;
    History history(folder.path());
    const GenerationStamp target = prepare(way, folder, history);
    const QByteArray path = QFile::encodeName(history.generationPath(target.name()));
    for (const QByteArray& name : {QByteArray("\xff\xfe.01"), QByteArray("kopia-\xc3\x28"), QByteArray("\x80")}) {
        const int fd = ::open((path + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    try {
        removeBy(way, history, target);
    } catch (const HistoryError& error) {
        QFAIL(qPrintable(error.text()));
    }
    QVERIFY(!QFileInfo::exists(QFile::decodeName(path)));
    QVERIFY(history.generations().size() == (way == QLatin1String("prune") ? 1 : 0));
}

QTEST_GUILESS_MAIN(TestHistoryRemoval)
#include "tst_history_removal.moc"
