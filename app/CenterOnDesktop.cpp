#include "app/CenterOnDesktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace norvane {

void CenterOnDesktop(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace norvane
