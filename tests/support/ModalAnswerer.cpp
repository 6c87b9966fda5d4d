/*
 * Answers modal windows from a timer, which keeps firing inside the nested event loops that such
 * windows run. Each tick takes the active modal window, notes what it shows and gives it to the
 * step at the front of the queue, or to the unplanned rule when the queue is empty. The verify
 * functions then compare those notes with what a test expects. A failed check in them returns only
 * from the helper it stands in, not from the calling test.
 */
#include "tests/support/ModalAnswerer.h"
#include "tests/support/WindowParts.h"

#include "app/FolderDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileSystemModel>
#include <QTreeView>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace norvane::test {

namespace {

// Taken before the window is answered, because afterwards its text and buttons may be gone. For a
// window that is no message box, the fields after caption keep their defaults.
SeenModal describe(QWidget* modal)
{
    SeenModal seen;
    seen.className = QString::fromLatin1(modal->metaObject()->className());
    seen.caption = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        if (box->defaultButton())
            seen.defaultButton = box->standardButton(box->defaultButton());
    }
    return seen;
}

// A message box is left by its escape button, or by its first button when it has none, so that its
// caller gets a real button as the answer. Other dialogs are rejected and plain windows closed.
void dismiss(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QAbstractButton* button = box->escapeButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().constFirst();
        if (button) {
            button->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void clickButton(QDialog* dialog, const QString& caption)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // text() includes a mnemonic's ampersand, so "&OK" does not match the caption "OK".
        if (button->text() == caption && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
    qWarning("no button \"%s\" on the dialog", qPrintable(caption));
    dialog->reject();
}

// Yes, or the default button of a box without one; none for any other window.
QAbstractButton* yesButton(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box)
        return nullptr;
    if (QAbstractButton* yes = box->button(QMessageBox::Yes))
        return yes;
    return box->defaultButton();
}

} // namespace

ModalAnswerer::ModalAnswerer(Unplanned unplanned)
    : m_unplanned(unplanned)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::look);
    m_timer.start(5);
}

void ModalAnswerer::then(Step step)
{
    m_steps.push_back(std::move(step));
}

void ModalAnswerer::thenBox(QMessageBox::StandardButton button, std::function<void()> beforeClick)
{
    then([button, beforeClick](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A window that does not fit the plan still uses up the step: it is dismissed with a
        // warning and recorded as expected, and the steps after it keep their order.
        if (!box || !box->button(button)) {
            dismiss(modal);
            qWarning("a message box with the planned button was expected");
            return true;
        }
        if (beforeClick)
            beforeClick();
        box->button(button)->click();
        return true;
    });
}

void ModalAnswerer::thenDialog(const QString& buttonCaption, std::function<bool(QDialog*)> prepare)
{
    then([buttonCaption, prepare](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        // QMessageBox is itself a QDialog, so the first test alone would let message boxes
        // through.
        if (!dialog || qobject_cast<QMessageBox*>(modal)) {
            dismiss(modal);
            qWarning("a dialog was expected");
            return true;
        }
        if (prepare && !prepare(dialog))
            return false;
        clickButton(dialog, buttonCaption);
        return true;
    });
}

void ModalAnswerer::look()
{
    // A click or a step may run an event loop in which the timer fires again; such a nested look
    // leaves at once. The guard below clears the flag on every way out.
    if (m_busy)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    m_busy = true;
    const auto leave = qScopeGuard([this] { m_busy = false; });

    SeenModal seen = describe(modal);
    if (m_steps.empty()) {
        // Without a Yes or default button the result is null even under AnswerYes, and the box is
        // then dismissed and recorded as unexpected.
        QAbstractButton* yes = m_unplanned == Unplanned::AnswerYes ? yesButton(modal) : nullptr;
        seen.expected = yes != nullptr;
        m_seen.append(seen);
        if (yes)
            yes->click();
        else
            dismiss(modal);
        return;
    }
    // Taken off before it runs: a step may wait inside, and a nested look
    // must not run it twice.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    if (step(modal))
        m_seen.append(seen);
    else
        m_steps.push_front(std::move(step));
}

std::function<bool(QDialog*)> selectFolder(const QString& path)
{
    return [path](QDialog* dialog) {
        // The cast is unchecked: the step may only be used where a FolderDialog is what opens.
        auto* folders = static_cast<FolderDialog*>(dialog);
        const QModelIndex index = folderModel(folders)->index(path);
        if (!index.isValid())
            return false;
        folderTree(folders)->setCurrentIndex(index);
        // The comparison is by exact text, so path must be written the way the dialog gives it.
        // Until both agree the step is asked again.
        return folders->selectedPath() == path;
    };
}

void verifyMessageBox(const SeenModal& seen, const QString& caption, const QString& text,
                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                      QMessageBox::StandardButton defaultButton)
{
    QVERIFY2(seen.expected, "nobody planned to answer the box");
    QCOMPARE(seen.className, QStringLiteral("QMessageBox"));
    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.defaultButton, defaultButton);
}

void verifyErrorBox(const SeenModal& seen, const QString& caption, const QString& text)
{
    verifyMessageBox(seen, caption, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
}

void verifyFileErrorBox(const SeenModal& seen, const QString& caption, const QString& fileName)
{
    QVERIFY2(seen.text.contains(fileName) && seen.text.endsWith(QLatin1Char('.')), qPrintable(seen.text));
    // The text is compared with itself here, since only its file name and full stop can be
    // foreseen; this call checks the caption, icon and buttons.
    verifyErrorBox(seen, caption, seen.text);
}

} // namespace norvane::test
