/*
 * Answers modal windows while a test is held inside the call that opened them. The constructor
 * starts a timer whose ticks arrive in whichever event loop is running, a modal one included, and
 * each tick looks for a visible modal window. The window is described first, then the front step
 * of the queue acts on it. Steps run in the order they were queued, so a test queues them before
 * it does anything that opens a window.
 */
#include "ModalAnswerer.h"

#include "app/FolderDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileSystemModel>
#include <QTreeView>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>

namespace norvane::test {

namespace {

SeenModal Describe(QWidget* modal)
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

// Clicks a button where it can, so that the code waiting on a message box gets a real answer. A
// box that names no escape button gets the first one in its list.
void Dismiss(QWidget* modal)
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

} // namespace

ModalAnswerer::ModalAnswerer()
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Look);
    m_timer.start(5);
}

void ModalAnswerer::Then(Step step)
{
    m_steps.push_back(std::move(step));
}

void ModalAnswerer::ThenBox(QMessageBox::StandardButton button, std::function<void()> beforeClick)
{
    Then([button, beforeClick](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A wrong window still uses up the step: it is dismissed and recorded, and the test goes
        // on to fail at its own checks instead of hanging.
        if (!box || !box->button(button)) {
            Dismiss(modal);
            qWarning("a message box with the planned button was expected");
            return true;
        }
        if (beforeClick)
            beforeClick();
        box->button(button)->click();
        return true;
    });
}

void ModalAnswerer::ThenDialog(const QString& buttonCaption, std::function<bool(QDialog*)> prepare)
{
    Then([buttonCaption, prepare](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        // QMessageBox is itself a QDialog, so it has to be ruled out separately.
        if (!dialog || qobject_cast<QMessageBox*>(modal)) {
            Dismiss(modal);
            qWarning("a dialog was expected");
            return true;
        }
        if (prepare && !prepare(dialog))
            return false;
        ClickButton(dialog, buttonCaption);
        return true;
    });
}

void ModalAnswerer::ClickButton(QDialog* dialog, const QString& caption)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == caption && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
    qWarning("no button \"%s\" on the dialog", qPrintable(caption));
    dialog->reject();
}

void ModalAnswerer::Look()
{
    // Looks from an event loop nested inside a step end here. A step must therefore not wait on a
    // modal window that it opens itself.
    if (m_busy)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    m_busy = true;
    const auto leave = qScopeGuard([this] { m_busy = false; });

    // Taken before the step, which may close the window.
    SeenModal seen = Describe(modal);
    if (m_steps.empty()) {
        seen.expected = false;
        m_seen.append(seen);
        Dismiss(modal);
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

// Selects the folder in the tree once the tree knows it.
std::function<bool(QDialog*)> SelectFolder(const QString& path)
{
    return [path](QDialog* dialog) {
        auto* folders = static_cast<FolderDialog*>(dialog);
        const QModelIndex index = folders->folderModel()->index(path);
        if (!index.isValid())
            return false;
        folders->folderTree()->setCurrentIndex(index);
        return folders->selectedPath() == path;
    };
}

} // namespace norvane::test
