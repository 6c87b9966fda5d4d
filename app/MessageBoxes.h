#pragma once

#include <QString>

class QWidget;

namespace norvane {

// Every modal message box of the program. Each builds a real QMessageBox and
// runs it, so a test answers it by clicking its button like an operator.
inline const QString ApplicationTitle = QStringLiteral("Quillmark Norvane");

// The standard error box for an error that escapes a handler.
void ShowErrorBox(QWidget* owner, const QString& message);

// A cause, when given, is shown on a line of its own below the box's text.
void ShowPortOpenError(QWidget* owner, const QString& cause = {});
void ShowPortSettingsError(QWidget* owner, const QString& cause = {});

// The settings file was too large or not a regular file, so it was not read.
void ShowSettingsFileRefused(QWidget* owner, const QString& path);

// A session cannot start on the working folder; problem says why.
void ShowWorkingFolderError(QWidget* owner, const QString& folder, const QString& problem);

// True for Yes, which is also the default button.
bool AskOverwriteOldData(QWidget* owner);

void ShowAboutBox(QWidget* owner);

} // namespace norvane
