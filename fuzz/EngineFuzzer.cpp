// libFuzzer entry: runs the transfer engine through one input program (see
// InputProgram.h) on real data files, checking its invariants after every step.
#include "CheckingHost.h"
#include "DispositionModel.h"
#include "InputProgram.h"
#include "ReceivedFile.h"
#include "ScratchFolder.h"
#include "Violation.h"

#include "engine/ControlBytes.h"
#include "engine/DataFileName.h"
#include "engine/DataStore.h"
#include "engine/TransferEngine.h"
#include "platform/FolderDataStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::fuzz {

namespace {

namespace fs = std::filesystem;

bool tracing()
{
    static const bool on = std::getenv("NORVANE_FUZZ_TRACE") != nullptr;
    return on;
}

// The data file name for five name bytes, made here rather than by the
// engine so that a fault there cannot lead the fuzzer's own files astray.
std::string nameOf(const std::uint8_t name[5])
{
    static const char digits[] = "0123456789ABCDEF";
    std::string fileName;
    for (const int i : {0, 1, 3, 4, 2}) {
        if (i == 2)
            fileName += '.';
        fileName += digits[name[i] >> 4];
        fileName += digits[name[i] & 0x0F];
    }
    return fileName;
}

std::string nameInHeader(const std::string& message, std::size_t h)
{
    std::uint8_t name[5];
    for (std::size_t i = 0; i < 5; ++i)
        name[i] = static_cast<std::uint8_t>(message[h + 1 + i]);
    return nameOf(name);
}

// The file being sent in a write session, as the fuzzer follows it: its
// size when its header was answered, and the chunk that comes next.
struct SentFile {
    std::string name;
    std::size_t size = 0;
    std::size_t chunk = 0;
    // The file's bytes when its header came: the engine holds that file
    // open until its last chunk, so a file put in its place (removed, then
    // created anew) changes nothing it sends.
    std::string bytes;
    // Removed since the header: what is created under its name is a file of
    // its own.
    bool unlinked = false;
    // Written or resized where it lies since the header: its chunks may
    // show that, padded with zero bytes where it shrank.
    bool changedInPlace = false;
};

// The engine's view before a step, to tell what the step changed.
struct Before {
    int state = 0;
    int held = 0;
    int receiveSlot = 0;
    int chunk = 0;
};

class Interpreter {
public:
    Interpreter(TransferEngine& engine, CheckingHost& host, FolderDataStore& store, ScratchFolder& scratch)
        : m_engine(engine)
        , m_host(host)
        , m_store(store)
        , m_scratch(scratch)
        , m_received(scratch.work())
    {
    }

    void run(ProgramReader& program)
    {
        switch (program.nextOp()) {
        case Op::Deliver:
            // Empty events come as a view into the input, never a null one,
            // as the port binding hands them over.
            deliver(program.delivery(), "deliver");
            break;
        case Op::Tick:
            tick();
            break;
        case Op::WakeUp:
            deliver(wakeUpBytes(program.byte()), "wake-up");
            break;
        case Op::Frame: {
            const std::uint8_t low = program.byte();
            const std::uint8_t flags = program.byte();
            const unsigned length = low | static_cast<unsigned>(flags & FrameLengthHighMask) << 8;
            deliver(frameBytes(length, flags, program.byte()), "frame");
            break;
        }
        case Op::CreateFile:
            createFile(program);
            break;
        case Op::DeleteFile:
            deleteFile(program.byte());
            break;
        case Op::ResizeFile: {
            const std::uint8_t index = program.byte();
            resizeFile(index, program.word());
            break;
        }
        case Op::Reset:
            reset((program.byte() & 1) != 0);
            break;
        case Op::CreateFolder:
            createFolder(program);
            break;
        case Op::Quiet:
            quiet((program.byte() & StrayQuietMask) == StrayQuietMask);
            break;
        case Op::LineLost:
            lineLost();
            break;
        }
    }

private:
    // A data file may be in use: being stored by a read session or sent by a
    // write session. Changing it then may make the engine fail or pad.
    bool fileInUse() const
    {
        if (m_engine.writeMode())
            return m_engine.sessionState() == 2 || m_engine.sessionState() == 4;
        return m_engine.sessionState() == 2;
    }

    const std::string& nameInUse() const
    {
        return m_engine.writeMode() ? m_engine.sendFileName() : m_engine.receiveFileName();
    }

