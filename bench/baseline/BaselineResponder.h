#pragma once

#include "engine/Disposition.h"
#include "platform/FolderDataStore.h"
#include "session/history/HashingDataStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace norvane {
class SessionLog;
}

namespace norvane::bench {

// The PC's side of the protocol and nothing else: it recognises each message
// by the number of bytes held, as the program does, and answers a whole
// message at once. A count that may also be the first piece of a longer
// message, and line noise, wait for the line to stay quiet for the settle
// time (the program's rule, norvane::dispositionOf); the caller watches the
// line and calls lineQuiet.
//
// Bare, a read session acknowledges without storing anything and a write
// session serves the data files of a folder, each read whole at its file
// header. With the program's file work, both use the program's own data file
// calls as the program does: each message is stored in its slot of the
// file's partial copy in the folder (opened, written and closed), which
// takes the data file's place once complete, and each chunk is read from its
// data file (opened, read and closed); each file received is hashed on the
// way, and each file received or sent adds its line to the session log, as
// the program's do.
class BaselineResponder {
public:
    using Send = std::function<bool(const char* data, std::size_t size)>;
    enum class FileWork { Bare, AsTheProgram };

    // log: where the program's file work adds its lines; none when null.
    BaselineResponder(bool writeSession, std::string folder, FileWork work, Send send, SessionLog* log = nullptr);

    // Bytes as they came off the line, any number of them.
    void feed(const std::string& bytes);

    // Which quiet on the line what is held waits for.
    QuietWait waitsForQuiet() const;
    // The line has stayed quiet for that wait since the last feed.
    void lineQuiet();

    // Counts held over the session: acted on after quiet, dropped as noise.
    int settledCounts() const { return m_settled; }
    int noiseDrops() const { return m_noiseDrops; }

    // The device has ended the session (or the line failed: see Problem).
    bool finished() const { return m_finished; }
    const std::string& problem() const { return m_problem; }

private:
    Disposition held() const;
    void step();
    // Both sessions alike: the wake-up block, and the EOT that ends a session
    // between files. True when it has dealt with what is held.
    bool wakeUpOrEndStep(std::size_t n);
    void readStep();
    void writeStep();
    void fileHeader(std::size_t h);
    void chunk();
    // The program's file work; false, with the problem noted, on a file error.
    bool store(bool fileComplete);
    bool readChunk(std::size_t offset, std::size_t count);
    void answer(const char* data, std::size_t size);
    void answerByte(std::uint8_t byte);

    bool m_write;
    std::string m_folder;
    FileWork m_work;
    Send m_send;

    std::string m_held;
    int m_expectedLength = 0;
    int m_state = 0;

    std::string m_path;      // the data file being received or served
    std::string m_name;      // its name
    FolderDataStore m_store;
    history::HashingDataStore m_hashing{m_store};
    SessionLog* m_log;
    int m_slot = 0;          // the slot of the next message received
    std::string m_content;   // bare: the data file being served
    std::size_t m_size = 0;  // its size
    std::size_t m_chunk = 0; // index of its next chunk

    int m_settled = 0;
    int m_noiseDrops = 0;
    bool m_finished = false;
    std::string m_problem;
};

} // namespace norvane::bench
