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
    int files = 0;
    qint64 bytes = 0;
    QString bytesMeaning; // "zapisano na dysku" or "wysłano"
    double seconds = 0;
    QStringList incomplete;
    QStringList missing;
    QStringList partial;
};
WindowSummary windowSummary(const QString &line);
