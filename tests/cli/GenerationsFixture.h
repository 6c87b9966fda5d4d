#pragma once

#include "CommandFixture.h"

#include "tools/norvane-device/FileGenerator.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the command-line tests of generations share: read sessions of the
// real program against the simulator on its USB line model, each sending one
// set of data files, and the sets and folders they compare.

extern const QStringList UsbLine;

// kestro.ini for COM1 on line and the working folder, with more sections
// after them.
QString settingsText(const QString& line, const QString& folder, const QString& more = {});
// The data files of a folder only, by name.
QMap<QString, QByteArray> dataFilesOf(const QString& folder);
void writeFiles(const QString& folder, const QMap<QString, QByteArray>& files);
// The data files the PC stores for these device files, by name.
QMap<QString, QByteArray> storedFiles(const QList<norvane::device::DeviceFile>& files);
// A device file of the generator's under another name.
norvane::device::DeviceFile named(norvane::device::DeviceFile file, const QString& name);

class GenerationsFixture : public CommandFixture {
    Q_OBJECT

protected:
    // A read session of the device sending the files of set; the program's
    // exit status, or -1 when the simulator did not take part.
    int readSession(const QMap<QString, QByteArray>& set, const QStringList& options = {"--overwrite"});
    // The working folder's generations, by name.
    QStringList generations() const;
    QString generationPath(const QString& stamp) const { return working() + "/.norvane/history/" + stamp; }

private:
    int m_sets = 0; // the device's folders so far
};
