/*
 * Alerts for the window and then emits the signal, skipping both when the window is active and not
 * minimised.
 */
#include "app/WindowAttention.h"

#include <QApplication>
#include <QWidget>

namespace norvane {

WindowAttention::WindowAttention(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("windowAttention"));
}

void WindowAttention::request()
{
    if (m_window->isActiveWindow() && !m_window->isMinimized())
        return;
    QApplication::alert(m_window);
    emit requested();
}

} // namespace norvane
