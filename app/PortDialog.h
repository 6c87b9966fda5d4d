#pragma once

#include "app/DeviceOffer.h"
#include "lineformat/PortSettings.h"

#include <QDialog>
#include <QMap>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace norvane {

// The serial port settings dialog: its lists show the settings it is given
// and give back the operator's choice.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(QWidget* parent = nullptr);

    // Selects each value in its list. A port the list does not offer shows
    // none; any other value the dialog does not offer leaves its list as it was.
    void setPortSettings(const PortSettings& settings);
    // The settings given, with the choice of each list that has a selection;
    // the port is 0 when none is selected.
    PortSettings portSettings() const;

    // The devices the settings point COM numbers at ([Ports]), by number.
    // Beside the port list the dialog offers the system's serial ports and
    // the number's default path, and tells whether the device is there and
    // whether this user may open it, without opening it. While the dialog is
    // open both follow devices that come and go.
    void setPortMappings(const QMap<int, QString>& mappings);
    // The device chosen for the selected COM number; empty for its default
    // path, which needs no mapping.
    QString chosenDevice() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The offer for the selected COM number, with its device selected.
    void offerDevices();
    // The list filled with the offer for the COM number, nothing selected.
    void fillDeviceBox(int number);
    // The system's ports looked at again: a changed offer is shown anew with
    // the device chosen so far still chosen, and the device's state again.
    void followDevices();
    void showDeviceState();
    int selectedPortNumber() const;

    QFrame* m_panel;
    QLabel* m_portLabel;
    QLabel* m_speedLabel;
    QLabel* m_dataBitsLabel;
    QLabel* m_parityLabel;
    QLabel* m_stopBitsLabel;
    QComboBox* m_portBox; // port
    QComboBox* m_speedBox; // speed
    QComboBox* m_dataBitsBox; // data bits
    QComboBox* m_parityBox; // parity
    QComboBox* m_stopBitsBox; // stop bits
    QPushButton* m_okButton; // OK
    QPushButton* m_cancelButton; // Anuluj
    QLabel* m_deviceLabel;
    QComboBox* m_deviceBox; // the device behind the COM number
    QLabel* m_deviceState;  // what it stands for, whether it is there and may be opened
    PortSettings m_given;
    // The device per COM number, as chosen in the dialog so far.
    QMap<int, QString> m_mappings;
    // What the device list shows.
    QList<OfferedDevice> m_offer;
    QTimer* m_deviceWatch;
};

} // namespace norvane
