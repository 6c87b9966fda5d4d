#include "session/InstructionTexts.h"

namespace norvane {

namespace {

QStringList startInstructions(const QString& ready, const QString& deviceOption)
{
    return {
        ready,
        QString(),
        QString(),
        QStringLiteral("UWAGA:"),
        QStringLiteral("   Jeżeli program nie odpowiada po wyborze"),
        QStringLiteral("   opcji \"%1\" w urządzeniu ,").arg(deviceOption),
        QStringLiteral("   kliknij przycisk [Reset] lub zamknij"),
        QStringLiteral("   i ponownie uruchom program."),
    };
}

} // namespace

QStringList idleInstructions()
{
    return {
        QString(),
        QStringLiteral("ABY ROZPOCZĄĆ:"),
        QString(),
        QStringLiteral("1. Kliknij przycisk \"...\" aby wybrać folder roboczy."),
        QString(),
        QStringLiteral("2. Upewnij się, czy urządzenie jest załączone "),
        QStringLiteral("    przed kliknięciem przycisku [Odczyt] "),
        QStringLiteral("    lub przycisku [Zapis]. "),
    };
}

QStringList readStartInstructions()
{
    // The direction is seen from the device: a read session here needs its save item, hence false,
    // and a write session its read item.
    return startInstructions(QStringLiteral("> Gotowość do odczytu..."), deviceMenuItem(false));
}

QStringList writeStartInstructions()
{
    return startInstructions(QStringLiteral("> Gotowość do zapisu..."), deviceMenuItem(true));
}

QString deviceMenuItem(bool writeSession)
{
    return writeSession ? QStringLiteral("FILES READ FROM FL-1") : QStringLiteral("FILES SAVE TO FL-1");
}

} // namespace norvane
