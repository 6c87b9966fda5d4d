// The serial port settings dialog: a confirmed choice is applied, proved by
// opening the port once and saved only when the port opens.
#include "app/MainWindow.h"

#include "app/CenterOnDesktop.h"
#include "app/MessageBoxes.h"
#include "app/PortDialog.h"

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
void SelectKnown(QComboBox* list, const Values& values, const Value& value)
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
void ReadSelected(const QComboBox* list, const Values& values, Value& value)
{
    const int position = list->currentIndex();
    if (position >= 0 && position < static_cast<int>(values.size()))
        value = values[static_cast<std::size_t>(position)];
}

} // namespace

void MainWindow::showPortSettingsInDialog()
{
    const bool knownPort = m_portSettings.PortNo >= 1 && m_portSettings.PortNo <= 9;
    m_portDialog->portBox()->setCurrentIndex(knownPort ? m_portSettings.PortNo - 1 : -1);
    SelectKnown(m_portDialog->speedBox(), BaudRates, m_portSettings.BaudRate);
    SelectKnown(m_portDialog->dataBitsBox(), DataBitValues, m_portSettings.DataBits);
    SelectKnown(m_portDialog->parityBox(), ParityLetters, m_portSettings.Parity);
    SelectKnown(m_portDialog->stopBitsBox(), StopBitValues, m_portSettings.StopBits);
}

void MainWindow::readPortSettingsFromDialog()
{
    // The operator's choice replaces what the settings file held.
    m_unreadSettingKeys.clear();
    m_portSettings.PortNo = m_portDialog->portBox()->currentIndex() + 1;
    ReadSelected(m_portDialog->speedBox(), BaudRates, m_portSettings.BaudRate);
    ReadSelected(m_portDialog->dataBitsBox(), DataBitValues, m_portSettings.DataBits);
    ReadSelected(m_portDialog->parityBox(), ParityLetters, m_portSettings.Parity);
    ReadSelected(m_portDialog->stopBitsBox(), StopBitValues, m_portSettings.StopBits);
}

void MainWindow::choosePortSettings()
{
    showPortSettingsInDialog();
    CenterOnDesktop(m_portDialog);
    if (m_portDialog->exec() != QDialog::Accepted)
        return;
    readPortSettingsFromDialog();
    applyPortSettings();
    // The cause of a port that did not open; a failed save has none.
    std::optional<QString> failure;
    try {
        m_serialLine.open();
        saveSettings();
    } catch (const SerialLineError& error) {
        failure = error.diagnosis().reason;
    } catch (const std::exception&) {
        failure = QString();
    }
    if (failure) {
        ShowPortSettingsError(this, *failure);
        // The operator chooses again; the lists show the settings just chosen.
        choosePortSettings();
    }
    if (m_serialLine.isOpen())
        m_serialLine.close();
}

} // namespace norvane
