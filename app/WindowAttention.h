#pragma once

#include <QObject>

class QWidget;

namespace norvane {

// Calls the operator back to the window when a session ends, fails or needs
// an answer while the window is behind another or minimised: its taskbar
// entry flashes or is marked (QApplication::alert). A window in front, or
// one whose own box is in front, is left alone.
class WindowAttention : public QObject {
    Q_OBJECT
public:
    explicit WindowAttention(QWidget* window);

    void request();

signals:
    // The window was not in front and asked for attention.
    void requested();

private:
    QWidget* m_window;
};

} // namespace norvane