    // The data file in use has a folder's name: it cannot be created.
    bool folderInTheWay() const { return m_scratch.isOwnFolder(nameInUse()); }

    // What the engine is to do with held bytes in its present state, by the
    // fuzzer's own table; byteAt(i) is byte i of them.
    template <typename ByteAt>
    Disposition dispositionFor(long held, ByteAt byteAt) const
    {
        const int decoded = held > 2 ? frameLength(byteAt(1), byteAt(2)) : 0;
        const bool endsInCr = held == static_cast<long>(WakeUpLength) && byteAt(WakeUpLength - 1) == CR;
        return expectedDisposition(m_engine.writeMode(), m_engine.sessionState(), static_cast<int>(held), decoded, endsInCr);
    }

    Disposition held() const
    {
        return dispositionFor(m_engine.accumulatedLength(), [this](std::size_t i) { return m_engine.accumulation()[i]; });
    }

    // What is held once bytes have joined it, before the engine acts.
    Disposition appended(std::string_view bytes) const
    {
        const auto before = static_cast<std::size_t>(m_engine.accumulatedLength());
        return dispositionFor(static_cast<long>(before + bytes.size()), [&](std::size_t i) {
            return i < before ? m_engine.accumulation()[i] : static_cast<std::uint8_t>(bytes[i - before]);
        });
    }

    std::string heldBytes() const
    {
        return std::string(reinterpret_cast<const char*>(m_engine.accumulation().data()),
                           static_cast<std::size_t>(m_engine.accumulatedLength()));
    }

    // The noise line a step must bring, if any: a delivery that would overrun
    // the buffer drops it all, the armed wait for quiet drops line noise and
    // stale pieces.
    std::optional<long> expectedDrop(StepInput input, long bytes) const
    {
        if (input == StepInput::Delivery && m_engine.accumulatedLength() + bytes > static_cast<long>(RxBufferSize))
            return m_engine.accumulatedLength() + bytes;
        const Disposition now = held();
        if (input == StepInput::Quiet && m_host.quietWait() != QuietWait::None
            && (now == Disposition::Noise || now == Disposition::Stale))
            return m_engine.accumulatedLength();
        return std::nullopt;
    }

    // bytes is the size of the receive event, or -1 for other steps. Returns
    // whether the step ran to its end, without a data file error.
    template <typename Action>
    bool step(const char* what, long bytes, StepInput input, Action action)
    {
        m_host.beginStep();
        m_before = {m_engine.sessionState(), m_engine.accumulatedLength(), m_engine.receiveSlotIndex(),
                    m_engine.chunkIndex()};
        const int shrinkLinesBefore = m_host.shrinkLines();
        const std::optional<long> drop = expectedDrop(input, bytes);
        bool completed = true;
        try {
            action();
        } catch (const DataFileError& error) {
            if (!m_tampered && !folderInTheWay())
                violation(std::string("data file error with no data file changed while in use: ") + error.what());
            if (tracing())
                std::fprintf(stderr, "    DataFileError: %s\n", error.what());
            completed = false;
        } catch (const std::exception& error) {
            violation(std::string("exception escaped the engine: ") + error.what());
        } catch (...) {
            violation("exception of no standard type escaped the engine");
        }
        if (tracing())
            traceStep(what, bytes);
        if (m_host.shrinkLines() != shrinkLinesBefore && !m_tampered)
            violation("data file reported as changed, though nothing changed it");
        checkEngine(input);
        checkDrop(drop);
        if (!completed)
            checkAfterFileError();
        if (!fileInUse())
            m_tampered = false;
        return completed;
    }

    void checkEngine(StepInput input)
    {
        if (m_engine.accumulatedLength() < 0 || m_engine.accumulatedLength() > static_cast<int>(RxBufferSize))
            violation("accumulatedLength " + std::to_string(m_engine.accumulatedLength()) + " outside 0.." + std::to_string(RxBufferSize));
        const int maxState = m_engine.writeMode() ? 4 : 2;
        if (m_engine.sessionState() < 0 || m_engine.sessionState() > maxState)
            violation("sessionState " + std::to_string(m_engine.sessionState()) + " outside 0.." + std::to_string(maxState)
                      + (m_engine.writeMode() ? " in a write session" : " in a read session"));
        // Once the line has gone nothing more comes that a wait could be for.
        const QuietWait wanted = expectedWait(held());
        if (!m_lineGone && m_host.quietWait() != wanted)
            violation(std::string("wait for quiet ") + waitName(m_host.quietWait()) + " armed while " + heldText()
                      + " (" + dispositionName(held()) + ") ask for " + waitName(wanted));
        m_host.checkStepAnswers(m_engine.writeMode(), input);
        m_scratch.checkChanges();
    }

