#pragma once

#include "serial/PortSettings.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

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

protected:
    void showEvent(QShowEvent* event) override;

private:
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
    PortSettings m_given;
};

} // namespace norvane
