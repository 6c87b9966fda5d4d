#include "app/DialogButton.h"

#include <QKeyEvent>

namespace norvane {

DialogButton::DialogButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    // An auto-default button would let the dialog make the first of them its
    // default as it shows.
    setAutoDefault(false);
    setDefault(false);
}

void DialogButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace norvane
