/*
 * Runs one session between the program's window and the device simulator, then compares what each
 * side reports with the files on disk. A test calls runSession, then verifySaved or verifyLoaded,
 * and resetProgram only after that, because the checks read the status log the session left
 * behind. A failed check inside these helpers returns only from the helper it is in, so the caller
 * has to look at QTest::currentTestFailed() before it goes on.
 */
#include "SessionRun.h"

#include "serial/SerialLine.h"
#include "session/NextStepTexts.h"
#include "tests/support/FolderContents.h"
#include "tests/support/SummaryLine.h"

#include <QDir>
#include <QFileInfo>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace norvane::test;

// Keeps the order of files, which matters because the status log is compared line by line in that
// order.
QStringList namesOf(const QList<norvane::device::DeviceFile> &files)
{
    QStringList names;
    for (const norvane::device::DeviceFile &file : files)
        names.append(file.fileName());
    return names;
}

QStringList prefixed(const QString &prefix, const QStringList &names)
{
    QStringList lines;
    for (const QString &name : names)
        lines.append(prefix + name);
    return lines;
}

// Leaves out the summary and next-step lines, so compare it with a log that has been through
// withoutEndLines.
QStringList endOfSession(const QString &closing)
{
    return {closing, QString::fromUtf8(norvane::ConnectionLostText)};
}

// Picks lines by their content, not their position, so other lines, such as one about rejected
// data, stay where they were among the file lines.
QStringList withoutEndLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!windowSummary(line).found && !isNextStepLine(line))
            kept.append(line);
    }
    return kept;
}

void runSession(norvane::test::ProgramUnderTest &program, DeviceSimulator &device, const QString &link,
                QToolButton *button, const QString &command, const QStringList &arguments, int timeoutMs)
{
    QVERIFY2(device.startOnPty(link, command, QStringList{"--answer-timeout", "10000"} + arguments),
             device.transcript());
    // The spy exists before the click so that an early end is counted too: wait() sees only a
    // signal emitted after it is called, hence the look at count() first.
    QSignalSpy finished(&device.process(), &QProcess::finished);
    QTest::mouseClick(button, Qt::LeftButton);
    // The read button is disabled during write sessions as well, so this one check shows for
    // either direction that the click started a session.
    QVERIFY(!readButton(program.mainWindow)->isEnabled());
    // A real event loop while the simulator runs: the program answers as it does for an operator.
    QVERIFY2(finished.count() > 0 || finished.wait(timeoutMs), "the simulator did not end");
    // The simulated device took its end of the line with it, and the program noticed.
    const norvane::LogView *status = statusLog(program.mainWindow);
    // Retried, because the simulator's exit and the program noticing the lost line are separate
    // events that may arrive in either order.
    QTRY_VERIFY(status->lines().contains(QString::fromUtf8(norvane::ConnectionLostText)));
}

void resetProgram(norvane::test::ProgramUnderTest &program)
{
    QTest::mouseClick(resetButton(program.mainWindow), Qt::LeftButton);
    QVERIFY(readButton(program.mainWindow)->isEnabled());
    QVERIFY(writeButton(program.mainWindow)->isEnabled());
    QVERIFY(statusLog(program.mainWindow)->lines().contains(QStringLiteral("ABY ROZPOCZĄĆ:")));
}

namespace {

// The status log of a session that ended well: a line per file, the closing
// line, the summary and what to do next, then the line lost when the
// simulator went and what to do after that. The summary counts the files and
// their bytes as they lie in the working folder.
void verifyStatusLog(const norvane::test::ProgramUnderTest &program, const QString &prefix, const QStringList &names,
                     const QString &closing, bool write, const QString &workingFolder)
{
    using norvane::SessionEndKind;
    const QStringList lines = statusLog(program.mainWindow)->lines();
    // For two names that makes seven lines: files at 0 and 1, the closing line at 2, the summary
    // at 3 and the three end lines at 4 to 6. A mismatch returns here, so the indexing below stays
    // in range.
    QCOMPARE(lines.size(), names.size() + 5);
    QCOMPARE(lines.mid(0, names.size() + 1), prefixed(prefix, names) + QStringList{closing});
    const QStringList ends{norvane::windowNextStep(SessionEndKind::DeviceEnded, write),
                           QString::fromUtf8(norvane::ConnectionLostText),
                           norvane::windowNextStep(SessionEndKind::LineLost, write)};
    QCOMPARE(lines.mid(names.size() + 2), ends);
    const WindowSummary summary = windowSummary(lines[names.size() + 1]);
    QVERIFY2(summary.found, qPrintable(lines[names.size() + 1]));
    // Added up from the disk after the session; a file that does not exist adds 0, so the total
    // then falls short.
    qint64 bytes = 0;
    for (const QString &name : names)
        bytes += QFileInfo(QDir(workingFolder).filePath(name)).size();
    QCOMPARE(summary.files, names.size());
    QCOMPARE(summary.bytes, bytes);
    QCOMPARE(summary.bytesMeaning, write ? QStringLiteral("wysłano") : QStringLiteral("zapisano na dysku"));
    QVERIFY(summary.seconds > 0);
    QVERIFY(summary.incomplete.isEmpty());
    QVERIFY(summary.missing.isEmpty());
    QVERIFY(summary.partial.isEmpty());
}

} // namespace

void verifySaved(const norvane::test::ProgramUnderTest &program, const DeviceSimulator &save,
                 const QStringList &names, int wakeUps, const QString &expectedFolder, const QString &workingFolder)
{
    qInfo().noquote() << save.readableSummary().join(QLatin1Char('\n'));
    QVERIFY2(save.status() == 0, save.transcript());
    QCOMPARE(save.summary().value("files"), QString::number(names.size()));
    QCOMPARE(save.summary().value("naks"), QStringLiteral("0"));
    QCOMPARE(save.summary().value("resends"), QStringLiteral("0"));
    QCOMPARE(save.summary().value("wakeups"), QString::number(wakeUps));
    verifyStatusLog(program, QStringLiteral("Zapis do pliku "), names, ReadEnd, false, workingFolder);
    if (QTest::currentTestFailed())
        return;
    // The count is checked as well because two folders lacking the same file would still compare
    // equal. The comparison covers whole folders, so a leftover file in the working folder fails
    // it too.
    const QMap<QString, QByteArray> expected = folderContents(expectedFolder);
    QCOMPARE(expected.size(), names.size());
    QCOMPARE(folderContents(workingFolder), expected);
}

void verifyLoaded(const norvane::test::ProgramUnderTest &program, const DeviceSimulator &load,
                  const QStringList &names, int wakeUps, const QString &receivedFolder,
                  const QString &expectedFolder, const QString &workingFolder)
{
    qInfo().noquote() << load.readableSummary().join(QLatin1Char('\n'));
    // A session that asks for a name the program does not have ends with another status, so this
    // check suits only sessions where every name exists.
    QVERIFY2(load.status() == 0, load.transcript());
    QCOMPARE(load.summary().value("files"), QString::number(names.size()));
    QCOMPARE(load.summary().value("missing"), QStringLiteral("0"));
    QCOMPARE(load.summary().value("wakeups"), QString::number(wakeUps));
    verifyStatusLog(program, QStringLiteral("Odczyt z pliku "), names, WriteEnd, true, workingFolder);
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QByteArray> expected = folderContents(expectedFolder);
    QCOMPARE(folderContents(receivedFolder), expected);
    // Sending must leave the program's own files as they were, so the source folder is compared as
    // well as the received one.
    QCOMPARE(folderContents(workingFolder), expected);
}
