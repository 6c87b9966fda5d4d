// The write session: the device reads stored files back (docs/protocol.md §8).
#include "engine/TransferEngine.h"

#include "engine/DataFile.h"
#include "engine/DataFileName.h"
#include "engine/RecordLine.h"

namespace norvane {

void TransferEngine::WriteStep()
{
    switch (SessionState) {
    case 0:
        if (RxLength == static_cast<int>(WakeUpLength))
            WriteWakeUp();
        break;
    case 1:
        if (RxLength == 1) {
            const bool end = RxBuffer[0] == EOT;
            RxLength = 0;
            if (end) {
                SessionState = 0;
                Log(LogId::Status, "> ZAKOŃCZENIE SESJI ZAPISU");
                if (record_)
                    record_->SessionEnded();
                display_.SetProgressPosition(0);
                display_.SetProgressVisible(false);
            }
        } else if (RxLength == static_cast<int>(FileHeaderLength)) {
            WriteFileHeader(0);
        }
        break;
    case 2:
        if (RxLength == 1)
            WriteChunk(SaveBlockIndex, 2);
        break;
    case 3:
        if (RxLength == 2)
            WriteEnd();
        else if (RxLength == static_cast<int>(FileHeaderLength) + 1)
            WriteFileHeader(1);
        break;
    case 4:
        if (RxLength == 1)
            WriteChunk(LoadBlockIndex, 4);
        break;
    default:
        break;
    }
}

void TransferEngine::WriteWakeUp()
{
    RxLength = 0;
    display_.SetProgressPosition(0);
    display_.SetProgressVisible(true);
    if (RxBuffer[WakeUpLength - 1] != CR)
        return;
    SessionState = 1;
    display_.ClearLog(LogId::Status);
    line_.WriteByte(ACK);
}

// h is where the header's byte 0 stands: 0 for the plain header, 1 when it
// follows the answer byte to the previous file's last chunk.
void TransferEngine::WriteFileHeader(int h)
{
    RxLength = 0;
    const std::size_t at = static_cast<std::size_t>(h);
    LoadFileTitle = NameFromHeader(h);
    RecordLogging = RxBuffer[at + 2] == RecordFileKind;
    LoadFileName = DataFilePath(display_.WorkingFolder(), LoadFileTitle);

    if (!DataFileExists(LoadFileName)) {
        Log(LogId::Status, "File " + LoadFileTitle + " not present");
        if (record_)
            record_->FileMissing(LoadFileTitle);
        SessionState = 1;
        line_.WriteByte(EOT);
        return;
    }

    Log(LogId::Status, "Odczyt z pliku " + LoadFileTitle);
    if (record_)
        record_->FileBegun(LoadFileTitle, true);
    const std::int64_t size = DataFileSize(LoadFileName);
    LoadBlockCount = static_cast<int>(size / static_cast<std::int64_t>(SlotSize));
    LoadTailLength = static_cast<int>(size % static_cast<std::int64_t>(SlotSize));
    shrinkReported_ = false;

    if (h == 0) {
        SaveBlockIndex = 0;
        SessionState = 2;
    } else {
        LoadBlockIndex = 0;
        SessionState = 4;
    }

    std::uint8_t check = ETB;
    for (std::size_t i = at; i <= at + 5; ++i) {
        if (i > at)
            check ^= RxBuffer[i];
        line_.WriteByte(RxBuffer[i]);
    }
    line_.WriteByte(ETB);
    line_.WriteByte(check);
}

void TransferEngine::WriteChunk(int& chunkIndex, int nextState)
{
    RxLength = 0;
    LastChunkSent = chunkIndex == LoadBlockCount;
    const std::size_t count = LastChunkSent ? static_cast<std::size_t>(LoadTailLength) : SlotSize;

    // The count was fixed when the header was handled; a file that has shrunk
    // since then is padded with zero bytes so the device still gets the slot.
    ChunkBuffer.fill(0);
    const std::size_t got = ReadSlot(LoadFileName, chunkIndex, ChunkBuffer.data(), count);
    if (got < count && !shrinkReported_) {
        shrinkReported_ = true;
        Log(LogId::Status, "Plik " + LoadFileTitle + " zmienił się podczas wysyłania");
    }

    const int recordNumber = chunkIndex + 1;
    if (count == SlotSize)
        ++chunkIndex;
    if (RecordLogging && count >= RecordLineMinLength)
        Log(LogId::Record, RecordLine("REC#", recordNumber, ChunkBuffer.data(), count));
    StepProgress();
    if (record_)
        record_->FileProgressed(static_cast<std::int64_t>(count), recordNumber);
    SessionState = LastChunkSent ? 3 : nextState;
    if (LastChunkSent && record_)
        record_->FileSent(LoadFileTitle, static_cast<std::int64_t>(LoadBlockCount) * SlotSize + LoadTailLength);
    if (count > 0)
        line_.WriteString(std::string(reinterpret_cast<const char*>(ChunkBuffer.data()), count));
}

void TransferEngine::WriteEnd()
{
    RxLength = 0;
    SessionState = 0;
    Log(LogId::Status, "> ZAKOŃCZENIE SESJI ZAPISU");
    if (record_)
        record_->SessionEnded();
    display_.SetProgressPosition(0);
    display_.SetProgressVisible(false);
    line_.WriteByte(ACK);
}

} // namespace norvane
