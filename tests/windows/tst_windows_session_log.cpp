// The session log on Windows, where the window and the command line may
// write it at once: either one rotates it while the other holds it, and a
// program that holds it without sharing its removal only puts the rotation
// off to a later line.
#include "session/SessionLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <qt_windows.h>

using namespace norvane;

namespace {

// Writes to sessions.log through SessionLog until it is over its limit, then checks which lines
// stand in the log and which in the rotated copy, whose name ends in ".1". fill() stops just past
// the limit, so the next line written is the one that should rotate. linesOf() reads either file
// back without the empty piece that follows the last line break. One test has two logs on one
// path, the other a foreign handle that prevents the rename.
QList<QByteArray> linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

void fill(SessionLog& log, const QString& path)
{
    // A new QFileInfo each time reads the size from disk again, and the flush makes sure the line
    // just written is counted in it.
    while (QFileInfo(path).size() <= SessionLog::RotateBytes) {
        log.write(QStringLiteral("file-received name=1A370B05.01 size=1300 complete=yes"));
        log.flush();
    }
}

} // namespace

class WindowsSessionLogTest : public QObject {
    Q_OBJECT

private slots:
    void twoWritersOneRotates();
    void rotationWaitsForAHolder();
};

void WindowsSessionLogTest::twoWritersOneRotates()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sessions.log");
    SessionLog window(path);
    SessionLog commandLine(path);
    // Written first of all, so it has to be the first line of the rotated file later on.
    window.write("window-start");
    window.flush();
    fill(commandLine, path);

    // The log is now over RotateBytes, so this line starts a new file while the other SessionLog
    // still exists.
    commandLine.write("command-line-after");
    commandLine.flush();

    QVERIFY(QFile::exists(path + ".1"));
    QVERIFY(linesOf(path + ".1").constFirst().contains(" window-start pid="));
    // One line shows that the rotation came before the write, not after it.
    QCOMPARE(linesOf(path).size(), 1);
    QVERIFY(linesOf(path).constFirst().contains(" command-line-after pid="));
}

void WindowsSessionLogTest::rotationWaitsForAHolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sessions.log");
    SessionLog log(path);
    fill(log, path);
    const HANDLE holder = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    // Counted while the file is over its limit, so the next line would normally rotate it.
    const qsizetype before = linesOf(path).size();

    log.write("while-held");
    log.flush();

    QVERIFY(!QFile::exists(path + ".1"));
    // The holder shares writing, so the line is still added to the old file and is not lost.
    QCOMPARE(linesOf(path).size(), before + 1);
    QVERIFY(linesOf(path).constLast().contains(" while-held pid="));

    CloseHandle(holder);
    // The same object tries the rotation again with its next line; it need not be opened anew.
    log.write("let-go");
    log.flush();
    QVERIFY(QFile::exists(path + ".1"));
    // The line written meanwhile leaves with the old file, and "let-go" stands alone in the new
    // one.
    QVERIFY(linesOf(path + ".1").constLast().contains(" while-held pid="));
    QCOMPARE(linesOf(path).size(), 1);
}

QTEST_GUILESS_MAIN(WindowsSessionLogTest)
#include "tst_windows_session_log.moc"
