#pragma once

namespace norvane {

constexpr int ProgressMax = 24;

// One step of the progress bar: it fills in 24 steps, then starts again empty.
constexpr int nextProgress(int position)
{
    return position < ProgressMax ? position + 1 : 0;
}

} // namespace norvane
