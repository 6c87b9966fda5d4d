#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace norvane {

// The serial port settings dialog. It holds controls only; the main window
// fills the lists, shows it and reads the choice back.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QComboBox* ComboBox1; // port
    QComboBox* ComboBox2; // speed
    QComboBox* ComboBox3; // data bits
    QComboBox* ComboBox4; // parity
    QComboBox* ComboBox5; // stop bits
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Anuluj

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace norvane
