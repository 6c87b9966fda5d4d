#pragma once

#include "engine/ControlBytes.h"
#include "engine/Disposition.h"
#include "engine/EngineHost.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// The device protocol of both directions, as docs/protocol.md describes it.
// Its variables are public: the session commands of the main window set
// WriteMode and return the engine to idle, and the tests inspect them.
class TransferEngine {
public:
    // record, where given, hears what became of each file.
    TransferEngine(EngineLine& line, EngineDisplay& display, EngineRecord* record = nullptr);
    explicit TransferEngine(EngineHost& host);

    // Every byte of one receive event, in order; any length, empty included.
    void ProcessReceived(std::string_view bytes);

    // One tick of the read session's response time-out.
    void Timer1Timer();

    // The line has stayed quiet for the settle time since the last delivery:
    // a count that waited for it is acted on, line noise is dropped.
    void SettleElapsed();

    // Back to idle: state 0, nothing held, no timer armed; the session's
    // incomplete files get their status lines (docs/protocol.md §10) after
    // whatever the front end shows of idle.
    void ReturnToIdle();
    // Disarms the time-out and the settle wait, keeping everything else.
    void CancelTimers();
    // The line has gone: nothing may be answered on it any more, and a file
    // being received cannot be completed.
    void LineLost();

    bool WriteMode = false;
    int SessionState = 0;
    std::array<std::uint8_t, RxBufferSize> RxBuffer{};
    int RxLength = 0;
    int ExpectedLength = 0;
    bool ExpectedLengthKnown = false;
    std::array<std::uint8_t, BlockBufferSize> BlockBuffer{};
    std::string SaveFileName;
    int SaveBlockIndex = 0;
    bool RecordLogging = true;
    int RetryTicks = 0;

    std::string LoadFileName;
    std::string LoadFileTitle;
    int LoadBlockCount = 0;
    int LoadTailLength = 0;
    int LoadBlockIndex = 0;
    bool LastChunkSent = false;
    std::array<std::uint8_t, SlotSize> ChunkBuffer{};

private:
    Disposition HeldDisposition() const;
    void Step();
    void UpdateSettle(bool restart);

    void ReadStep();
    void ReadWakeUp();
    void ReadFileHeader();
    void ReadSixByteMessage();
    void ReadFrame();
    void StoreMessage();
    void CompleteReceivedFile(std::int64_t size);
    void DeclareIncomplete(bool showNow);
    std::string IncompleteFileLine(const std::string& name) const;

    void WriteStep();
    void WriteWakeUp();
    void WriteFileHeader(int h);
    void WriteChunk(int& chunkIndex, int nextState);
    void WriteEnd();

    std::string NameFromHeader(int h) const;
    void StepProgress();
    void Log(LogId log, const std::string& line);

    EngineLine& line_;
    EngineDisplay& display_;
    EngineRecord* record_;
    // The file whose header was taken and that is not yet complete, and
    // whether it has been declared incomplete (after a file error).
    std::string receivingName_;
    bool receivingDeclared_ = false;
    // Files of this session that were left incomplete, by name.
    std::vector<std::string> incomplete_;
    bool settleArmed_ = false;
    // A data file that shrank while being sent is reported once.
    bool shrinkReported_ = false;
};

} // namespace norvane
