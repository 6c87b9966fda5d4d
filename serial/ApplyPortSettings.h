#pragma once

#include "lineformat/PortSettings.h"

#include <functional>

namespace norvane {

class SerialLine;

// Box shown when the settings cannot be given to the port.
inline constexpr char SettingsErrorText[] = "Niewłaściwe ustawienia portu szeregowego";
inline constexpr char SettingsErrorCaption[] = "Błąd konfiguracji COM";

// Closes the port and hands it the recognised values of settings; any other
// value leaves that property as it was. Should setting one fail, the ones set
// before it keep their new values and showSettingsError is called.
void applyPortSettings(SerialLine& port, const PortSettings& settings,
                       const std::function<void()>& showSettingsError);

} // namespace norvane
