#pragma once

class QFileDevice;
class QFileInfo;

namespace norvane {

// Gives an open file the owner and group of another one, as far as the system
// lets this process: root may give it to anyone, any other user only to a
// group of its own. What is not permitted stays as it is.
void copyOwner(QFileDevice& file, const QFileInfo& from);

} // namespace norvane
