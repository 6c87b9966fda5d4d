#pragma once

#include "lineformat/PortSettings.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Lets QCOMPARE take PortSettings as a whole: equal when all five settings
// are, and shown with all five when they are not.
namespace norvane {

inline bool operator==(const PortSettings& a, const PortSettings& b)
{
    return a.portNo == b.portNo && a.baudRate == b.baudRate && a.dataBits == b.dataBits
           && a.stopBits == b.stopBits && a.parity == b.parity;
}

// Found by QTest through the argument's namespace; QTest frees the text.
inline char* toString(const PortSettings& settings)
{
    const QString text = QStringLiteral("PortNo=%1 BaudRate=%2 DataBits=%3 StopBits=%4 Parity=\"%5\"")
                             .arg(settings.portNo)
                             .arg(settings.baudRate)
                             .arg(settings.dataBits)
                             .arg(settings.stopBits)
                             .arg(settings.parity);
    return qstrdup(text.toUtf8().constData());
}

} // namespace norvane

Q_DECLARE_METATYPE(norvane::PortSettings)
