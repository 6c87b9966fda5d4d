// A received file reaches the disk whole before the device hears that it is
// stored: the staging copy is written, synced, renamed over the data file and
// the folder synced, all before the ACK that ends the file. A staging copy
// that is swapped for something else while the file comes in never takes the
// data file's place, and nothing is written outside the working folder.
#include "EngineFixture.h"
#include "RecordingStore.h"

#include "session/EngineEventTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

using namespace norvane;
using namespace norvane::test;

namespace {

// The file system calls of the POSIX store, as they happen, by kind.
QStringList g_calls;
bool g_recording = false;
QString g_failing; // "fsync", "rename" or "folder fsync": that call fails with EIO

bool isFolder(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

bool failsNow(const QString& call)
{
    if (!g_recording)
        return false;
    g_calls << call;
    if (g_failing != call)
        return false;
    errno = EIO;
    return true;
}

} // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    using Real = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pwrite"));
    if (failsNow(QStringLiteral("write")))
        return -1;
    return real(fd, buffer, count, offset);
}

extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    if (failsNow(isFolder(fd) ? QStringLiteral("folder fsync") : QStringLiteral("fsync")))
        return -1;
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    using Real = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "rename"));
    if (failsNow(QStringLiteral("rename")))
        return -1;
    return real(from, to);
}

namespace {

const QString Name = "AB37CDEF.01";
const QString Partial = Name + ".partial";
const QByteArray Header = fileHeader(hex("AB 37 01 CD EF"));
const QByteArray OldContent(700, 'o');

QByteArrayList threeFrames()
{
    return {frame(100, 0x17, 1), frame(100, 0x17, 2), frame(100, 0x03, 3)};
}

QByteArray slotted(const QByteArrayList& frames)
{
    QByteArray bytes;
    for (const QByteArray& f : frames) {
        if (!bytes.isEmpty())
            bytes.append(QByteArray(512 - bytes.size() % 512, '\0'));
        bytes += f;
    }
    return bytes;
}

// A read session over an old copy of the file, up to the file's last frame.
void allButTheLastFrame(EngineFixture& f, const QByteArrayList& frames)
{
    f.putFile(Name, OldContent);
    f.send(wakeUp());
    f.send(Header);
    for (int i = 0; i + 1 < frames.size(); ++i)
        f.send(frames[i]);
    f.host.forget();
}

// A read session whose data files go through a recording store.
struct Session {
    Session()
    {
        f.putFile(Name, OldContent);
        send(wakeUp());
        send(Header);
        f.host.forget();
        store.calls.clear();
    }
    EngineFixture f{false};
    RecordingStore store{f.store, f.host.line};
    TransferEngine engine{f.host, f.host, store};

    void send(const QByteArray& bytes) { f.sendTo(engine, bytes); }
};

} // namespace

class StagingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void completeBeforeAck();
    void failingCallGivesNoAck_data();
    void failingCallGivesNoAck();
    void posixCallOrder();
    void posixFailingCall_data();
    void posixFailingCall();
    void repeatAfterFailingCall_data();
    void repeatAfterFailingCall();
    void swappedStagingFile_data();
    void swappedStagingFile();
    void writeBeyondFileSizeLimit();
    void leftoverStagingLinkRemovedByName();
    void abandonedStagingCopy_data();
    void abandonedStagingCopy();
    void emptyStrangerUnderTheStagingName();
};

void StagingTest::init()
{
    g_calls.clear();
    g_failing.clear();
    g_recording = false;
}

void StagingTest::cleanup()
{
    g_recording = false;
}

// The engine completes the file, and only then answers its last message.
void StagingTest::completeBeforeAck()
{
    Session s;
    for (const QByteArray& message : threeFrames())
        s.send(message);
    QCOMPARE(s.store.calls, (QStringList{"begin AB37CDEF.01 @0", "store 0 100 @0", "store 1 100 @1", "store 2 100 @2",
                                         "complete @2"}));
    QCOMPARE(s.f.host.line, hex("06 06 06"));
    QCOMPARE(s.f.fileBytes(Name), slotted(threeFrames()));
}

void StagingTest::failingCallGivesNoAck_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("acks"); // ACKs before the failing message
    QTest::newRow("begin") << "begin" << 0;
    QTest::newRow("store") << "store" << 0;
    QTest::newRow("complete") << "complete" << 2;
}

