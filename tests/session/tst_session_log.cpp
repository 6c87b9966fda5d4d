// The session log: one timestamped line per event, kept across sessions and
// moved aside once it grows past its limit.
#include "session/SessionLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace norvane;

namespace {

QByteArrayList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that ends in a newline splits into one empty piece too many: "a\nb\n" gives "a", "b"
    // and "". An empty file gives just the empty piece, so it counts as no lines, as does a file
    // that cannot be opened.
    QByteArrayList lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class SessionLogTest : public QObject {
    Q_OBJECT
private slots:
    void appendsTimestampedLines();
    void makesItsFolder();
    void movesAsideWhenFull();
    void movesAsideWhileOpen();
    void linesReachTheFileWithinTheInterval();
};

void SessionLogTest::appendsTimestampedLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sessions.log");
    SessionLog(path).write("first");
    SessionLog(path).write("zażółć \"quoted\"");
    const QByteArrayList lines = linesOf(path);
    QCOMPARE(lines.size(), 2);
    for (const QByteArray& line : lines)
        QVERIFY2(QDateTime::fromString(QString::fromUtf8(line.left(line.indexOf(' '))), Qt::ISODateWithMs).isValid(), line);
    // Each line names the process that wrote it, so that two front ends'
    // lines in one log can be told apart.
    const QByteArray process = " pid=" + QByteArray::number(QCoreApplication::applicationPid());
    QVERIFY2(lines[0].endsWith(" first" + process), lines[0]);
    QVERIFY2(lines[1].endsWith(QString(" zażółć \"quoted\"").toUtf8() + process), lines[1]);
}

void SessionLogTest::makesItsFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/sessions.log");
    SessionLog(path).write("event");
    QCOMPARE(linesOf(path).size(), 1);
}

void SessionLogTest::movesAsideWhenFull()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sessions.log");
    // One byte over the limit, so the next write has to move the file first. The older ".1" file
    // already holds the name it moves to and must give way, its content lost.
    const QByteArray full(SessionLog::RotateBytes + 1, 'x');
    QFile older(path + ".1");
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("oldest");
    older.close();
    QFile current(path);
    QVERIFY(current.open(QIODevice::WriteOnly));
    current.write(full);
    current.close();

    SessionLog(path).write("after");
    QCOMPARE(linesOf(path).size(), 1);
    QFile moved(path + ".1");
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), full);
}

// One log that grows past the limit in a long run moves aside too.
void SessionLogTest::movesAsideWhileOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sessions.log");
    SessionLog log(path);
    const QString event = QString("file-received name=1A370B05.01 size=1300 complete=yes");
    while (QFileInfo(path).size() <= SessionLog::RotateBytes) {
        log.write(event);
        log.flush();
    }
    QVERIFY(!QFile::exists(path + ".1"));
    log.write("after");
    log.flush();
    QVERIFY(QFile::exists(path + ".1"));
    QCOMPARE(linesOf(path).size(), 1);
    QVERIFY(linesOf(path).constFirst().contains(" after pid="));
}

// Lines gather while the log stays open, and reach the file with the
// interval's timer, without a further line or a flush.
void SessionLogTest::linesReachTheFileWithinTheInterval()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sessions.log");
    SessionLog log(path);
    log.write("first");
    log.write("second");
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(path).size(), 2, 2 * SessionLog::FlushIntervalMs);

    log.write("third");
    log.flush();
    QCOMPARE(linesOf(path).size(), 3);
}

QTEST_GUILESS_MAIN(SessionLogTest)
#include "tst_session_log.moc"
