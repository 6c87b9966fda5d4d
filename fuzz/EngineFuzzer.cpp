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

bool Tracing()
{
    static const bool on = std::getenv("NORVANE_FUZZ_TRACE") != nullptr;
    return on;
}

class Interpreter {
public:
    Interpreter(TransferEngine& engine, CheckingHost& host, ScratchFolder& scratch)
        : engine_(engine)
        , host_(host)
        , scratch_(scratch)
    {
    }

    void Run(ProgramReader& program)
    {
        switch (program.NextOp()) {
        case Op::Deliver:
            // Empty events come as a view into the input, never a null one,
            // as the port binding hands them over.
            Deliver(program.Delivery(), "deliver");
            break;
        case Op::Tick:
            Tick();
            break;
        case Op::WakeUp:
            Deliver(WakeUpBytes(program.Byte()), "wake-up");
            break;
        case Op::Frame: {
            const std::uint8_t low = program.Byte();
            const std::uint8_t flags = program.Byte();
            const unsigned length = low | static_cast<unsigned>(flags & FrameLengthHighMask) << 8;
            Deliver(FrameBytes(length, flags, program.Byte()), "frame");
            break;
        }
        case Op::CreateFile:
            CreateFile(program);
            break;
        case Op::DeleteFile:
            DeleteFile(program.Byte());
            break;
        case Op::ResizeFile: {
            const std::uint8_t index = program.Byte();
            ResizeFile(index, program.Word());
            break;
        }
        case Op::Reset:
            Reset((program.Byte() & 1) != 0);
            break;
        case Op::CreateFolder:
            CreateFolder(program);
            break;
        case Op::Settle:
            Settle((program.Byte() & StraySettleMask) == StraySettleMask);
            break;
        case Op::LineLost:
            LineLost();
            break;
        }
    }

private:
    // A data file may be in use: being stored by a read session or sent by a
    // write session. Changing files then may make the engine fail or pad.
    bool FileInUse() const
    {
        if (engine_.writeMode())
            return engine_.sessionState() == 2 || engine_.sessionState() == 4;
        return engine_.sessionState() == 2;
    }

    // The data file in use has a folder's name: it cannot be created.
    bool FolderInTheWay() const
    {
        const std::string& path = engine_.writeMode() ? engine_.loadFileName() : engine_.saveFileName();
        return scratch_.IsOwnFolder(fs::path(path).filename().string());
    }

    // What the engine is to do with held bytes in its present state, worked
    // out here; byteAt(i) is byte i of them, the frame length is read from
    // bytes 1 and 2.
    template <typename ByteAt>
    Disposition DispositionFor(long held, ByteAt byteAt) const
    {
        const int decoded = held > 2 ? DecodeLength(byteAt(1), byteAt(2)) : 0;
        const bool endsInCr = held == static_cast<long>(WakeUpLength) && byteAt(WakeUpLength - 1) == CR;
        return DispositionOf(engine_.writeMode(), engine_.sessionState(), static_cast<int>(held), decoded, endsInCr);
    }

    Disposition Held() const
    {
        return DispositionFor(engine_.accumulatedLength(), [this](std::size_t i) { return engine_.accumulation()[i]; });
    }

    // What is held once bytes have joined it, before the engine acts.
    Disposition Appended(std::string_view bytes) const
    {
        const auto before = static_cast<std::size_t>(engine_.accumulatedLength());
        return DispositionFor(static_cast<long>(before + bytes.size()), [&](std::size_t i) {
            return i < before ? engine_.accumulation()[i] : static_cast<std::uint8_t>(bytes[i - before]);
        });
    }

    static bool Waits(Disposition held) { return held == Disposition::Settle || held == Disposition::Noise; }

    // The noise line a step must bring, if any: a delivery that would overrun
    // the buffer drops it all, a settle wait drops line noise.
    std::optional<long> ExpectedDrop(StepInput input, long bytes) const
    {
        if (input == StepInput::Delivery && engine_.accumulatedLength() + bytes > static_cast<long>(RxBufferSize))
            return engine_.accumulatedLength() + bytes;
        if (input == StepInput::Settle && Held() == Disposition::Noise)
            return engine_.accumulatedLength();
        return std::nullopt;
    }

