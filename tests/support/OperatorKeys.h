#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include <functional>

class QAbstractButton;
class QDialog;
class QWidget;

namespace norvane::test {

// Presses a key as the operator does: at the window, so that it goes to the
// widget that has the focus. The window must be the active one.
void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The widget that has the focus, then the one after each of presses Tabs
// (Shift+Tab when backwards).
QList<QWidget*> focusWalk(QWidget* window, int presses, bool backwards = false);

// How far the centre of the window's frame lies from the centre of its
// screen's work area, in pixels along the longer axis.
int offCentre(const QWidget* window);

// Opens the dialog twice with opener and cancels it each time; the operator
// leaves it in the corner of the screen between the two. Each showing is at
// the centre with the focus on firstFocus; at the first, Tab presses walk the
// focus along forwards (which starts at firstFocus) and then Shift+Tab
// presses along backwards (which starts where forwards ends).
void verifyEveryShowing(QDialog& dialog, QAbstractButton* opener, QWidget* firstFocus,
                        const QList<QWidget*>& forwards, const QList<QWidget*>& backwards);

// Opens the dialog with opener and, once prepare (when given) has returned
// true at it, presses the keys (QKeyCombination values) at it one after another: the last key
// and no earlier one closes it, accepted or rejected as given, and no other
// modal window shows.
void verifyClosedByKeys(QDialog& dialog, QAbstractButton* opener, const QList<int>& keys, bool accepted,
                        const std::function<bool(QDialog*)>& prepare = {});

} // namespace norvane::test
