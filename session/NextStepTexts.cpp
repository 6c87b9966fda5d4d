#include "session/NextStepTexts.h"

#include "session/InstructionTexts.h"

namespace norvane {

namespace {

const QString Prefix = QStringLiteral("Co dalej: ");

QString direction(bool writeSession)
{
    return writeSession ? QStringLiteral("zapis") : QStringLiteral("odczyt");
}

QString command(bool writeSession)
{
    return writeSession ? QStringLiteral("\"norvane write\"") : QStringLiteral("\"norvane read\"");
}

} // namespace

QString windowNextStep(SessionEndKind end, bool writeSession)
{
    switch (end) {
    case SessionEndKind::DeviceEnded:
        return Prefix
               + QStringLiteral("urządzenie może rozpocząć kolejną sesję (\"%1\"); aby zakończyć i zwolnić port, "
                                "kliknij przycisk [Reset].")
                     .arg(deviceMenuItem(writeSession));
    case SessionEndKind::LineLost:
        return Prefix
               + QStringLiteral("sprawdź kabel i zasilanie urządzenia, kliknij przycisk [Reset] i ponownie "
                                "rozpocznij %1.")
                     .arg(direction(writeSession));
    case SessionEndKind::TimedOut:
        return Prefix
               + QStringLiteral("urządzenie przestało odpowiadać; kliknij przycisk [Reset], sprawdź urządzenie i "
                                "kabel, a potem ponownie rozpocznij %1.")
                     .arg(direction(writeSession));
    case SessionEndKind::DataFileFailed:
        return Prefix
               + QStringLiteral("kliknij przycisk [Reset], wybierz inny folder roboczy przyciskiem \"...\" "
                                "lub zwolnij miejsce na dysku i ponownie rozpocznij odczyt.");
    }
    return {};
}

QString commandNextStep(SessionEndKind end, bool writeSession, bool watch)
{
    const QString again = watch ? QStringLiteral("ponownie wybierz w urządzeniu \"%1\"; Ctrl-C kończy.")
                                      .arg(deviceMenuItem(writeSession))
                                : QStringLiteral("uruchom %1 ponownie.").arg(command(writeSession));
    switch (end) {
    case SessionEndKind::DeviceEnded:
        if (watch)
            return Prefix
                   + QStringLiteral("urządzenie może rozpocząć kolejną sesję (\"%1\"); Ctrl-C kończy.")
                         .arg(deviceMenuItem(writeSession));
        return Prefix
               + (writeSession ? QStringLiteral("nic więcej – urządzenie otrzymało pliki z folderu roboczego.")
                               : QStringLiteral("nic więcej – pliki z danymi są w folderze roboczym; "
                                                "\"norvane verify\" sprawdzi je z listą sum."));
    case SessionEndKind::LineLost:
        if (watch)
            return Prefix + QStringLiteral("podłącz urządzenie ponownie; sesja zacznie się sama, Ctrl-C kończy.");
        return Prefix + QStringLiteral("sprawdź kabel i zasilanie urządzenia i ") + again;
    case SessionEndKind::TimedOut:
        return Prefix + QStringLiteral("urządzenie przestało odpowiadać; sprawdź urządzenie i kabel i ") + again;
    case SessionEndKind::DataFileFailed:
        return Prefix
               + (watch ? QStringLiteral("zwolnij miejsce na dysku i ") + again
                        : QStringLiteral("zwolnij miejsce na dysku lub podaj inny folder roboczy opcją --dir i ")
                              + again);
    }
    return {};
}

QString transferCutNextStep(bool writeSession)
{
    return Prefix
           + (writeSession
                  ? QStringLiteral("urządzenie nie otrzymało całego pliku; kliknij przycisk [Zapis] i ponownie wybierz "
                                   "w urządzeniu \"%1\".")
                  : QStringLiteral("aby odebrać przerwany plik, kliknij przycisk [Odczyt] i ponownie wybierz "
                                   "w urządzeniu \"%1\"."))
                 .arg(deviceMenuItem(writeSession));
}

QString oldDataKeptNextStep()
{
    return Prefix
           + QStringLiteral("wybierz inny folder roboczy przyciskiem \"...\" albo kliknij przycisk [Odczyt] "
                            "i odpowiedz \"Tak\", aby nadpisać stare pliki.");
}

} // namespace norvane
