#pragma once

#include "serial/PortSettings.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Lets QCOMPARE take PortSettings as a whole: equal when all five settings
// are, and shown with all five when they are not.
namespace norvane {

inline bool operator==(const PortSettings& a, const PortSettings& b)
{
    return a.PortNo == b.PortNo && a.BaudRate == b.BaudRate && a.DataBits == b.DataBits
           && a.StopBits == b.StopBits && a.Parity == b.Parity;
}

// Found by QTest through the argument's namespace; QTest frees the text.
inline char* toString(const PortSettings& settings)
{
    const QString text = QStringLiteral("PortNo=%1 BaudRate=%2 DataBits=%3 StopBits=%4 Parity=\"%5\"")
                             .arg(settings.PortNo)
                             .arg(settings.BaudRate)
                             .arg(settings.DataBits)
                             .arg(settings.StopBits)
                             .arg(settings.Parity);
    return qstrdup(text.toUtf8().constData());
}

} // namespace norvane

Q_DECLARE_METATYPE(norvane::PortSettings)
