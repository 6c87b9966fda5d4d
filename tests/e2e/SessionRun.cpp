#include "SessionRun.h"

#include "serial/SerialLine.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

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

QStringList endOfSession(const QString &closing)
{
    return {closing, QString::fromUtf8(norvane::ConnectionLostText)};
}

void runSession(NorvaneProgram &program, DeviceSimulator &device, QToolButton *button, const QString &command,
                const QStringList &arguments, int timeoutMs)
{
    QVERIFY2(device.start(command, QStringList{"--answer-timeout", "10000"} + arguments), device.transcript());
    QSignalSpy finished(&device.process(), &QProcess::finished);
    program.click(button);
    QVERIFY(!program.window().readButton()->isEnabled());
    // A real event loop while the simulator runs: the program answers as it does for an operator.
    QVERIFY2(finished.count() > 0 || finished.wait(timeoutMs), "the simulator did not end");
    // The simulated device took its end of the line with it, and the program noticed.
    QTRY_COMPARE(program.statusLines().value(program.statusLines().size() - 1),
                 QString::fromUtf8(norvane::ConnectionLostText));
}

void resetProgram(NorvaneProgram &program)
{
    program.click(program.window().resetButton());
    QVERIFY(program.window().readButton()->isEnabled());
    QVERIFY(program.window().writeButton()->isEnabled());
    QVERIFY(program.statusLines().contains(QStringLiteral("ABY ROZPOCZĄĆ:")));
}
