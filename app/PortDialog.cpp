// The serial port settings dialog: a confirmed choice is applied, proved by
// opening the port once and saved only when the port opens.
#include "app/TForm1.h"

#include "app/CenterOnDesktop.h"
#include "app/MessageBoxes.h"
#include "app/TForm3.h"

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

void TForm1::ShowPortSettingsInDialog()
{
    const bool knownPort = PortSettings.PortNo >= 1 && PortSettings.PortNo <= 9;
    Form3->ComboBox1->setCurrentIndex(knownPort ? PortSettings.PortNo - 1 : -1);
    SelectKnown(Form3->ComboBox2, BaudRates, PortSettings.BaudRate);
    SelectKnown(Form3->ComboBox3, DataBitValues, PortSettings.DataBits);
    SelectKnown(Form3->ComboBox4, ParityLetters, PortSettings.Parity);
    SelectKnown(Form3->ComboBox5, StopBitValues, PortSettings.StopBits);
}

void TForm1::ReadPortSettingsFromDialog()
{
    // The operator's choice replaces what the settings file held.
    m_unreadSettingKeys.clear();
    PortSettings.PortNo = Form3->ComboBox1->currentIndex() + 1;
    ReadSelected(Form3->ComboBox2, BaudRates, PortSettings.BaudRate);
    ReadSelected(Form3->ComboBox3, DataBitValues, PortSettings.DataBits);
    ReadSelected(Form3->ComboBox4, ParityLetters, PortSettings.Parity);
    ReadSelected(Form3->ComboBox5, StopBitValues, PortSettings.StopBits);
}

void TForm1::ToolButton5Click()
{
    ShowPortSettingsInDialog();
    CenterOnDesktop(Form3);
    if (Form3->exec() != QDialog::Accepted)
        return;
    ReadPortSettingsFromDialog();
    ApplyPortSettings();
    // The cause of a port that did not open; a failed save has none.
    std::optional<QString> failure;
    try {
        VaComm1.Open();
        SaveSettings();
    } catch (const EVaCommError& error) {
        failure = error.Diagnosis().reason;
    } catch (const std::exception&) {
        failure = QString();
    }
    if (failure) {
        ShowPortSettingsError(this, *failure);
        // The operator chooses again; the lists show the settings just chosen.
        ToolButton5Click();
    }
    if (VaComm1.IsOpen())
        VaComm1.Close();
}

} // namespace norvane