    // A message that cannot be stored, or a chunk that cannot be read, is
    // never answered: the message is dropped so that its repeat starts
    // afresh, the session stays where it was, the time-out is off.
    void checkAfterFileError() const
    {
        if (!m_host.stepCalls().empty())
            violation(std::string(m_host.wroteAck() ? "ACK" : "answer") + " written in a step that ended with a data file error");
        if (m_engine.accumulatedLength() != 0)
            violation(heldText() + " after a data file error");
        if (m_engine.sessionState() != m_before.state || m_engine.receiveSlotIndex() != m_before.receiveSlot
            || m_engine.chunkIndex() != m_before.chunk)
            violation("a data file error moved the session from state " + std::to_string(m_before.state) + " to "
                      + std::to_string(m_engine.sessionState()) + ", slot " + std::to_string(m_before.receiveSlot) + "/"
                      + std::to_string(m_before.chunk) + " to " + std::to_string(m_engine.receiveSlotIndex()) + "/"
                      + std::to_string(m_engine.chunkIndex()));
        if (m_host.timerArmed())
            violation("time-out armed after a data file error");
    }

    std::string heldText() const
    {
        return std::to_string(m_engine.accumulatedLength()) + " bytes held in state " + std::to_string(m_engine.sessionState());
    }

    void checkDrop(const std::optional<long>& drop) const
    {
        const std::vector<long>& lines = m_host.noiseDrops();
        if (drop ? lines.size() != 1 || lines[0] != *drop : !lines.empty()) {
            std::string counts;
            for (const long count : lines)
                counts += " " + std::to_string(count) + " B";
            violation("noise lines of" + (counts.empty() ? std::string(" none") : counts) + " where "
                      + (drop ? std::to_string(*drop) + " B were" : std::string("nothing was")) + " dropped");
        }
        if (drop && m_engine.accumulatedLength() != 0)
            violation(heldText() + " after the noise line");
    }

    void traceStep(const char* what, long bytes) const
    {
        std::fprintf(stderr, "%-8s", what);
        if (bytes >= 0)
            std::fprintf(stderr, " %5ld B", bytes);
        else
            std::fprintf(stderr, "        ");
        std::fprintf(stderr, " -> state %d, accumulatedLength %4d (%-6s), timer %-5s, quiet %-6s, answers:",
                     m_engine.sessionState(), m_engine.accumulatedLength(), dispositionName(held()),
                     m_host.timerArmed() ? "armed" : "off", waitName(m_host.quietWait()));
        for (const PortCall& call : m_host.stepCalls())
            std::fprintf(stderr, " %s%zu", call.isString ? "S" : "B", call.bytes.size());
        for (const long drop : m_host.noiseDrops())
            std::fprintf(stderr, " (noise %ld B)", drop);
        std::fprintf(stderr, "\n");
    }

    void deliver(std::string_view bytes, const char* what)
    {
        if (m_lineGone)
            return;
        // An empty delivery comes as a view without a buffer, the hardest case.
        const std::string_view delivered = bytes.empty() ? std::string_view() : bytes;
        const long heldCount = m_engine.accumulatedLength() + static_cast<long>(bytes.size());
        const bool fits = heldCount <= static_cast<long>(RxBufferSize);
        const bool whole = fits && appended(bytes) == Disposition::Act;
        const std::string message = whole ? heldBytes() + std::string(bytes) : std::string();
        const auto receive = [&] { m_engine.processReceived(delivered); };
        const bool completed = step(what, static_cast<long>(bytes.size()), StepInput::Delivery, receive);
        // Every delivery with bytes starts the wait afresh, the line having
        // not been quiet.
        if (!bytes.empty() && m_host.quietWait() != QuietWait::None && m_host.quietStarts() == 0)
            violation(std::string("wait for quiet ") + waitName(m_host.quietWait()) + " not started afresh by a delivery of "
                      + std::to_string(bytes.size()) + " bytes");
        if (!completed) {
            lostFile();
            return;
        }
        if (whole && held() == Disposition::Act)
            violation("a whole message of " + heldText() + " left unanswered");
        // Only a whole message is acted on at once; a count that may be the
        // first piece of a longer one waits for quiet.
        if (fits && !whole
            && (m_engine.accumulatedLength() != heldCount || m_engine.sessionState() != m_before.state
                || !m_host.stepCalls().empty()))
            violation("acted on " + std::to_string(heldCount) + " bytes in state " + std::to_string(m_before.state)
                      + " that are no whole message: now " + heldText() + ", "
                      + std::to_string(m_host.stepCalls().size()) + " answers");
        followFiles(whole ? &message : nullptr);
    }

