#pragma once

namespace norvane {

// Gives Qt's own texts (its dialogs' buttons, the command line parser's
// errors, the serial port's messages) in Polish, whatever the user's
// language: Qt's Polish translation from the translations folder beside the
// program where it ships with it, else from Qt's own translations folder,
// for each of Qt's catalogues apart.
// Needs the application object; a missing translation leaves Qt's English.
void installQtPolishTranslation();

} // namespace norvane
