#include "app/MessageBoxes.h"

#include "app/AboutBox.h"
#include "app/CenterOnDesktop.h"
#include "serial/ApplyPortSettings.h"
#include "session/PortOpening.h"
#include "session/SessionSettings.h"

#include <QAbstractButton>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>

namespace norvane {

namespace {

// Returns the standard button that ended the box, as exec() gives it. The box lives on the stack,
// so it is gone when the caller gets the answer; owner may be null.
int run(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, owner);
    // The default button is the one Enter presses, so each question decides here what a hasty
    // Enter does.
    box.setDefaultButton(defaultButton);
    // Qt names its standard buttons in English; the program speaks Polish.
    const std::pair<QMessageBox::StandardButton, const char16_t*> polish[] = {
        {QMessageBox::Yes, u"Tak"}, {QMessageBox::No, u"Nie"}, {QMessageBox::Cancel, u"Anuluj"}};
    for (const auto& [button, caption] : polish) {
        // button() gives null for a button the box was not built with, so a box with only OK
        // passes through the loop unchanged.
        if (QAbstractButton* shown = box.button(button))
            shown->setText(QString::fromUtf16(caption));
    }
    // A box of the start-up comes before its owner shows: it goes to the
    // centre of the desktop, not to where the hidden owner would be.
    if (!owner || !owner->window()->isVisible())
        centerOnDesktop(&box);
    return box.exec();
}

// An empty cause adds no line break, so the box does not end in a blank line.
QString withCause(const QString& text, const QString& cause)
{
    return cause.isEmpty() ? text : text + QLatin1Char('\n') + cause;
}

} // namespace

// "Brak pliku" is shown as "Brak pliku." and "Brak pliku." stays as it is. Only a full stop counts
// as an ending: a message ending in "!" gets one too.
void showErrorBox(QWidget* owner, const QString& message)
{
    // The box ends the message with a full stop, once.
    const QString text = message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
    run(owner, QMessageBox::Critical, ApplicationTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

void showPortOpenError(QWidget* owner, const QString& portName, const PortOpenFailure& failure)
{
    run(owner, QMessageBox::Critical, QStringLiteral("Błąd otwarcia COM"), portOpenErrorText(portName, failure),
        QMessageBox::Ok, QMessageBox::Ok);
}

void showPortSettingsError(QWidget* owner, const QString& cause)
{
    run(owner, QMessageBox::Critical, QString::fromUtf8(SettingsErrorCaption),
        withCause(QString::fromUtf8(SettingsErrorText), cause), QMessageBox::Ok, QMessageBox::Ok);
}

void showSettingsFileRefused(QWidget* owner, const QString& path)
{
    run(owner, QMessageBox::Warning, ApplicationTitle,
        settingsFileRefusedText(path)
            + QStringLiteral("\nDo końca pracy programu ustawienia nie będą w nim zapisywane."),
        QMessageBox::Ok, QMessageBox::Ok);
}

void showWorkingFolderError(QWidget* owner, const QString& refusal)
{
    run(owner, QMessageBox::Critical, QStringLiteral("Folder roboczy"),
        refusal + QStringLiteral("\nWybierz folder roboczy przyciskiem \"...\"."), QMessageBox::Ok,
        QMessageBox::Ok);
}

void showFolderBusyError(QWidget* owner, const QString& refusal)
{
    run(owner, QMessageBox::Critical, QStringLiteral("Folder roboczy"), refusal, QMessageBox::Ok, QMessageBox::Ok);
}

// Enter means Yes here, but Escape or closing the box counts as No, the box's escape button, so
// the old files are overwritten only on a Yes.
bool askOverwriteOldData(QWidget* owner)
{
    return run(owner, QMessageBox::Question, QStringLiteral("Nadpisywanie plików"),
               QStringLiteral("Znaleziono stare pliki z danymi we wskazanym folderze.\n"
                              "Czy chcesz je nadpisać ?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

// Enter, Escape and closing the box all come out as No, so the session goes on unless the operator
// picks Yes.
bool askCutTransfer(QWidget* owner, const QString& fileName)
{
    return run(owner, QMessageBox::Question, QStringLiteral("Przerwanie sesji"),
               QStringLiteral("Trwa przesyłanie pliku %1. Przerwać sesję?").arg(fileName),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// Only cancelling or closing the prompt gives no value. OK on an emptied field returns an empty
// string, and the text comes back untrimmed, so the caller has to judge the name.
std::optional<QString> askNewFolderName(QWidget* owner, const QString& parentFolder, const QString& suggested)
{
    QInputDialog prompt(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    prompt.setWindowTitle(QStringLiteral("Nowy folder"));
    prompt.setLabelText(QStringLiteral("Nazwa nowego folderu w %1:").arg(QDir::toNativeSeparators(parentFolder)));
    prompt.setTextValue(suggested);
    prompt.setOkButtonText(QStringLiteral("OK"));
    prompt.setCancelButtonText(QStringLiteral("Anuluj"));
    if (prompt.exec() != QDialog::Accepted)
        return std::nullopt;
    return prompt.textValue();
}

void showNewFolderError(QWidget* owner, const QString& text)
{
    run(owner, QMessageBox::Warning, QStringLiteral("Nowy folder"), text, QMessageBox::Ok, QMessageBox::Ok);
}

// Centred on the desktop whether or not the owner is visible, unlike the message boxes.
void showAboutBox(QWidget* owner, const QString& settingsPath, const QString& sessionLogPath)
{
    AboutBox box(owner, settingsPath, sessionLogPath);
    centerOnDesktop(&box);
    box.exec();
}

} // namespace norvane
