/*
 * Drives a window by key presses and measures its place on the screen. Presses go to the window's
 * native handle and Qt passes them on to the focus widget, so focus decides their effect.
 */
#include "OperatorKeys.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace norvane::test {

void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // windowHandle() is null until the window has a native window, so it must have been shown.
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

int PressUntilClosed(QDialog* dialog, const QList<int>& keys)
{
    for (int i = 0; i < keys.size(); ++i) {
        const QKeyCombination key = QKeyCombination::fromCombined(keys[i]);
        PressKey(dialog, key.key(), key.keyboardModifiers());
        // Closing on the second key, index 1, returns 2.
        if (!dialog->isVisible())
            return i + 1;
    }
    dialog->reject();
    return -1;
}

QList<QWidget*> FocusWalk(QWidget* window, int presses, bool backwards)
{
    QList<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < presses; ++i) {
        if (backwards)
            PressKey(window, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            PressKey(window, Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    return visited;
}

int OffCentre(const QWidget* window)
{
    const QPoint offset =
        window->frameGeometry().center() - window->screen()->availableGeometry().center();
    // An offset of (-3, 2) gives 3.
    return std::max(std::abs(offset.x()), std::abs(offset.y()));
}

} // namespace norvane::test