    // bytes is the size of the receive event, or -1 for other steps. Returns
    // whether the step ran to its end, without a data file error.
    template <typename Action>
    bool Step(const char* what, long bytes, StepInput input, Action action)
    {
        host_.BeginStep();
        const int shrinkLinesBefore = host_.ShrinkLines();
        const std::optional<long> drop = ExpectedDrop(input, bytes);
        bool completed = true;
        try {
            action();
        } catch (const DataFileError& error) {
            if (!tampered_ && !FolderInTheWay())
                Violation(std::string("data file error with no data file changed while in use: ") + error.what());
            if (Tracing())
                std::fprintf(stderr, "    DataFileError: %s\n", error.what());
            completed = false;
        } catch (const std::exception& error) {
            Violation(std::string("exception escaped the engine: ") + error.what());
        } catch (...) {
            Violation("exception of no standard type escaped the engine");
        }
        // An error leaves the step half done, the settle wait as it was; the
        // engine is back in step once a delivery or settle runs through.
        if (!completed)
            settleInStep_ = false;
        else if (input == StepInput::Delivery || input == StepInput::Settle)
            settleInStep_ = true;
        if (Tracing())
            TraceStep(what, bytes);
        if (host_.ShrinkLines() != shrinkLinesBefore && !tampered_)
            Violation("data file reported as changed, though nothing changed it");
        CheckEngine(input);
        CheckDrop(drop);
        if (!FileInUse())
            tampered_ = false;
        return completed;
    }

    void CheckEngine(StepInput input)
    {
        if (engine_.accumulatedLength() < 0 || engine_.accumulatedLength() > static_cast<int>(RxBufferSize))
            Violation("accumulatedLength " + std::to_string(engine_.accumulatedLength()) + " outside 0.." + std::to_string(RxBufferSize));
        const int maxState = engine_.writeMode() ? 4 : 2;
        if (engine_.sessionState() < 0 || engine_.sessionState() > maxState)
            Violation("sessionState " + std::to_string(engine_.sessionState()) + " outside 0.." + std::to_string(maxState)
                      + (engine_.writeMode() ? " in a write session" : " in a read session"));
        if (settleInStep_ && host_.SettleArmed() != Waits(Held()))
            Violation(std::string(host_.SettleArmed() ? "settle wait armed" : "no settle wait armed") + " while "
                      + HeldText() + (Waits(Held()) ? " wait" : " do not wait") + " for quiet");
        host_.CheckStepAnswers(engine_.writeMode(), input);
        scratch_.CheckChanges();
    }

    std::string HeldText() const
    {
        return std::to_string(engine_.accumulatedLength()) + " bytes held in state " + std::to_string(engine_.sessionState());
    }

    void CheckDrop(const std::optional<long>& drop) const
    {
        const std::vector<long>& lines = host_.NoiseDrops();
        if (drop ? lines.size() != 1 || lines[0] != *drop : !lines.empty()) {
            std::string counts;
            for (const long count : lines)
                counts += " " + std::to_string(count) + " B";
            Violation("noise lines of" + (counts.empty() ? std::string(" none") : counts) + " where "
                      + (drop ? std::to_string(*drop) + " B were" : std::string("nothing was")) + " dropped");
        }
        if (drop && engine_.accumulatedLength() != 0)
            Violation(HeldText() + " after the noise line");
    }

    void TraceStep(const char* what, long bytes) const
    {
        static const char* const dispositions[] = {"keep", "act", "settle", "noise"};
        std::fprintf(stderr, "%-8s", what);
        if (bytes >= 0)
            std::fprintf(stderr, " %5ld B", bytes);
        else
            std::fprintf(stderr, "        ");
        std::fprintf(stderr, " -> state %d, accumulatedLength %4d (%-6s), timer %-5s, settle %-5s, answers:",
                     engine_.sessionState(), engine_.accumulatedLength(), dispositions[static_cast<int>(Held())],
                     host_.TimerArmed() ? "armed" : "off", host_.SettleArmed() ? "armed" : "off");
        for (const PortCall& call : host_.StepCalls())
            std::fprintf(stderr, " %s%zu", call.isString ? "S" : "B", call.bytes.size());
        for (const long drop : host_.NoiseDrops())
            std::fprintf(stderr, " (noise %ld B)", drop);
        std::fprintf(stderr, "\n");
    }

