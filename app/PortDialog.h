#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace norvane {

// The serial port settings dialog. It holds controls only; the main window
// fills the lists, shows it and reads the choice back.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(QWidget* parent = nullptr);

    QComboBox* portBox() const { return m_portBox; }
    QComboBox* speedBox() const { return m_speedBox; }
    QComboBox* dataBitsBox() const { return m_dataBitsBox; }
    QComboBox* parityBox() const { return m_parityBox; }
    QComboBox* stopBitsBox() const { return m_stopBitsBox; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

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
};

} // namespace norvane
