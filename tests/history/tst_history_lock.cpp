// The working folder's lock as it is found on disk: a lock left by a dead
// process on this computer is taken over at once, one from another computer
// or one that cannot be read only once it has not changed for 24 hours, each
// with a line that says so; a lock whose holder lives (another process
// holding it) is never taken, however old or garbled its file; the holder
// rewrites and syncs its lock, so its time stays fresh.
#include "HistoryFolder.h"

#include "session/history/HistoryLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

#include <dlfcn.h>
#include <unistd.h>

using namespace norvane::history;

namespace {

// The files this process has synced, by path.
QStringList g_synced;

} // namespace

extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    g_synced << QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    return real(fd);
}

namespace {

enum class Holder { DeadHere, LiveHere, OtherComputer, Garbled, Empty };

QByteArray lockContent(Holder holder)
{
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    switch (holder) {
    case Holder::DeadHere: {
        QProcess ended;
        ended.start(QStringLiteral("true"));
        ended.waitForStarted(10000);
        const qint64 pid = ended.processId();
        ended.waitForFinished(10000);
        return QByteArray::number(pid) + "\nnorvane\n" + here + "\n";
    }
    case Holder::LiveHere:
        return QByteArray::number(qint64(::getppid())) + "\nnorvane\n" + here + "\n";
    case Holder::OtherComputer:
        return "4711\nnorvane\nkasa-" + here + "\n";
    case Holder::Garbled:
        return "\x01\x7f garbled\n";
    case Holder::Empty:
        return {};
    }
    return {};
}

void setAge(const QString& path, qint64 hours)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-hours * 3600), QFileDevice::FileModificationTime));
}

void putLock(const HistoryFolder& folder, const QByteArray& content, qint64 hours)
{
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral(".norvane")));
    QFile file(HistoryLock::lockPath(folder.path()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    file.close();
    setAge(file.fileName(), hours);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 ageSeconds(const QString& path)
{
    return QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime());
}

} // namespace

Q_DECLARE_METATYPE(Holder)

class TestHistoryLock : public QObject {
    Q_OBJECT
private slots:
    void init() { g_synced.clear(); }
    void staleTakenOver_data();
    void staleTakenOver();
    void youngRefused_data();
    void youngRefused();
    void liveHolderNeverTaken_data();
    void liveHolderNeverTaken();
    void holderKeepsItFresh();
    void releaseRemovesOnlyItsOwn();
};

void TestHistoryLock::staleTakenOver_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<int>("hours");
    QTest::addColumn<QString>("line");
    QTest::newRow("dead process on this computer, just now") << Holder::DeadHere << 0 << "Przejęto porzuconą blokadę";
    QTest::newRow("another computer, 25 h") << Holder::OtherComputer << 25 << "Przejęto porzuconą blokadę";
    QTest::newRow("garbled, 25 h") << Holder::Garbled << 25 << "Przejęto nieczytelną blokadę";
    QTest::newRow("empty, 25 h") << Holder::Empty << 25 << "Przejęto nieczytelną blokadę";
    // A process of that number lives, but no holder of this lock rewrites it
    // for a day: the number has gone to another process since.
    QTest::newRow("live process on this computer, 25 h") << Holder::LiveHere << 25 << "Przejęto porzuconą blokadę";
}

void TestHistoryLock::staleTakenOver()
{
    QFETCH(Holder, holder);
    QFETCH(int, hours);
    QFETCH(QString, line);
    HistoryFolder folder;
    const QString path = HistoryLock::lockPath(folder.path());
    putLock(folder, lockContent(holder), hours);

    HistoryLock lock(folder.path());
    QString error;
    QVERIFY2(lock.acquire(&error), qPrintable(error));
    QVERIFY2(lock.takenOverLine().startsWith(line), qPrintable(lock.takenOverLine()));
    QVERIFY2(lock.takenOverLine().contains(path), qPrintable(lock.takenOverLine()));
    QCOMPARE(read(path).split('\n').value(0), QByteArray::number(QCoreApplication::applicationPid()));
    QVERIFY(ageSeconds(path) < 60);
    QVERIFY2(g_synced.contains(QFileInfo(path).canonicalFilePath()), qPrintable(g_synced.join(", ")));

    // Now it is this one's: another is refused, and taken without a line once released.
    HistoryLock second(folder.path());
    QVERIFY(!second.acquire(&error));
    QVERIFY(second.heldByOther());
    lock.release();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY2(second.acquire(&error), qPrintable(error));
    QCOMPARE(second.takenOverLine(), QString());
}

