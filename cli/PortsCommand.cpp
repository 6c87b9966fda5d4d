/*
 * Prints the port inventory as text blocks, one per device. runPortsCommand settles help and stray
 * arguments first, then names the settings file, takes the inventory and prints what entryLines
 * builds for each entry. entryLines in turn joins the results of comLine and usbLine with the
 * stable names and the access verdict.
 */
#include "cli/PortsCommand.h"

#include "cli/ErrorPrefix.h"
#include "cli/ExitStatus.h"
#include "cli/HelpText.h"
#include "cli/PortInventory.h"
#include "platform/Console.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFileInfo>

namespace norvane::cli {

namespace {

QString comLine(const PortEntry& entry)
{
    // Without a COM number the line suggests a [Ports] mapping, with the first stable name if
    // there is one and the device path otherwise.
    if (entry.comNames.isEmpty()) {
        const QString name = entry.stableNames.value(0, entry.device);
        return QStringLiteral("  COM: brak; aby go użyć, wpisz w kestro.ini: [Ports] COM1=%1").arg(name);
    }
    // With COM1 mapped in the settings, COM3 leading here by default and either one selected, this
    // gives "COM1 ([Ports]), COM3, wybrany w [Com] PortNo".
    QStringList named;
    for (const QString& com : entry.comNames)
        named << (entry.comsInSettings.contains(com) ? com + QStringLiteral(" ([Ports])") : com);
    return QStringLiteral("  COM: %1%2")
        .arg(named.join(QStringLiteral(", ")), entry.selected ? QStringLiteral(", wybrany w [Com] PortNo") : QString());
}

QString usbLine(const PortEntry& entry)
{
    QStringList parts;
    // Empty parts are left out, and a description equal to the manufacturer is shown once.
    for (const QString& part : {entry.usbIds, entry.manufacturer, entry.description}) {
        if (!part.isEmpty() && !parts.contains(part))
            parts << part;
    }
    if (!entry.serialNumber.isEmpty())
        parts << QStringLiteral("nr seryjny %1").arg(entry.serialNumber);
    return parts.isEmpty() ? QString() : QStringLiteral("  USB: ") + parts.join(QStringLiteral(", "));
}

QStringList entryLines(const PortEntry& entry)
{
    QStringList lines{QDir::toNativeSeparators(entry.device), comLine(entry)};
    for (const QString& name : entry.stableNames)
        lines << QStringLiteral("  Nazwa stała: %1").arg(name);
    // The USB IDs decide the case: without them a listed device adds an empty string as a
    // placeholder.
    if (entry.usbIds.isEmpty())
        lines << (entry.listedBySystem ? QString() : QStringLiteral("  Nie ma go w spisie portów systemu."));
    else
        lines << usbLine(entry);
    lines << (entry.access.mayOpen ? QStringLiteral("  Dostęp: można otworzyć")
                                   : QStringLiteral("  Dostęp: nie – %1").arg(entry.access.reason));
    // Drops that placeholder, which would otherwise print as a blank line inside the block.
    lines.removeAll(QString());
    return lines;
}

} // namespace

int runPortsCommand(const QStringList& arguments)
{
    const QStringList rest = arguments.mid(2);
    // Help counts only as the sole argument: "--help x" falls through to the usage error, which
    // names "--help".
    if (rest == QStringList{QStringLiteral("--help")} || rest == QStringList{QStringLiteral("-h")}) {
        printOut(commandHelpText(arguments.value(1)));
        return toInt(ExitStatus::Success);
    }
    if (!rest.isEmpty()) {
        printErr(commandErrorPrefix(QStringLiteral("ports")) + QStringLiteral("nie przyjmuje argumentów (%1).").arg(rest.first()));
        return toInt(ExitStatus::UsageError);
    }

    const QString settingsPath = settingsFilePath();
    // A missing settings file changes only this line; the inventory is taken either way.
    printOut(QFileInfo::exists(settingsPath)
                 ? QStringLiteral("Plik ustawień: %1").arg(QDir::toNativeSeparators(settingsPath))
                 : QStringLiteral("Plik ustawień: %1 (nie istnieje: ustawienia domyślne)")
                       .arg(QDir::toNativeSeparators(settingsPath)));
    const QList<PortEntry> entries = takePortInventory(settingsPath);
    if (entries.isEmpty())
        printOut(QStringLiteral("Nie znaleziono portów szeregowych."));
    for (const PortEntry& entry : entries) {
        printOut(QString());
        printOut(entryLines(entry).join(QLatin1Char('\n')));
    }
    return toInt(ExitStatus::Success);
}

} // namespace norvane::cli
