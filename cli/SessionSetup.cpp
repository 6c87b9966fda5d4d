/*
 * Merges the settings file with the command line, applies the result to the port and reports what
 * the port did not accept. The port itself is the judge: values are applied first and then read
 * back, and a difference becomes an error or a warning depending on where the value came from. The
 * caller has to look at error before it uses the rest of the setup.
 */
#include "cli/SessionSetup.h"

#include "cli/LineFormatText.h"
#include "cli/SessionOptions.h"
#include "lineformat/LineValues.h"
#include "serial/ApplyPortSettings.h"
#include "serial/SerialLine.h"
#include "session/SessionSettings.h"

namespace norvane::cli {

namespace {

// The port keeps a value it does not take, as the window's does: a value
// from the command line is refused, one from the file only noted.
class TakenCheck {
public:
    explicit TakenCheck(SessionSetup& setup) : m_setup(setup) {}

    void check(bool fromCommandLine, const QString& option, const QString& key, const QString& wanted,
               const QString& taken)
    {
        // The first error stays; after it, later differences add neither errors nor warnings.
        if (wanted == taken || !m_setup.error.isEmpty())
            return;
        if (fromCommandLine)
            m_setup.error = QStringLiteral("--%1 %2: port szeregowy nie przyjmuje tej wartości (zobacz norvane --help).")
                                .arg(option, wanted);
        else
            m_setup.warnings << QStringLiteral("%1=%2 w pliku ustawień nie jest obsługiwane; przyjęto %3.")
                                    .arg(key, wanted, taken);
    }

private:
    // Results go straight into the caller's setup, which must outlive this object.
    SessionSetup& m_setup;
};

} // namespace

SessionSetup configureSession(SerialLine& port, const SessionOptions& options)
{
    SessionSetup setup;
    const SessionSettings loaded = loadSessionSettings();
    setup.settingsPath = loaded.path;
    if (loaded.fileRefused)
        setup.warnings << settingsFileRefusedText(loaded.path);
    for (const BadValue& bad : loaded.badValues)
        setup.warnings << QStringLiteral("%1 w pliku ustawień: %2; przyjęto wartość domyślną.").arg(bad.key, bad.message);

    // The file's values are the base and each given option replaces one: 9600 8N1 in the file with
    // --baud 19200 asks for 19200 8N1.
    PortSettings wanted = loaded.port;
    const int comNumber = comPortNumber(options.port.value_or(QString()));
    // A given port that yields no COM number is taken as a device path; portNo then keeps the
    // file's value.
    const bool devicePath = options.port && comNumber == 0;
    if (comNumber > 0)
        wanted.portNo = comNumber;
    if (options.baudRate)
        wanted.baudRate = *options.baudRate;
    if (options.dataBits)
        wanted.dataBits = *options.dataBits;
    if (options.parity)
        wanted.parity = *options.parity;
    if (options.stopBits)
        wanted.stopBits = *options.stopBits;

    applyPortSettings(port, wanted, [&] { setup.error = QString::fromUtf8(SettingsErrorText); });
    // This must follow applyPortSettings, which names the port after portNo and would replace the
    // path.
    if (devicePath)
        port.setDeviceName(*options.port);

    TakenCheck taken(setup);
    // COM1 to COM9 from the command line are always taken; another number
    // from the file leaves the port's name as it was.
    if (!options.port && port.deviceName() != comPortName(wanted.portNo))
        setup.warnings << QStringLiteral("PortNo=%1 w pliku ustawień nie jest obsługiwane; przyjęto %2.")
                              .arg(wanted.portNo)
                              .arg(port.deviceName());
    // If the file asks for a baud rate of 12345 and the port still has 9600, a warning names both;
    // the same value from --baud sets the error instead.
    taken.check(options.baudRate.has_value(), QStringLiteral("baud"), QStringLiteral("BaudRate"),
                QString::number(wanted.baudRate), QString::number(port.baudRate()));
    taken.check(options.dataBits.has_value(), QStringLiteral("data-bits"), QStringLiteral("DataBits"),
                QString::number(wanted.dataBits), QString::number(static_cast<int>(port.dataBits())));
    taken.check(options.parity.has_value(), QStringLiteral("parity"), QStringLiteral("Parity"), wanted.parity,
                parityLetter(port.parity()));
    taken.check(options.stopBits.has_value(), QStringLiteral("stop-bits"), QStringLiteral("StopBits"),
                QString::number(wanted.stopBits), QString::number(static_cast<int>(port.stopBits())));

    // An empty --dir still counts as given and replaces the file's folder.
    setup.workingFolder = options.workingFolder.value_or(loaded.workingFolder);
    return setup;
}

} // namespace norvane::cli