    void tick()
    {
        // The timer ticks only while the engine has it armed.
        if (m_lineGone || !m_host.timerArmed())
            return;
        step("tick", -1, StepInput::Tick, [&] { m_engine.responseTimeoutElapsed(); });
        m_received.checkUnchanged();
    }

    // The host calls quietElapsed once the armed wait runs out; a stray call,
    // with none armed, must change nothing.
    void quiet(bool stray)
    {
        const QuietWait armed = m_host.quietWait();
        if (m_lineGone || !(armed != QuietWait::None || stray))
            return;
        const Disposition before = held();
        const std::string message = heldBytes();
        const bool completed = step(armed != QuietWait::None ? waitName(armed) : "stray", -1, StepInput::Quiet, [&] {
            m_host.quietRanOut();
            m_engine.quietElapsed();
        });
        if (armed == QuietWait::None) {
            if (m_engine.sessionState() != m_before.state || m_engine.accumulatedLength() != m_before.held
                || !m_host.stepCalls().empty())
                violation("quietElapsed with no wait for quiet armed acted: state " + std::to_string(m_before.state) + " -> "
                          + std::to_string(m_engine.sessionState()) + ", held " + std::to_string(m_before.held) + " -> "
                          + std::to_string(m_engine.accumulatedLength()) + ", "
                          + std::to_string(m_host.stepCalls().size()) + " answers");
            m_received.checkUnchanged();
            return;
        }
        // The wait ran out on the count it was armed for: that count is acted
        // on or dropped, whichever it asked for.
        if (m_engine.accumulatedLength() != 0)
            violation(heldText() + " still held after the " + waitName(armed) + " wait ran out on "
                      + std::to_string(m_before.held) + " bytes (" + dispositionName(before) + ")");
        if (!completed) {
            lostFile();
            return;
        }
        // What is acted on after quiet in state 2 of a read session or
        // state 3 of a write session is a message that is answered.
        const bool acted = before == Disposition::Settle || before == Disposition::LongQuiet;
        const bool answered = m_engine.writeMode() ? m_before.state == 3 : m_before.state == 2;
        if (acted && answered && m_host.stepCalls().empty())
            violation(std::to_string(m_before.held) + " bytes in state " + std::to_string(m_before.state)
                      + " acted on after the " + waitName(armed) + " wait, unanswered");
        followFiles(acted ? &message : nullptr);
    }

    // A file error in a read session: the staging copy may hold a message
    // that was never acknowledged.
    void lostFile()
    {
        if (!m_engine.writeMode())
            m_received.lost();
        m_received.checkUnchanged();
    }

    // After a delivery or wait that ran through: message is the count acted
    // on, if any.
    void followFiles(const std::string* message)
    {
        if (m_engine.writeMode())
            followSending(message);
        else
            followReceiving(message);
    }

    void followReceiving(const std::string* message)
    {
        if (message && m_before.state == 1 && m_engine.sessionState() == 2) {
            const std::string name = nameInHeader(*message, 0);
            if (m_engine.receiveFileName() != name)
                violation("header named the file \"" + m_engine.receiveFileName() + "\" instead of " + name);
            m_received.begin(name);
            return;
        }
        if (message && m_before.state == 2 && m_host.wroteAck()) {
            // The six-byte message ends its file, a frame with its end mark.
            const std::size_t length = message->size();
            const bool ends = length == SixByteMessageLength || static_cast<std::uint8_t>((*message)[length - 2]) == ETX;
            if (m_before.receiveSlot != m_received.slot())
                violation("message stored at slot " + std::to_string(m_before.receiveSlot) + " instead of "
                          + std::to_string(m_received.slot()));
            m_received.stored(*message);
            if (m_engine.sessionState() != (ends ? 1 : 2))
                violation("state " + std::to_string(m_engine.sessionState()) + " after a message of " + std::to_string(length)
                          + " bytes that " + (ends ? "ends" : "does not end") + " its file");
            if (ends) {
                m_received.checkComplete();
                m_received.end();
                return;
            }
        }
        m_received.checkUnchanged();
    }