// The failing message is not answered and is dropped; the device's repeat is
// stored afresh and completes the file.
void StagingTest::failingCallGivesNoAck()
{
    QFETCH(QString, call);
    QFETCH(int, acks);
    Session s;
    s.store.fail(call);
    const QByteArrayList frames = threeFrames();
    int sent = 0;
    for (; sent < frames.size(); ++sent) {
        try {
            s.send(frames[sent]);
        } catch (const DataFileError&) {
            break;
        }
    }
    QCOMPARE(s.f.host.line, QByteArray(acks, 0x06));
    QCOMPARE(s.engine.accumulatedLength(), 0);
    QCOMPARE(s.f.fileBytes(Name), OldContent);

    for (; sent < frames.size(); ++sent)
        s.send(frames[sent]);
    QCOMPARE(s.f.host.line, hex("06 06 06"));
    QCOMPARE(s.f.fileBytes(Name), slotted(frames));
    QVERIFY(!s.f.fileExists(Partial));
}

// The POSIX store: every byte written, the file synced, renamed, then the
// folder synced, and only then the ACK of the file's last frame.
void StagingTest::posixCallOrder()
{
    EngineFixture f(false);
    const QByteArrayList frames = threeFrames();
    allButTheLastFrame(f, frames);
    g_recording = true;
    f.send(frames[2]);
    g_recording = false;
    QCOMPARE(g_calls, (QStringList{"write", "fsync", "rename", "folder fsync"}));
    QCOMPARE(f.host.line, hex("06"));
    QCOMPARE(f.fileBytes(Name), slotted(frames));
}

void StagingTest::posixFailingCall_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("renamed"); // the new copy has taken the name already
    QTest::newRow("write") << "write" << false;
    QTest::newRow("fsync") << "fsync" << false;
    QTest::newRow("rename") << "rename" << false;
    QTest::newRow("folder fsync") << "folder fsync" << true;
}

void StagingTest::posixFailingCall()
{
    QFETCH(QString, call);
    QFETCH(bool, renamed);
    EngineFixture f(false);
    const QByteArrayList frames = threeFrames();
    allButTheLastFrame(f, frames);
    g_recording = true;
    g_failing = call;
    QVERIFY_THROWS_EXCEPTION(DataFileError, f.send(frames[2]));
    g_recording = false;
    QCOMPARE(f.host.line, QByteArray());
    QCOMPARE(f.engine.sessionState(), 2);
    if (!renamed)
        QCOMPARE(f.fileBytes(Name), OldContent);
}

void StagingTest::repeatAfterFailingCall_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("repeatCalls"); // the file system calls of the repeat
    QTest::addColumn<bool>("completes");
    QTest::newRow("write") << "write" << QStringList{"write", "fsync", "rename", "folder fsync"} << true;
    QTest::newRow("rename") << "rename" << QStringList{"write", "fsync", "rename", "folder fsync"} << true;
    // A sync that failed may have lost pages that a second sync no longer
    // sees: that copy never completes.
    QTest::newRow("fsync") << "fsync" << QStringList{} << false;
}

// The device repeats the last frame once its answer fails to come; the call
// that failed now succeeds.
void StagingTest::repeatAfterFailingCall()
{
    QFETCH(QString, call);
    QFETCH(QStringList, repeatCalls);
    QFETCH(bool, completes);
    EngineFixture f(false);
    const QByteArrayList frames = threeFrames();
    allButTheLastFrame(f, frames);
    g_recording = true;
    g_failing = call;
    QVERIFY_THROWS_EXCEPTION(DataFileError, f.send(frames[2]));
    g_failing.clear();
    g_calls.clear();
    bool failed = false;
    try {
        f.send(frames[2]);
    } catch (const DataFileError&) {
        failed = true;
    }
    g_recording = false;
    QCOMPARE(g_calls, repeatCalls);
    QCOMPARE(failed, !completes);
    if (completes) {
        QCOMPARE(f.host.line, hex("06"));
        QCOMPARE(f.fileBytes(Name), slotted(frames));
        QVERIFY(!f.fileExists(Partial));
        return;
    }
    QCOMPARE(f.host.line, QByteArray());
    QCOMPARE(f.fileBytes(Name), OldContent);
    f.engine.returnToIdle();
    QCOMPARE(f.fileBytes(Partial), slotted(frames));
}

void StagingTest::swappedStagingFile_data()
{
    QTest::addColumn<int>("before"); // the frame before which the swap is made
    QTest::newRow("before frame 2") << 1;
    QTest::newRow("before the last frame") << 2;
}

