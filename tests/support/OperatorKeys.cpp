/*
 * Drives dialogs with simulated key presses and checks focus order, position and the key that
 * closes them. The two verify functions plan their steps on a local ModalAnswerer and then click
 * opener, which must run the dialog's modal loop inside click(), because the results are compared
 * right after it. The lambdas just gather values by reference: a failing QCOMPARE returns without
 * a value, which a lambda returning bool cannot do.
 */
#include "tests/support/OperatorKeys.h"

#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace norvane::test {

void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // windowHandle() is null until the native window exists, so window must be a top-level widget
    // that has been shown.
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

namespace {

// Presses the keys one after another at a dialog until it closes; returns how
// many it took, or -1 when it stayed open (it is then cancelled, so the test
// goes on).
int pressUntilClosed(QDialog* dialog, const QList<int>& keys)
{
    for (int i = 0; i < keys.size(); ++i) {
        const QKeyCombination key = QKeyCombination::fromCombined(keys[i]);
        pressKey(dialog, key.key(), key.keyboardModifiers());
        if (!dialog->isVisible())
            return i + 1;
    }
    dialog->reject();
    return -1;
}

} // namespace

QList<QWidget*> focusWalk(QWidget* window, int presses, bool backwards)
{
    // The starting widget is an entry too, so 3 presses give 4 entries; an entry is null where no
    // widget has the focus.
    QList<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < presses; ++i) {
        if (backwards)
            pressKey(window, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            pressKey(window, Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    return visited;
}

int offCentre(const QWidget* window)
{
    const QPoint offset =
        window->frameGeometry().center() - window->screen()->availableGeometry().center();
    return std::max(std::abs(offset.x()), std::abs(offset.y()));
}

void verifyEveryShowing(QDialog& dialog, QAbstractButton* opener, QWidget* firstFocus,
                        const QList<QWidget*>& forwards, const QList<QWidget*>& backwards)
{
    ModalAnswerer operatorAtBoxes;
    QList<int> offCentres;
    QList<QWidget*> firstFocuses;
    QList<QWidget*> walkedForwards;
    QList<QWidget*> walkedBackwards;
    const auto look = [&](QDialog* shown) {
        // Focus and key presses are meaningful once the window is active; until then the step asks
        // to be called again.
        if (!shown->isActiveWindow())
            return false;
        offCentres.append(offCentre(shown));
        firstFocuses.append(QApplication::focusWidget());
        return true;
    };
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* shown) {
        if (!look(shown))
            return false;
        // Four widgets take three Tabs, since the list includes the starting one; the backward
        // walk begins where this one stops.
        walkedForwards = focusWalk(shown, static_cast<int>(forwards.size()) - 1);
        walkedBackwards = focusWalk(shown, static_cast<int>(backwards.size()) - 1, true);
        return true;
    });
    operatorAtBoxes.thenDialog("Anuluj", look);

    opener->click();
    // Moved between the showings, so that a dialog which centres itself the first time alone fails
    // at the second.
    dialog.move(0, 0);
    opener->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 2);
    QCOMPARE(offCentres.size(), 2);
    for (int off : std::as_const(offCentres))
        QVERIFY2(off <= 1, qPrintable(QString("off centre by %1 px").arg(off)));
    QCOMPARE(firstFocuses, QList<QWidget*>({firstFocus, firstFocus}));
    QCOMPARE(walkedForwards, forwards);
    QCOMPARE(walkedBackwards, backwards);
}

void verifyClosedByKeys(QDialog& dialog, QAbstractButton* opener, const QList<int>& keys, bool accepted,
                        const std::function<bool(QDialog*)>& prepare)
{
    ModalAnswerer operatorAtBoxes;
    int closedAfter = -1;
    operatorAtBoxes.then([&](QWidget* modal) {
        // Another window uses up the step but stays open; the next look finds no step left,
        // records it again and dismisses it, so seen() exceeds the single entry allowed below.
        if (modal != &dialog)
            return true;
        if (!dialog.isActiveWindow() || (prepare && !prepare(&dialog)))
            return false;
        closedAfter = pressUntilClosed(&dialog, keys);
        return true;
    });

    opener->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    // With three keys, a close after the second gives 2 and a dialog left open gives -1; both
    // differ from 3.
    QCOMPARE(closedAfter, keys.size());
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
}

} // namespace norvane::test
