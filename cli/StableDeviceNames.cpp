/*
 * Groups the links of a folder by the device they resolve to, so one device can have several
 * names.
 */
#include "cli/StableDeviceNames.h"

#include <QDir>
#include <QFileInfo>

namespace norvane::cli {

QMap<QString, QStringList> stableDeviceNames(const QString& folder)
{
    QMap<QString, QStringList> names;
    // System lets in links to device files, which are left out otherwise.
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        // Empty for a link whose target is gone; such a link is skipped.
        const QString device = link.canonicalFilePath();
        if (link.isSymLink() && !device.isEmpty())
            names[device] << link.absoluteFilePath();
    }
    return names;
}

} // namespace norvane::cli
