#include "session/SessionTuning.h"

#include "serial/SerialLine.h"
#include "session/SettleTime.h"

namespace norvane {

SessionTuning readSessionTuning(const QString& path, const SerialLine& port)
{
    const int settleDefault =
        defaultSettleMs(port.baudRate(), bitsPerCharacter(port.dataBits(), port.parity(), port.stopBits()));
    return SessionTuning{readRangedSetting(path, settingskeys::SettleMs, settleDefault),
                         readRangedSetting(path, settingskeys::HeadWaitMs),
                         readRangedSetting(path, settingskeys::Keep)};
}

} // namespace norvane
