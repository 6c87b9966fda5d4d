#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QDialog;
class QWidget;

namespace norvane::test {

// Presses a key as the operator does: at the window, so that it goes to the
// widget that has the focus. The window must be the active one.
void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Presses the keys (QKeyCombination values) one after another at a dialog
// until it closes; returns how many it took, or -1 when it stayed open (it is
// then cancelled, so the test goes on).
int PressUntilClosed(QDialog* dialog, const QList<int>& keys);

// The widget that has the focus, then the one after each of presses Tabs
// (Shift+Tab when backwards).
QList<QWidget*> FocusWalk(QWidget* window, int presses, bool backwards = false);

// How far the centre of the window's frame lies from the centre of its
// screen's work area, in pixels along the longer axis.
int OffCentre(const QWidget* window);

} // namespace norvane::test
