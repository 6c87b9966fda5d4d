#pragma once

#include "engine/ControlBytes.h"
#include "engine/EngineHost.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvane {

// The device protocol of both directions. The engine recognises each message
// by the exact number of bytes held after a delivery, answers it through the
// host and keeps the data files in the working folder. Its variables are
// public: the session commands of the main window set WriteMode and return
// the engine to idle, and the tests inspect them.
class TransferEngine {
public:
    explicit TransferEngine(EngineHost& host);

    // Every byte of one receive event, in order; any length, empty included.
    void ProcessReceived(std::string_view bytes);

    // One tick of the read session's response time-out.
    void Timer1Timer();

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
    void ReadStep();
    void ReadWakeUp();
    void ReadFileHeader();
    void ReadSixByteMessage();
    void ReadFrame();
    void StoreMessage();

    void WriteStep();
    void WriteWakeUp();
    void WriteFileHeader(int h);
    void WriteChunk(int& chunkIndex, int nextState);
    void WriteEnd();

    std::string NameFromHeader(int h) const;
    void StepProgress();
    void Log(LogId log, const std::string& line);

    EngineHost& host_;
    // A data file that shrank while being sent is reported once.
    bool shrinkReported_ = false;
};

} // namespace norvane