// Someone puts a link to a file outside the folder under the staging name.
void StagingTest::swappedStagingFile()
{
    QFETCH(int, before);
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim");
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }
    EngineFixture f(false);
    f.putFile(Name, OldContent);
    f.send(wakeUp());
    f.send(Header);
    const QByteArrayList frames = threeFrames();
    for (int i = 0; i < before; ++i)
        f.send(frames[i]);
    QVERIFY(QFile::remove(f.path(Partial)));
    std::filesystem::create_symlink(victim.toStdString(), f.path(Partial).toStdString());
    f.host.forget();

    int acks = 0;
    bool failed = false;
    for (int i = before; i < frames.size() && !failed; ++i) {
        try {
            f.send(frames[i]);
            ++acks;
        } catch (const DataFileError&) {
            failed = true;
        }
    }
    QVERIFY(failed);
    // Frames before the last went into the file held open; the last one, which
    // would complete it, is never acknowledged.
    QCOMPARE(acks, frames.size() - 1 - before);
    QCOMPARE(f.host.line, QByteArray(acks, 0x06));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("outside"));
    QVERIFY(!QFileInfo(f.path(Name)).isSymLink());
    QCOMPARE(f.fileBytes(Name), OldContent);
}

// A write that the system refuses (here: past the process's file-size limit)
// is a data-file error, not a message stored.
void StagingTest::writeBeyondFileSizeLimit()
{
    EngineFixture f(false);
    f.send(wakeUp());
    f.send(Header);
    f.send(frame(512, 0x17, 1));
    f.host.forget();

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 512;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        f.send(frame(100, 0x17, 2));
    } catch (const DataFileError&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(failed);
    QCOMPARE(f.host.line, QByteArray());
}

void StagingTest::abandonedStagingCopy_data()
{
    QTest::addColumn<int>("stored");     // frames stored before the end
    QTest::addColumn<bool>("failing");   // the next frame's write fails (a full disk)
    QTest::addColumn<bool>("lineLost");  // the end: the line lost, else a return to idle
    QTest::newRow("disk full at the first frame") << 0 << true << false;
    QTest::newRow("disk full at the first frame, line lost") << 0 << true << true;
    QTest::newRow("one frame, back to idle") << 1 << false << false;
    QTest::newRow("one frame, disk full at the second") << 1 << true << false;
    QTest::newRow("two frames, line lost") << 2 << false << true;
}

// A file that ends unfinished keeps every byte stored in its staging copy;
// a copy that took none is not left behind, as its line says.
void StagingTest::abandonedStagingCopy()
{
    QFETCH(int, stored);
    QFETCH(bool, failing);
    QFETCH(bool, lineLost);
    EngineFixture f(false);
    f.putFile(Name, OldContent);
    f.send(wakeUp());
    f.send(Header);
    const QByteArrayList frames = threeFrames();
    for (int i = 0; i < stored; ++i)
        f.send(frames[i]);
    if (failing) {
        g_recording = true;
        g_failing = QStringLiteral("write");
        QVERIFY_THROWS_EXCEPTION(DataFileError, f.send(frames[stored]));
        g_recording = false;
    }
    if (lineLost)
        f.engine.lineLost();
    else
        f.engine.returnToIdle();

    const QByteArray kept = slotted(frames.mid(0, stored));
    QCOMPARE(f.fileExists(Partial), stored > 0);
    if (stored > 0)
        QCOMPARE(f.fileBytes(Partial), kept);
    QCOMPARE(f.fileBytes(Name), OldContent);
    QVERIFY2(f.host.lines(LogId::Status).contains(EngineEventTexts::fileIncomplete(Name.toStdString(), stored > 0)),
             qPrintable(f.host.lines(LogId::Status).join('\n')));
}

// Whatever else was put under the staging name is no copy of the store's:
// it is never removed, empty or not.
void StagingTest::emptyStrangerUnderTheStagingName()
{
    EngineFixture f(false);
    f.send(wakeUp());
    f.send(Header);
    g_recording = true;
    g_failing = QStringLiteral("write");
    QVERIFY_THROWS_EXCEPTION(DataFileError, f.send(threeFrames().constFirst()));
    g_recording = false;
    QVERIFY(QFile::remove(f.path(Partial)));
    {
        QFile stranger(f.path(Partial));
        QVERIFY(stranger.open(QIODevice::WriteOnly));
    }
    f.engine.returnToIdle();
    QVERIFY(f.fileExists(Partial));
}

// A link left under the staging name is removed itself, never what it
// points to, and the new staging copy is a file of its own.
void StagingTest::leftoverStagingLinkRemovedByName()
{
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim");
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }
    EngineFixture f(false);
    std::filesystem::create_symlink(victim.toStdString(), f.path(Partial).toStdString());
    f.send(wakeUp());
    f.send(Header);
    f.send(frame(100, 0x17, 1));
    QCOMPARE(f.host.line, hex("06 06 06"));
    QVERIFY(!QFileInfo(f.path(Partial)).isSymLink());
    QCOMPARE(f.fileBytes(Partial), frame(100, 0x17, 1));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("outside"));
}

QTEST_GUILESS_MAIN(StagingTest)
#include "tst_engine_staging.moc"
