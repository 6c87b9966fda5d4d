#pragma once

#include "app/MessageBoxes.h"

#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace norvane {

// Runs one event handler. An error that escapes it is shown in the standard
// error box and the program goes on; no exception crosses the event loop.
template <typename Handler>
void runShowingErrorBox(QWidget* owner, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        showErrorBox(owner, QString::fromUtf8(error.what()));
    }
}

} // namespace norvane
