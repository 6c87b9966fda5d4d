#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The fields of the machine-readable summary line ("summary: key=value ...")
// that norvane-device and the program's commands print on stdout; empty
// when there is none.
QMap<QString, QString> summaryFields(const QString &output);

// The window's summary of a session, read back from its status line
// ("Podsumowanie sesji: ..."); found is false for any other line.
struct WindowSummary {
    bool found = false;
    QString folder;
    int files = 0;
    qint64 bytes = 0;
    QString bytesMeaning; // "zapisano na dysku" or "wysłano"
    double seconds = 0;
    QStringList incomplete;
    QStringList missing;
    QStringList partial;
    // A read session's files against the set it began with; -1 for a write session.
    int newFiles = -1;
    int changed = -1;
    int unchanged = -1;
    int replaced = 0;
    // The new or changed files named, and the "i N innych" after them.
    QStringList named;
    int others = 0;
    // "kopia poprzednich plików: ..." less its words; empty for a write session.
    QString history;
};
WindowSummary windowSummary(const QString &line);
