#pragma once

namespace norvane {

// The progress bar of a transfer: each frame stored or chunk sent is one
// step; it fills in Range steps, then starts again empty.
struct ProgressSteps {
    static constexpr int Range = 24;

    static constexpr int next(int position) { return position < Range ? position + 1 : 0; }
};

} // namespace norvane
