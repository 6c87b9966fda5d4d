/*
 * Builds the whole dialog in its constructor: labels and the OK button go into a grid, and the
 * grid fixes the window's size. Nothing changes afterwards; OK closes the dialog through accept().
 * The form font must be set before the title's font is derived from it.
 */
#include "app/AboutBox.h"

#include "app/DialogButton.h"
#include "app/FormFont.h"
#include "app/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>

namespace norvane {

AboutBox::AboutBox(QWidget* owner, const QString& settingsFile, const QString& sessionLog)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(ApplicationTitle);
    setFont(formFont());

    icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    title = new QLabel(ApplicationTitle, this);
    QFont titleFont = font();
    // The form font has 8 points, so the title gets 8 * 3 / 2 = 12. Multiplying first matters: in
    // integers 3 / 2 alone is 1.
    titleFont.setPointSize(titleFont.pointSize() * 3 / 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    maker = new QLabel(QStringLiteral("Quillmark"), this);
    version = new QLabel(QStringLiteral("Wersja ") + QStringLiteral(NORVANE_VERSION), this);
    // The operator may copy a path into a file manager or a message.
    const auto pathLabel = [this](const QString& caption, const QString& path) {
        auto* label = new QLabel(caption + QDir::toNativeSeparators(path), this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    settingsPath = pathLabel(QStringLiteral("Plik ustawień: "), settingsFile);
    sessionLogPath = pathLabel(QStringLiteral("Dziennik sesji: "), sessionLog);
    ok = new DialogButton(QStringLiteral("OK"), this);
    ok->setFixedSize(67, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(title, 0, 1);
    grid->addWidget(maker, 1, 1, Qt::AlignTop);
    // Rows 2 and 6 hold no widget; their minimum heights make the gaps around the version and
    // paths.
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(version, 3, 1);
    grid->addWidget(settingsPath, 4, 1);
    grid->addWidget(sessionLogPath, 5, 1);
    grid->setRowMinimumHeight(6, 12);
    grid->addWidget(ok, 7, 0, 1, 2, Qt::AlignRight);
    // The dialog follows its contents, so a long path widens it, and the operator cannot resize
    // it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // A window manager puts its icon and buttons beside the caption, and some
    // centre the caption over the whole title bar: leave it room on both sides.
    QFont captionFont = QApplication::font();
    captionFont.setBold(true);
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(ApplicationTitle);
    grid->setColumnMinimumWidth(1, captionWidth + 100);
    // A DialogButton is never the default button, so Enter closes the box only while OK has the
    // focus.
    ok->setFocus();
}

} // namespace norvane
