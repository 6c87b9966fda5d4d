// The settings file's library as an executable of its own: it shows what the
// settings and the line values link. --version names the file it would read.
#include "lineformat/LineValues.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const norvane::LoadedSettings loaded = norvane::loadSettings(norvane::settingsFilePath(), QString());
    std::printf("norvane settings %s, %s\n", qPrintable(norvane::settingsFilePath()),
                qPrintable(norvane::comPortName(loaded.port.portNo)));
    return 0;
}
