#pragma once

#include "engine/Disposition.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace norvane::bench {

// The PC's side of the protocol and nothing else: it recognises each message
// by the number of bytes held, as the program does, and answers a whole
// message at once. A count that may also be the first piece of a longer
// message, and line noise, wait for the line to stay quiet for the settle
// time (the program's rule, norvane::DispositionOf); the caller watches the
// line and calls LineQuiet. A read session acknowledges without storing
// anything; a write session serves the data files of a folder, each read
// whole at its file header.
class BaselineResponder {
public:
    using Send = std::function<bool(const char* data, std::size_t size)>;

    BaselineResponder(bool writeSession, std::string folder, Send send);

    // Bytes as they came off the line, any number of them.
    void Feed(const std::string& bytes);

    // What is held waits for the settle time of quiet.
    bool WaitsForQuiet() const;
    // The line has stayed quiet for the settle time since the last Feed.
    void LineQuiet();

    // Counts held over the session: acted on after quiet, dropped as noise.
    int SettledCounts() const { return m_settled; }
    int NoiseDrops() const { return m_noiseDrops; }

    // The device has ended the session (or the line failed: see Problem).
    bool Finished() const { return m_finished; }
    const std::string& Problem() const { return m_problem; }

private:
    Disposition Held() const;
    void Step();
    // Both sessions alike: the wake-up block, and the EOT that ends a session
    // between files. True when it has dealt with what is held.
    bool WakeUpOrEndStep(std::size_t n);
    void ReadStep();
    void WriteStep();
    void FileHeader(std::size_t h);
    void Chunk();
    void Answer(const char* data, std::size_t size);
    void AnswerByte(std::uint8_t byte);

    bool m_write;
    std::string m_folder;
    Send m_send;

    std::string m_held;
    int m_expectedLength = 0;
    int m_state = 0;

    std::string m_content;   // the data file being served
    std::size_t m_chunk = 0; // index of its next chunk

    int m_settled = 0;
    int m_noiseDrops = 0;
    bool m_finished = false;
    std::string m_problem;
};

} // namespace norvane::bench
