// libFuzzer entry: runs the transfer engine through one input program (see
// InputProgram.h) on real data files, checking its invariants after every step.
#include "CheckingHost.h"
#include "InputProgram.h"
#include "ScratchFolder.h"
#include "Violation.h"

#include "engine/DataFile.h"
#include "engine/DataFileName.h"
#include "engine/Disposition.h"
#include "engine/LengthField.h"
#include "engine/TransferEngine.h"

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

class Interpreter {
public:
    Interpreter(TransferEngine& engine, CheckingHost& host, ScratchFolder& scratch)
        : m_engine(engine)
        , m_host(host)
        , m_scratch(scratch)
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
        case Op::Settle:
            settle((program.byte() & StraySettleMask) == StraySettleMask);
            break;
        case Op::LineLost:
            lineLost();
            break;
        }
    }

private:
    // A data file may be in use: being stored by a read session or sent by a
    // write session. Changing files then may make the engine fail or pad.
    bool fileInUse() const
    {
        if (m_engine.writeMode())
            return m_engine.sessionState() == 2 || m_engine.sessionState() == 4;
        return m_engine.sessionState() == 2;
    }

    // The data file in use has a folder's name: it cannot be created.
    bool folderInTheWay() const
    {
        const std::string& path = m_engine.writeMode() ? m_engine.loadFileName() : m_engine.saveFileName();
        return m_scratch.isOwnFolder(fs::path(path).filename().string());
    }

    // What the engine is to do with held bytes in its present state, worked
    // out here; byteAt(i) is byte i of them, the frame length is read from
    // bytes 1 and 2.
    template <typename ByteAt>
    Disposition dispositionFor(long held, ByteAt byteAt) const
    {
        const int decoded = held > 2 ? decodeLength(byteAt(1), byteAt(2)) : 0;
        const bool endsInCr = held == static_cast<long>(WakeUpLength) && byteAt(WakeUpLength - 1) == CR;
        return dispositionOf(m_engine.writeMode(), m_engine.sessionState(), static_cast<int>(held), decoded, endsInCr);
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

    static bool waits(Disposition held) { return held == Disposition::Settle || held == Disposition::Noise; }

    // The noise line a step must bring, if any: a delivery that would overrun
    // the buffer drops it all, a settle wait drops line noise.
    std::optional<long> expectedDrop(StepInput input, long bytes) const
    {
        if (input == StepInput::Delivery && m_engine.accumulatedLength() + bytes > static_cast<long>(RxBufferSize))
            return m_engine.accumulatedLength() + bytes;
        if (input == StepInput::Settle && held() == Disposition::Noise)
            return m_engine.accumulatedLength();
        return std::nullopt;
    }

    // bytes is the size of the receive event, or -1 for other steps. Returns
    // whether the step ran to its end, without a data file error.
    template <typename Action>
    bool step(const char* what, long bytes, StepInput input, Action action)
    {
        m_host.beginStep();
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
        // An error leaves the step half done, the settle wait as it was; the
        // engine is back in step once a delivery or settle runs through.
        if (!completed)
            m_settleInStep = false;
        else if (input == StepInput::Delivery || input == StepInput::Settle)
            m_settleInStep = true;
        if (tracing())
            traceStep(what, bytes);
        if (m_host.shrinkLines() != shrinkLinesBefore && !m_tampered)
            violation("data file reported as changed, though nothing changed it");
        checkEngine(input);
        checkDrop(drop);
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
        if (m_settleInStep && m_host.settleArmed() != waits(held()))
            violation(std::string(m_host.settleArmed() ? "settle wait armed" : "no settle wait armed") + " while "
                      + heldText() + (waits(held()) ? " wait" : " do not wait") + " for quiet");
        m_host.checkStepAnswers(m_engine.writeMode(), input);
        m_scratch.checkChanges();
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
        static const char* const dispositions[] = {"keep", "act", "settle", "noise"};
        std::fprintf(stderr, "%-8s", what);
        if (bytes >= 0)
            std::fprintf(stderr, " %5ld B", bytes);
        else
            std::fprintf(stderr, "        ");
        std::fprintf(stderr, " -> state %d, accumulatedLength %4d (%-6s), timer %-5s, settle %-5s, answers:",
                     m_engine.sessionState(), m_engine.accumulatedLength(), dispositions[static_cast<int>(held())],
                     m_host.timerArmed() ? "armed" : "off", m_host.settleArmed() ? "armed" : "off");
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
        const int stateBefore = m_engine.sessionState();
        const auto receive = [&] { m_engine.processReceived(delivered); };
        if (!step(what, static_cast<long>(bytes.size()), StepInput::Delivery, receive))
            return;
        if (whole && held() == Disposition::Act)
            violation("a whole message of " + heldText() + " left unanswered");
        // Only a whole message is acted on at once; a count that may be the
        // first piece of a longer one waits for quiet.
        if (fits && !whole
            && (m_engine.accumulatedLength() != heldCount || m_engine.sessionState() != stateBefore || !m_host.stepCalls().empty()))
            violation("acted on " + std::to_string(heldCount) + " bytes in state " + std::to_string(stateBefore)
                      + " that are no whole message: now " + heldText() + ", "
                      + std::to_string(m_host.stepCalls().size()) + " answers");
    }

    void tick()
    {
        // The timer ticks only while the engine has it armed.
        if (m_lineGone || !m_host.timerArmed())
            return;
        step("tick", -1, StepInput::Tick, [&] { m_engine.responseTimeoutElapsed(); });
    }

    // The host calls settleElapsed once the settle wait runs out; a stray
    // call, with none armed, must change nothing.
    void settle(bool stray)
    {
        const bool armed = m_host.settleArmed();
        if (m_lineGone || !(armed || stray))
            return;
        const bool mustDoNothing = !armed && m_settleInStep;
        const int stateBefore = m_engine.sessionState();
        const int heldBefore = m_engine.accumulatedLength();
        // Only a delivery acts on a whole message; one is left held where
        // acting on it failed.
        const bool wholeBefore = held() == Disposition::Act;
        if (!step(armed ? "settle" : "stray", -1, StepInput::Settle, [&] {
                m_host.settleRanOut();
                m_engine.settleElapsed();
            }))
            return;
        if (waits(held()))
            violation(heldText() + " still wait for quiet after the settle wait");
        if (held() == Disposition::Act && !wholeBefore)
            violation("a whole message of " + heldText() + " left after the settle wait");
        if (mustDoNothing
            && (m_engine.sessionState() != stateBefore || m_engine.accumulatedLength() != heldBefore || !m_host.stepCalls().empty()))
            violation("settleElapsed with no settle wait armed acted: state " + std::to_string(stateBefore) + " -> "
                      + std::to_string(m_engine.sessionState()) + ", held " + std::to_string(heldBefore) + " -> "
                      + std::to_string(m_engine.accumulatedLength()) + ", " + std::to_string(m_host.stepCalls().size())
                      + " answers");
    }

    void checkTimersDisarmed(const char* after) const
    {
        if (m_host.timerArmed() || m_host.settleArmed())
            violation(std::string(m_host.timerArmed() ? "time-out" : "settle wait") + " still armed after " + after);
    }

    // What the program's Reset and the start of a new session do.
    void reset(bool writeMode)
    {
        step("reset", -1, StepInput::Host, [&] {
            m_host.reset();
            m_engine.returnToIdle();
            m_engine.setWriteMode(writeMode);
            m_lineGone = false;
            m_settleInStep = true;
        });
        checkTimersDisarmed("returnToIdle");
        if (m_engine.sessionState() != 0 || m_engine.accumulatedLength() != 0)
            violation("returnToIdle left state " + std::to_string(m_engine.sessionState()) + " with "
                      + std::to_string(m_engine.accumulatedLength()) + " bytes held");
    }

    // The port reports its line gone, and the session driver tells the engine
    // (lineLost: cancelTimers, and a file being received is incomplete); the
    // program stays in the session until Reset, the port delivers nothing.
    void lineLost()
    {
        if (m_lineGone)
            return;
        const int stateBefore = m_engine.sessionState();
        const int heldBefore = m_engine.accumulatedLength();
        // What is held may wait for quiet that no longer comes.
        m_settleInStep = false;
        step("lost", -1, StepInput::Host, [&] { m_engine.lineLost(); });
        checkTimersDisarmed("lineLost");
        if (m_engine.sessionState() != stateBefore || m_engine.accumulatedLength() != heldBefore)
            violation("lineLost changed state " + std::to_string(stateBefore) + " with "
                      + std::to_string(heldBefore) + " bytes held to state " + std::to_string(m_engine.sessionState())
                      + " with " + std::to_string(m_engine.accumulatedLength()));
        m_lineGone = true;
    }

    void touch()
    {
        if (fileInUse())
            m_tampered = true;
    }

    // The data file name for five name bytes, made here rather than by the
    // engine so that a fault there cannot lead the fuzzer's own files astray.
    static std::string nameFrom(ProgramReader& program)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::uint8_t name[5];
        for (std::uint8_t& byte : name)
            byte = program.byte();
        std::string fileName;
        for (const int i : {0, 1, 3, 4, 2}) {
            if (i == 2)
                fileName += '.';
            fileName += digits[name[i] >> 4];
            fileName += digits[name[i] & 0x0F];
        }
        return fileName;
    }

    void createFile(ProgramReader& program)
    {
        const std::string fileName = nameFrom(program);
        const unsigned size = program.word() & CreateSizeMask;
        const std::uint8_t seed = program.byte();
        if (m_scratch.isOwnFolder(fileName))
            return;
        touch();
        const std::string content = dataFileContent(size, seed);
        std::ofstream(m_scratch.work() / fileName, std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        step("create", -1, StepInput::Host, [] {});
    }

    void createFolder(ProgramReader& program)
    {
        m_scratch.makeFolder(nameFrom(program));
        step("folder", -1, StepInput::Host, [] {});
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
        touch();
        fs::remove(path);
        step("delete", -1, StepInput::Host, [] {});
    }

    void resizeFile(std::uint8_t index, unsigned size)
    {
        fs::path path;
        if (!pickDataFile(index, path))
            return;
        touch();
        fs::resize_file(path, size);
        step("resize", -1, StepInput::Host, [] {});
    }

    TransferEngine& m_engine;
    CheckingHost& m_host;
    ScratchFolder& m_scratch;
    // A data file was changed while the engine had one in use.
    bool m_tampered = false;
    // The settle wait is armed exactly when what is held waits for quiet.
    bool m_settleInStep = true;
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

    CheckingHost host(folder);
    TransferEngine engine(host);
    engine.setWriteMode((config & ConfigWriteMode) != 0);
    Interpreter interpreter(engine, host, scratch);
    while (!program.atEnd())
        interpreter.run(program);
    scratch.checkAll();
    return 0;
}