    void Deliver(std::string_view bytes, const char* what)
    {
        if (lineGone_)
            return;
        // An empty delivery comes as a view without a buffer, the hardest case.
        const std::string_view delivered = bytes.empty() ? std::string_view() : bytes;
        const long held = engine_.accumulatedLength() + static_cast<long>(bytes.size());
        const bool fits = held <= static_cast<long>(RxBufferSize);
        const bool whole = fits && Appended(bytes) == Disposition::Act;
        const int stateBefore = engine_.sessionState();
        const auto receive = [&] { engine_.processReceived(delivered); };
        if (!Step(what, static_cast<long>(bytes.size()), StepInput::Delivery, receive))
            return;
        if (whole && Held() == Disposition::Act)
            Violation("a whole message of " + HeldText() + " left unanswered");
        // Only a whole message is acted on at once; a count that may be the
        // first piece of a longer one waits for quiet.
        if (fits && !whole
            && (engine_.accumulatedLength() != held || engine_.sessionState() != stateBefore || !host_.StepCalls().empty()))
            Violation("acted on " + std::to_string(held) + " bytes in state " + std::to_string(stateBefore)
                      + " that are no whole message: now " + HeldText() + ", "
                      + std::to_string(host_.StepCalls().size()) + " answers");
    }

    void Tick()
    {
        // The timer ticks only while the engine has it armed.
        if (lineGone_ || !host_.TimerArmed())
            return;
        Step("tick", -1, StepInput::Tick, [&] { engine_.responseTimeoutElapsed(); });
    }

    // The host calls settleElapsed once the settle wait runs out; a stray
    // call, with none armed, must change nothing.
    void Settle(bool stray)
    {
        const bool armed = host_.SettleArmed();
        if (lineGone_ || !(armed || stray))
            return;
        const bool mustDoNothing = !armed && settleInStep_;
        const int stateBefore = engine_.sessionState();
        const int heldBefore = engine_.accumulatedLength();
        // Only a delivery acts on a whole message; one is left held where
        // acting on it failed.
        const bool wholeBefore = Held() == Disposition::Act;
        if (!Step(armed ? "settle" : "stray", -1, StepInput::Settle, [&] {
                host_.SettleRanOut();
                engine_.settleElapsed();
            }))
            return;
        if (Waits(Held()))
            Violation(HeldText() + " still wait for quiet after the settle wait");
        if (Held() == Disposition::Act && !wholeBefore)
            Violation("a whole message of " + HeldText() + " left after the settle wait");
        if (mustDoNothing
            && (engine_.sessionState() != stateBefore || engine_.accumulatedLength() != heldBefore || !host_.StepCalls().empty()))
            Violation("settleElapsed with no settle wait armed acted: state " + std::to_string(stateBefore) + " -> "
                      + std::to_string(engine_.sessionState()) + ", held " + std::to_string(heldBefore) + " -> "
                      + std::to_string(engine_.accumulatedLength()) + ", " + std::to_string(host_.StepCalls().size())
                      + " answers");
    }

    void CheckTimersDisarmed(const char* after) const
    {
        if (host_.TimerArmed() || host_.SettleArmed())
            Violation(std::string(host_.TimerArmed() ? "time-out" : "settle wait") + " still armed after " + after);
    }

    // What the program's Reset and the start of a new session do.
    void Reset(bool writeMode)
    {
        Step("reset", -1, StepInput::Host, [&] {
            host_.Reset();
            engine_.returnToIdle();
            engine_.setWriteMode(writeMode);
            lineGone_ = false;
            settleInStep_ = true;
        });
        CheckTimersDisarmed("returnToIdle");
        if (engine_.sessionState() != 0 || engine_.accumulatedLength() != 0)
            Violation("returnToIdle left state " + std::to_string(engine_.sessionState()) + " with "
                      + std::to_string(engine_.accumulatedLength()) + " bytes held");
    }

