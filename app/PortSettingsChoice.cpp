// The serial port settings dialog: a confirmed choice is applied, proved by
// opening the port once and saved only when the port opens.
#include "app/MainWindow.h"

#include "app/CenterOnDesktop.h"
#include "app/MessageBoxes.h"
#include "app/PortDialog.h"
#include "session/PortOpening.h"

#include <QComboBox>

#include <array>
#include <exception>
#include <optional>

namespace norvane {

namespace {

constexpr std::array<int, 6> BaudRates{1200, 2400, 4800, 9600, 19200, 38400};
constexpr std::array<int, 2> DataBitValues{7, 8};
constexpr std::array<int, 2> StopBitValues{1, 2};
const std::array<QString, 3> ParityLetters{QStringLiteral("E"), QStringLiteral("O"),
                                           QStringLiteral("N")};

// Selects the position of value in list; an unknown value leaves the list alone.
template <typename Values, typename Value>
void selectKnown(QComboBox* list, const Values& values, const Value& value)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == value) {
            list->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

// The value at the selected position; unchanged when nothing is selected.
template <typename Values, typename Value>
void readSelected(const QComboBox* list, const Values& values, Value& value)
{
    const int position = list->currentIndex();
    if (position >= 0 && position < static_cast<int>(values.size()))
        value = values[static_cast<std::size_t>(position)];
}

} // namespace

void MainWindow::showPortSettingsInDialog()
{
    const bool knownPort = m_portSettings.portNo >= 1 && m_portSettings.portNo <= 9;
    m_portDialog->portBox()->setCurrentIndex(knownPort ? m_portSettings.portNo - 1 : -1);
    selectKnown(m_portDialog->speedBox(), BaudRates, m_portSettings.baudRate);
    selectKnown(m_portDialog->dataBitsBox(), DataBitValues, m_portSettings.dataBits);
    selectKnown(m_portDialog->parityBox(), ParityLetters, m_portSettings.parity);
    selectKnown(m_portDialog->stopBitsBox(), StopBitValues, m_portSettings.stopBits);
}

void MainWindow::readPortSettingsFromDialog()
{
    // The operator's choice replaces what the settings file held.
    m_unreadSettingKeys.clear();
    m_portSettings.portNo = m_portDialog->portBox()->currentIndex() + 1;
    readSelected(m_portDialog->speedBox(), BaudRates, m_portSettings.baudRate);
    readSelected(m_portDialog->dataBitsBox(), DataBitValues, m_portSettings.dataBits);
    readSelected(m_portDialog->parityBox(), ParityLetters, m_portSettings.parity);
    readSelected(m_portDialog->stopBitsBox(), StopBitValues, m_portSettings.stopBits);
}

void MainWindow::choosePortSettings()
{
    showPortSettingsInDialog();
    centerOnDesktop(m_portDialog);
    if (m_portDialog->exec() != QDialog::Accepted)
        return;
    readPortSettingsFromDialog();
    applyPortSettings();
    // The cause of a port that did not open; a failed save has none.
    std::optional<QString> failure;
    try {
        m_serialLine.open();
        saveSettings();
    } catch (const std::exception& error) {
        failure = portOpenFailure(error).reason;
    }
    if (failure) {
        showPortSettingsError(this, *failure);
        // The operator chooses again; the lists show the settings just chosen.
        choosePortSettings();
    }
    if (m_serialLine.isOpen())
        m_serialLine.close();
}

} // namespace norvane
