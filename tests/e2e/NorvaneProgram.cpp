/*
 * Writes the settings beside the test executable, then builds the program's windows in this
 * process and shows the main one. Member order sets the sequence: the settings come first because
 * the main window reads them as it is created, and both dialogs follow because they take its
 * address. Clicks and status lines then go straight to that window's widgets.
 */
#include "NorvaneProgram.h"

#include "app/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>

NorvaneProgram::SettingsFile::SettingsFile(const QString &portLink, const QString &workingFolder, int baudRate)
{
    // The session log goes to the test's own folder, not the user's.
    qputenv("XDG_DATA_HOME", QDir(QCoreApplication::applicationDirPath()).filePath("data").toUtf8());
    QApplication::setApplicationName(QStringLiteral("norvane"));
    QApplication::setApplicationDisplayName(norvane::ApplicationTitle);
    QFile ini(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kestro.ini")));
    // The two-string arg() fills %1 and %2 in one pass, which leaves %3 for the speed.
    const QString text = QStringLiteral("[Com]\nPortNo=1\nBaudRate=%3\nDataBits=8\nParity=E\nStopBits=1\n"
                                        "[Settings]\nDefaultDir=%1\n"
                                        "[Ports]\nCOM1=%2\n")
                             .arg(workingFolder, portLink)
                             .arg(baudRate);
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(ini.fileName()));
}

NorvaneProgram::NorvaneProgram(const QString &portLink, const QString &workingFolder, int baudRate)
    : m_settings(portLink, workingFolder, baudRate), m_form2(&m_form1), m_form3(&m_form1)
{
    m_form1.setDialogs(&m_form2, &m_form3);
    m_form1.show();
}

void NorvaneProgram::click(QToolButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

QStringList NorvaneProgram::statusLines() const
{
    return m_form1.statusLog()->lines();
}