    // The port reports its line gone, and the session driver tells the engine
    // (lineLost: cancelTimers, and a file being received is incomplete); the
    // program stays in the session until Reset, the port delivers nothing.
    void LineLost()
    {
        if (lineGone_)
            return;
        const int stateBefore = engine_.sessionState();
        const int heldBefore = engine_.accumulatedLength();
        // What is held may wait for quiet that no longer comes.
        settleInStep_ = false;
        Step("lost", -1, StepInput::Host, [&] { engine_.lineLost(); });
        CheckTimersDisarmed("lineLost");
        if (engine_.sessionState() != stateBefore || engine_.accumulatedLength() != heldBefore)
            Violation("lineLost changed state " + std::to_string(stateBefore) + " with "
                      + std::to_string(heldBefore) + " bytes held to state " + std::to_string(engine_.sessionState())
                      + " with " + std::to_string(engine_.accumulatedLength()));
        lineGone_ = true;
    }

    void Touch()
    {
        if (FileInUse())
            tampered_ = true;
    }

    // The data file name for five name bytes, made here rather than by the
    // engine so that a fault there cannot lead the fuzzer's own files astray.
    static std::string NameFrom(ProgramReader& program)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::uint8_t name[5];
        for (std::uint8_t& byte : name)
            byte = program.Byte();
        std::string fileName;
        for (const int i : {0, 1, 3, 4, 2}) {
            if (i == 2)
                fileName += '.';
            fileName += digits[name[i] >> 4];
            fileName += digits[name[i] & 0x0F];
        }
        return fileName;
    }

    void CreateFile(ProgramReader& program)
    {
        const std::string fileName = NameFrom(program);
        const unsigned size = program.Word() & CreateSizeMask;
        const std::uint8_t seed = program.Byte();
        if (scratch_.IsOwnFolder(fileName))
            return;
        Touch();
        const std::string content = DataFileContent(size, seed);
        std::ofstream(scratch_.Work() / fileName, std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        Step("create", -1, StepInput::Host, [] {});
    }

    void CreateFolder(ProgramReader& program)
    {
        scratch_.MakeFolder(NameFrom(program));
        Step("folder", -1, StepInput::Host, [] {});
    }

    // The index-th of the data files seen so far, if it is still a file.
    bool PickDataFile(std::uint8_t index, fs::path& path) const
    {
        const std::vector<std::string>& files = scratch_.KnownDataFiles();
        if (files.empty())
            return false;
        path = scratch_.Work() / files[index % files.size()];
        std::error_code error;
        return fs::is_regular_file(path, error);
    }

    void DeleteFile(std::uint8_t index)
    {
        fs::path path;
        if (!PickDataFile(index, path))
            return;
        Touch();
        fs::remove(path);
        Step("delete", -1, StepInput::Host, [] {});
    }

    void ResizeFile(std::uint8_t index, unsigned size)
    {
        fs::path path;
        if (!PickDataFile(index, path))
            return;
        Touch();
        fs::resize_file(path, size);
        Step("resize", -1, StepInput::Host, [] {});
    }

    TransferEngine& engine_;
    CheckingHost& host_;
    ScratchFolder& scratch_;
    // A data file was changed while the engine had one in use.
    bool tampered_ = false;
    // The settle wait is armed exactly when what is held waits for quiet.
    bool settleInStep_ = true;
    // The line is lost: nothing comes from it until Reset.
    bool lineGone_ = false;
};

} // namespace

} // namespace norvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace norvane;
    using namespace norvane::fuzz;

    static ScratchFolder scratch;
    scratch.Clear();

    ProgramReader program(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::uint8_t config = program.Byte();
    std::string folder = scratch.Work().string();
    if (config & ConfigTrailingSeparator)
        folder += PathSeparator();

    CheckingHost host(folder);
    TransferEngine engine(host);
    engine.setWriteMode((config & ConfigWriteMode) != 0);
    Interpreter interpreter(engine, host, scratch);
    while (!program.AtEnd())
        interpreter.Run(program);
    scratch.CheckAll();
    return 0;
}
