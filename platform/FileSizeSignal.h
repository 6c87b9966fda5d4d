#pragma once

namespace norvane {

// Makes a write past the process's file-size limit fail with an error of
// its own, reported as a full disk is, rather than end the program without
// a word. Called once, before anything is written.
void ignoreFileSizeSignal();

} // namespace norvane