void TestHistoryLock::youngRefused_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<int>("hours");
    QTest::addColumn<QStringList>("named"); // {host} and {lock} stand for this computer and the lock file
    QTest::newRow("another computer, 23 h")
        << Holder::OtherComputer << 23
        << QStringList{"proces 4711 na komputerze kasa-{host}", "usuń plik blokady {lock}", "po 24 godzinach"};
    QTest::newRow("garbled, 23 h") << Holder::Garbled << 23
                                   << QStringList{"blokada {lock} nie mówi, kto go używa", "usuń plik {lock}"};
    QTest::newRow("empty, just now") << Holder::Empty << 0 << QStringList{"blokada {lock} nie mówi"};
    QTest::newRow("live process on this computer, 23 h")
        << Holder::LiveHere << 23
        << QStringList{QStringLiteral("proces %1 na komputerze {host}").arg(::getppid()), "usuń plik blokady {lock}"};
}

void TestHistoryLock::youngRefused()
{
    QFETCH(Holder, holder);
    QFETCH(int, hours);
    QFETCH(QStringList, named);
    HistoryFolder folder;
    const QString path = HistoryLock::lockPath(folder.path());
    const QByteArray content = lockContent(holder);
    putLock(folder, content, hours);
    const QDateTime changed = QFileInfo(path).lastModified();

    HistoryLock lock(folder.path());
    QString error;
    QVERIFY(!lock.acquire(&error));
    QVERIFY(lock.heldByOther());
    QVERIFY(!lock.held());
    QVERIFY2(error.startsWith(QStringLiteral("Folder roboczy %1 jest zajęty").arg(folder.path())), qPrintable(error));
    for (QString part : named) {
        part.replace("{host}", QSysInfo::machineHostName()).replace("{lock}", path);
        QVERIFY2(error.contains(part), qPrintable(error + " / " + part));
    }
    QCOMPARE(read(path), content);
    QCOMPARE(QFileInfo(path).lastModified(), changed);
}

void TestHistoryLock::liveHolderNeverTaken_data()
{
    QTest::addColumn<QByteArray>("content"); // written over the holder's own; empty: left as it is
    QTest::addColumn<int>("hours");
    QTest::newRow("as the holder wrote it") << QByteArray() << 0;
    QTest::newRow("48 h old") << QByteArray() << 48;
    QTest::newRow("garbled, 48 h old") << QByteArray("\x01\x7f garbled\n") << 48;
    QTest::newRow("another computer's, 48 h old") << QByteArray("4711\nnorvane\nelsewhere\n") << 48;
}

void TestHistoryLock::liveHolderNeverTaken()
{
    QFETCH(QByteArray, content);
    QFETCH(int, hours);
    HistoryFolder folder;
    const QString path = HistoryLock::lockPath(folder.path());
    auto holder = startHelper({"lock", folder.path()}, "locked");
    QVERIFY(holder);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    setAge(path, hours);

    HistoryLock lock(folder.path());
    QString error;
    QVERIFY(!lock.acquire(&error));
    QVERIFY(lock.heldByOther());
    QVERIFY2(error.contains(path), qPrintable(error));
    if (content.isEmpty())
        QVERIFY2(error.contains(QStringLiteral("proces %1").arg(holder->processId())), qPrintable(error));
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
    QVERIFY2(lock.acquire(&error), qPrintable(error));
    QCOMPARE(lock.takenOverLine(), QString());
}

// The hourly rewrite, here every 50 ms: a lock a day old by its file time is
// rewritten and synced, and then refuses a newcomer from this computer as a
// live holder's.
void TestHistoryLock::holderKeepsItFresh()
{
    HistoryFolder folder;
    const QString path = HistoryLock::lockPath(folder.path());
    HistoryLock lock(folder.path());
    lock.setRefreshInterval(50);
    QString error;
    QVERIFY2(lock.acquire(&error), qPrintable(error));
    const QByteArray written = read(path);
    QVERIFY(g_synced.contains(QFileInfo(path).canonicalFilePath()));
    setAge(path, 30);
    QVERIFY(ageSeconds(path) > HistoryLock::StaleAfterSeconds);
    g_synced.clear();
    QTRY_VERIFY(ageSeconds(path) < 60);
    QTRY_VERIFY(g_synced.contains(QFileInfo(path).canonicalFilePath()));
    QCOMPARE(read(path), written);
}

// A lock file put in the place of the held one after it was taken is not
// the holder's to remove.
void TestHistoryLock::releaseRemovesOnlyItsOwn()
{
    HistoryFolder folder;
    const QString path = HistoryLock::lockPath(folder.path());
    HistoryLock lock(folder.path());
    QString error;
    QVERIFY2(lock.acquire(&error), qPrintable(error));
    QVERIFY(QFile::remove(path));
    putLock(folder, "4711\nnorvane\nelsewhere\n", 0);
    lock.release();
    QCOMPARE(read(path), QByteArray("4711\nnorvane\nelsewhere\n"));
}

QTEST_GUILESS_MAIN(TestHistoryLock)
#include "tst_history_lock.moc"
