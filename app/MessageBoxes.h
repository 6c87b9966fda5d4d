#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace norvane {

struct PortOpenFailure;

// Every modal message box of the program. Each builds a real QMessageBox and
// runs it, so a test answers it by clicking its button like an operator.
inline const QString ApplicationTitle = QStringLiteral("Quillmark Norvane");

// The standard error box for an error that escapes a handler.
void showErrorBox(QWidget* owner, const QString& message);

// The port did not open at a session's start (portOpenErrorText).
void showPortOpenError(QWidget* owner, const QString& portName, const PortOpenFailure& failure);
// A cause, when given, is shown on a line of its own below the box's text.
void showPortSettingsError(QWidget* owner, const QString& cause = {});

// The settings file was too large or not a regular file, so it was not read.
void showSettingsFileRefused(QWidget* owner, const QString& path);

// A session cannot start on the working folder; refusal says why
// (sessionRefusedText).
void showWorkingFolderError(QWidget* owner, const QString& refusal);
// A read session cannot start while another session, restore or removal
// holds the working folder; refusal names the holder.
void showFolderBusyError(QWidget* owner, const QString& refusal);

// True for Yes, which is also the default button.
bool askOverwriteOldData(QWidget* owner);

// A file is being received or sent: true for Yes, cut it. No is the default.
bool askCutTransfer(QWidget* owner, const QString& fileName);

// The new folder's name, asked for the folder it goes in; suggested is
// the text the prompt starts with. None when the operator cancels.
std::optional<QString> askNewFolderName(QWidget* owner, const QString& parentFolder, const QString& suggested);
// Why the new folder was not made.
void showNewFolderError(QWidget* owner, const QString& text);

void showAboutBox(QWidget* owner, const QString& settingsPath, const QString& sessionLogPath);

} // namespace norvane