    void followSending(const std::string* message)
    {
        if (!message)
            return;
        const bool header = (m_before.state == 1 && message->size() == FileHeaderLength)
                            || (m_before.state == 3 && message->size() == FileHeaderLength + 1);
        if (header)
            headerAnswered(*message, message->size() - FileHeaderLength);
        else if ((m_before.state == 2 || m_before.state == 4) && message->size() == 1)
            chunkSent();
    }

    // A header for a regular data file is echoed with its check byte and
    // its chunks follow; any other gets EOT.
    void headerAnswered(const std::string& message, std::size_t h)
    {
        const std::string name = nameInHeader(message, h);
        const std::optional<std::string> content = regularFileBytes(m_scratch.work() / name);
        const std::vector<PortCall>& calls = m_host.stepCalls();
        if (!content) {
            if (m_engine.sessionState() != 1 || calls.size() != 1 || calls[0].bytes != std::string(1, static_cast<char>(EOT)))
                violation("header for " + name + ", which is no data file, not answered with EOT");
            m_sending.reset();
            return;
        }
        const int next = h == 0 ? 2 : 4;
        bool echoed = m_engine.sessionState() == next && calls.size() == 8;
        for (std::size_t i = 0; echoed && i < 6; ++i)
            echoed = calls[i].bytes == message.substr(h + i, 1);
        if (!echoed)
            violation("header for data file " + name + " not echoed, or state " + std::to_string(m_engine.sessionState())
                      + " instead of " + std::to_string(next));
        if (m_engine.sendFileName() != name)
            violation("header named the file \"" + m_engine.sendFileName() + "\" instead of " + name);
        m_sending = SentFile{name, content->size(), 0, *content};
    }

    // Each answer byte gets the next 512 bytes of the file as it was when
    // its header came, the last chunk what is left (nothing when the size is
    // a multiple of 512); the chunk count is the one of the size when the
    // header came, a file that has shrunk where it lies padded with zero
    // bytes.
    void chunkSent()
    {
        if (!m_sending)
            violation("chunk asked for in state " + std::to_string(m_before.state) + " with no header answered");
        SentFile& file = *m_sending;
        const bool last = file.chunk == file.size / SlotSize;
        const std::size_t count = last ? file.size % SlotSize : SlotSize;
        const std::vector<PortCall>& calls = m_host.stepCalls();
        const bool sizeRight = count == 0 ? calls.empty() : calls.size() == 1 && calls[0].isString && calls[0].bytes.size() == count;
        if (!sizeRight)
            violation("chunk " + std::to_string(file.chunk) + " of " + file.name + " (" + std::to_string(file.size)
                      + " bytes) not sent as " + std::to_string(count) + " bytes");
        if (count > 0 && !file.changedInPlace) {
            std::string expected = file.bytes.substr(file.chunk * SlotSize, count);
            if (calls[0].bytes != expected)
                violation("chunk " + std::to_string(file.chunk) + " of " + file.name + " differs from the file's bytes");
        }
        const int next = last ? 3 : m_before.state;
        if (m_engine.sessionState() != next)
            violation("state " + std::to_string(m_engine.sessionState()) + " after chunk " + std::to_string(file.chunk)
                      + " of " + file.name + " instead of " + std::to_string(next));
        if (last)
            m_sending.reset();
        else
            ++file.chunk;
    }

    void checkTimersDisarmed(const char* after) const
    {
        if (m_host.timerArmed() || m_host.quietWait() != QuietWait::None)
            violation(std::string(m_host.timerArmed() ? "time-out" : "wait for quiet") + " still armed after " + after);
    }

    // What the program's Reset and the start of a new session do, as the
    // session driver does them: back to idle, then the folder and direction
    // of the new session.
    void reset(bool writeMode)
    {
        step("reset", -1, StepInput::Host, [&] {
            m_engine.returnToIdle();
            m_store.setFolder(m_store.folder());
            m_engine.setWriteMode(writeMode);
            m_lineGone = false;
        });
        m_received.checkAbandoned();
        checkTimersDisarmed("returnToIdle");
        if (m_engine.sessionState() != 0 || m_engine.accumulatedLength() != 0)
            violation("returnToIdle left state " + std::to_string(m_engine.sessionState()) + " with "
                      + std::to_string(m_engine.accumulatedLength()) + " bytes held");
        m_received.end();
        m_sending.reset();
    }

