#pragma once

#include <QMap>
#include <QString>

// The fields of the machine-readable summary line ("summary: key=value ...")
// that norvane-device and the program's commands print on stdout; empty
// when there is none.
QMap<QString, QString> summaryFields(const QString &output);
