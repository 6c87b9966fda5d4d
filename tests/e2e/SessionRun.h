#pragma once

#include "tests/support/DeviceSimulator.h"
#include "tests/support/ProgramUnderTest.h"

#include "tools/norvane-device/DeviceFile.h"

#include <QList>
#include <QString>
#include <QStringList>

class QToolButton;

// What the end-to-end tests share about running one session.

inline const QString ReadEnd = QStringLiteral("> ZAKOŃCZENIE SESJI ODCZYTU");
inline const QString WriteEnd = QStringLiteral("> ZAKOŃCZENIE SESJI ZAPISU");

QStringList namesOf(const QList<norvane::device::DeviceFile> &files);
QStringList prefixed(const QString &prefix, const QStringList &names);
// The last lines of a session: its own closing line, then the line the
// program adds when the simulator goes away with its end of the line.
QStringList endOfSession(const QString &closing);
// The status log's lines without the session's summary line and the lines
// that say what to do next (verifySaved and verifyLoaded check them).
QStringList withoutEndLines(const QStringList &lines);

// Starts the simulator on its pseudo-terminal behind link, presses button
// once it waits for the program, and keeps the program running until the
// simulator has ended and the program has seen the line go. Check
// QTest::currentTestFailed() afterwards.
void runSession(norvane::test::ProgramUnderTest &program, DeviceSimulator &device, const QString &link,
                QToolButton *button, const QString &command, const QStringList &arguments, int timeoutMs = 60000);

// Reset, and the program is idle again.
void resetProgram(norvane::test::ProgramUnderTest &program);

// After a read session: the simulator saved the files names and ended well,
// after wakeUps wake-up blocks and with no NAK and no resend; the program
// named each file as it stored it, and the working folder holds what the
// simulator kept of the files in expectedFolder.
void verifySaved(const norvane::test::ProgramUnderTest &program, const DeviceSimulator &save,
                 const QStringList &names, int wakeUps, const QString &expectedFolder, const QString &workingFolder);
// After a write session: the simulator asked for the files names after
// wakeUps wake-up blocks and received every one; the program named each file
// as it sent it, and receivedFolder and the working folder both hold the
// files of expectedFolder.
void verifyLoaded(const norvane::test::ProgramUnderTest &program, const DeviceSimulator &load,
                  const QStringList &names, int wakeUps, const QString &receivedFolder,
                  const QString &expectedFolder, const QString &workingFolder);
