#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace norvane {

// The About box: the application icon, the program's title and its maker,
// its version and where its settings file and session log are, with room for
// the window manager to show the whole caption.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(QWidget* owner, const QString& settingsPath, const QString& sessionLogPath);

    QLabel* icon;
    QLabel* title;
    QLabel* maker;
    QLabel* version;
    QLabel* settingsPath;
    QLabel* sessionLogPath;
    QPushButton* ok;
};

} // namespace norvane