    // The port reports its line gone, and the session driver tells the engine
    // (lineLost: cancelTimers, and a file being received is incomplete); the
    // program stays in the session until Reset, the port delivers nothing.
    void lineLost()
    {
        if (m_lineGone)
            return;
        m_lineGone = true;
        step("lost", -1, StepInput::Host, [&] { m_engine.lineLost(); });
        checkTimersDisarmed("lineLost");
        if (m_engine.sessionState() != m_before.state || m_engine.accumulatedLength() != m_before.held)
            violation("lineLost changed state " + std::to_string(m_before.state) + " with "
                      + std::to_string(m_before.held) + " bytes held to state " + std::to_string(m_engine.sessionState())
                      + " with " + std::to_string(m_engine.accumulatedLength()));
        m_received.checkAbandoned();
    }

    // The program changes a file: the one in use, or its staging copy, may
    // make the engine fail or pad from now on.
    void touch(const std::string& fileName, bool unlinks = false)
    {
        if (fileInUse() && (fileName == nameInUse() || fileName == nameInUse() + PartialSuffix))
            m_tampered = true;
        if (m_engine.writeMode() && fileInUse() && m_sending && m_sending->name == fileName && !m_sending->unlinked) {
            if (unlinks)
                m_sending->unlinked = true;
            else
                m_sending->changedInPlace = true;
        }
        m_received.touched(fileName);
    }

    static std::string nameFrom(ProgramReader& program)
    {
        std::uint8_t name[5];
        for (std::uint8_t& byte : name)
            byte = program.byte();
        return nameOf(name);
    }

    void createFile(ProgramReader& program)
    {
        const std::string fileName = nameFrom(program);
        const unsigned size = program.word() & CreateSizeMask;
        const std::uint8_t seed = program.byte();
        if (m_scratch.isOwnFolder(fileName))
            return;
        touch(fileName);
        const std::string content = dataFileContent(size, seed);
        std::ofstream(m_scratch.work() / fileName, std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        hostStep("create");
    }

    void createFolder(ProgramReader& program)
    {
        const std::string name = nameFrom(program);
        m_scratch.makeFolder(name);
        if (m_scratch.isOwnFolder(name))
            touch(name);
        hostStep("folder");
    }

    // A change of the files, which the engine does not hear of.
    void hostStep(const char* what)
    {
        step(what, -1, StepInput::Host, [] {});
        m_received.checkUnchanged();
    }

    // The index-th of the data files seen so far, if it is still a file.
    bool pickDataFile(std::uint8_t index, fs::path& path) const
    {
        const std::vector<std::string>& files = m_scratch.knownDataFiles();
        if (files.empty())
            return false;
        path = m_scratch.work() / files[index % files.size()];
        std::error_code error;
        return fs::is_regular_file(path, error);
    }

    void deleteFile(std::uint8_t index)
    {
        fs::path path;
        if (!pickDataFile(index, path))
            return;
        touch(path.filename().string(), true);
        fs::remove(path);
        hostStep("delete");
    }

    void resizeFile(std::uint8_t index, unsigned size)
    {
        fs::path path;
        if (!pickDataFile(index, path))
            return;
        touch(path.filename().string());
        fs::resize_file(path, size);
        hostStep("resize");
    }

    TransferEngine& m_engine;
    CheckingHost& m_host;
    FolderDataStore& m_store;
    ScratchFolder& m_scratch;
    ReceivedFile m_received;
    std::optional<SentFile> m_sending;
    Before m_before;
    // The file in use, or its staging copy, was changed while in use.
    bool m_tampered = false;
    // The line is lost: nothing comes from it until Reset.
    bool m_lineGone = false;
};

} // namespace

} // namespace norvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace norvane;
    using namespace norvane::fuzz;

    static ScratchFolder scratch;
    scratch.clear();

    ProgramReader program(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::uint8_t config = program.byte();
    std::string folder = scratch.work().string();
    if (config & ConfigTrailingSeparator)
        folder += pathSeparator();

    CheckingHost host;
    FolderDataStore store(folder);
    TransferEngine engine(host, store);
    engine.setWriteMode((config & ConfigWriteMode) != 0);
    Interpreter interpreter(engine, host, store, scratch);
    while (!program.atEnd())
        interpreter.run(program);
    scratch.checkAll();
    return 0;
}
