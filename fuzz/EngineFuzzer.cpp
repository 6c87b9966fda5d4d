// libFuzzer entry: runs the transfer engine through one input program (see
// InputProgram.h) on real data files, checking its invariants after every step.
#include "CheckingHost.h"
#include "InputProgram.h"
#include "ScratchFolder.h"
#include "Violation.h"

#include "engine/DataFile.h"
#include "engine/DataFileName.h"
#include "engine/TransferEngine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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
        }
    }

private:
    // A data file may be in use: being stored by a read session or sent by a
    // write session. Changing files then may make the engine fail or pad.
    bool FileInUse() const
    {
        if (engine_.WriteMode)
            return engine_.SessionState == 2 || engine_.SessionState == 4;
        return engine_.SessionState == 2;
    }

    // The data file in use has a folder's name: it cannot be created.
    bool FolderInTheWay() const
    {
        const std::string& path = engine_.WriteMode ? engine_.LoadFileName : engine_.SaveFileName;
        return scratch_.IsOwnFolder(fs::path(path).filename().string());
    }

    // bytes is the size of the receive event, or -1 for other steps.
    template <typename Action>
    void Step(const char* what, long bytes, bool fromTick, Action action)
    {
        host_.BeginStep();
        const int shrinkLinesBefore = host_.ShrinkLines();
        try {
            action();
        } catch (const DataFileError& error) {
            if (!tampered_ && !FolderInTheWay())
                Violation(std::string("data file error with no data file changed while in use: ") + error.what());
            if (Tracing())
                std::fprintf(stderr, "    DataFileError: %s\n", error.what());
        } catch (const std::exception& error) {
            Violation(std::string("exception escaped the engine: ") + error.what());
        } catch (...) {
            Violation("exception of no standard type escaped the engine");
        }
        if (host_.ShrinkLines() != shrinkLinesBefore && !tampered_)
            Violation("data file reported as changed, though nothing changed it");
        CheckEngine(fromTick);
        if (Tracing())
            TraceStep(what, bytes);
        if (!FileInUse())
            tampered_ = false;
    }

    void CheckEngine(bool fromTick)
    {
        if (engine_.RxLength < 0 || engine_.RxLength > static_cast<int>(RxBufferSize))
            Violation("RxLength " + std::to_string(engine_.RxLength) + " outside 0.." + std::to_string(RxBufferSize));
        const int maxState = engine_.WriteMode ? 4 : 2;
        if (engine_.SessionState < 0 || engine_.SessionState > maxState)
            Violation("SessionState " + std::to_string(engine_.SessionState) + " outside 0.." + std::to_string(maxState)
                      + (engine_.WriteMode ? " in a write session" : " in a read session"));
        host_.CheckStepAnswers(engine_.WriteMode, fromTick);
        scratch_.CheckChanges();
    }

    void TraceStep(const char* what, long bytes) const
    {
        std::fprintf(stderr, "%-8s", what);
        if (bytes >= 0)
            std::fprintf(stderr, " %5ld B", bytes);
        else
            std::fprintf(stderr, "        ");
        std::fprintf(stderr, " -> state %d, RxLength %4d, timer %-5s, answers:", engine_.SessionState,
                     engine_.RxLength, host_.TimerArmed() ? "armed" : "off");
        for (const PortCall& call : host_.StepCalls())
            std::fprintf(stderr, " %s%zu", call.isString ? "S" : "B", call.bytes.size());
        std::fprintf(stderr, "\n");
    }

    void Deliver(std::string_view bytes, const char* what)
    {
        // An empty delivery comes as a view without a buffer, the hardest case.
        const std::string_view delivered = bytes.empty() ? std::string_view() : bytes;
        Step(what, static_cast<long>(bytes.size()), false, [&] { engine_.ProcessReceived(delivered); });
    }

    void Tick()
    {
        // The timer ticks only while the engine has it armed.
        if (!host_.TimerArmed())
            return;
        Step("tick", -1, true, [&] { engine_.Timer1Timer(); });
    }

    void Reset(bool writeMode)
    {
        Step("reset", -1, false, [&] {
            host_.Reset();
            engine_.SessionState = 0;
            engine_.RxLength = 0;
            engine_.WriteMode = writeMode;
        });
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
        Step("create", -1, false, [] {});
    }

    void CreateFolder(ProgramReader& program)
    {
        scratch_.MakeFolder(NameFrom(program));
        Step("folder", -1, false, [] {});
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
        Step("delete", -1, false, [] {});
    }

    void ResizeFile(std::uint8_t index, unsigned size)
    {
        fs::path path;
        if (!PickDataFile(index, path))
            return;
        Touch();
        fs::resize_file(path, size);
        Step("resize", -1, false, [] {});
    }

    TransferEngine& engine_;
    CheckingHost& host_;
    ScratchFolder& scratch_;
    // A data file was changed while the engine had one in use.
    bool tampered_ = false;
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
    engine.WriteMode = (config & ConfigWriteMode) != 0;
    Interpreter interpreter(engine, host, scratch);
    while (!program.AtEnd())
        interpreter.Run(program);
    scratch.CheckAll();
    return 0;
}
