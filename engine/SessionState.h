#pragma once

namespace norvane {

// What has happened in a session so far, one set per direction, as the state
// tables of docs/protocol.md §6 and §8 name them; the number of each is the
// state's number in those tables.
enum class ReadState {
    AwaitingWakeUp = 0,  // also after the device ended the session
    AwaitingHeader = 1,  // the wake-up block or a file is done
    ReceivingFile = 2,   // a file header was taken
};

enum class WriteState {
    AwaitingWakeUp = 0,  // also after the device ended the session
    AwaitingHeader = 1,  // the wake-up block was answered, or a file was missing
    SendingFile = 2,     // a file of a header on its own is being sent
    LastChunkSent = 3,   // the answer byte and the next header, or the end, come next
    SendingNextFile = 4, // a file whose header came with the answer to the last chunk
};

} // namespace norvane
