#pragma once

#include "app/MainWindow.h"
#include "app/FolderDialog.h"
#include "app/PortDialog.h"

#include <QString>
#include <QStringList>

class QToolButton;

// The real program in this process, its three windows built as its main()
// builds them, after a settings file beside this executable has pointed COM1
// at portLink, set its speed and the working folder at workingFolder.
class NorvaneProgram {
public:
    NorvaneProgram(const QString &portLink, const QString &workingFolder, int baudRate = 19200);

    norvane::MainWindow &window() { return m_form1; }
    // Presses a toolbar button as the operator does.
    void click(QToolButton *button);
    QStringList statusLines() const;

private:
    // Written before the windows exist: the main window reads it when it is created.
    struct SettingsFile {
        SettingsFile(const QString &portLink, const QString &workingFolder, int baudRate);
    } m_settings;
    norvane::MainWindow m_form1;
    norvane::FolderDialog m_form2;
    norvane::PortDialog m_form3;
};
