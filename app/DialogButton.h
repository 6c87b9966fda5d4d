#pragma once

#include <QPushButton>

namespace norvane {

// A dialog's push button that Enter clicks while it has the focus, as Space
// does. It never becomes the dialog's default button: Enter elsewhere in the
// dialog clicks nothing.
class DialogButton : public QPushButton {
    Q_OBJECT
public:
    DialogButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace norvane
