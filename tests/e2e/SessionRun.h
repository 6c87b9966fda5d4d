#pragma once

#include "DeviceSimulator.h"
#include "NorvaneProgram.h"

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

// Starts the simulator, presses button once it waits for the program, and
// keeps the program running until the simulator has ended and the program has
// seen the line go. Check QTest::currentTestFailed() afterwards.
void runSession(NorvaneProgram &program, DeviceSimulator &device, QToolButton *button, const QString &command,
                const QStringList &arguments, int timeoutMs = 60000);

// Reset, and the program is idle again.
void resetProgram(NorvaneProgram &program);
