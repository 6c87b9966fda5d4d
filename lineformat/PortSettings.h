#pragma once

#include <QString>

namespace norvane {

// The five serial settings the operator chooses. Nothing restricts them to the
// values the settings dialog offers: unknown values stay in memory, are ignored
// when applied to the port and are saved back as they are.
struct PortSettings {
    int portNo = 0;   // 1 means "COM1"
    int baudRate = 0; // bits per second
    int dataBits = 0;
    int stopBits = 0;
    QString parity;   // "E", "O" or "N", compared exactly
};

} // namespace norvane
