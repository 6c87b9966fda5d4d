// The read session: the device saves its files, the PC stores them (docs/protocol.md §6, §7).
#include "engine/TransferEngine.h"

#include "engine/DataFile.h"
#include "engine/DataFileName.h"
#include "engine/RecordLine.h"

#include <algorithm>
#include <cstring>

namespace norvane {

namespace {
constexpr int MaxRetries = 10;
}

void TransferEngine::ReadStep()
{
    switch (SessionState) {
    case 0:
        if (RxLength == static_cast<int>(WakeUpLength))
            ReadWakeUp();
        break;
    case 1:
        if (RxLength == 1) {
            const bool end = RxBuffer[0] == EOT;
            RxLength = 0;
            if (end) {
                Log(LogId::Status, "> ZAKOŃCZENIE SESJI ODCZYTU");
                if (record_)
                    record_->SessionEnded();
                display_.SetProgressVisible(false);
                SessionState = 0;
            }
        } else if (RxLength == static_cast<int>(FileHeaderLength)) {
            ReadFileHeader();
        }
        break;
    case 2:
        if (RxLength == static_cast<int>(SixByteMessageLength))
            ReadSixByteMessage();
        else if (RxLength > 2 && RxLength == ExpectedLength)
            ReadFrame();
        break;
    default:
        break;
    }
}

void TransferEngine::ReadWakeUp()
{
    const bool accepted = RxBuffer[WakeUpLength - 1] == CR;
    RxLength = 0;
    if (!accepted)
        return;
    display_.ClearLog(LogId::Status);
    SessionState = 1;
    line_.WriteString(std::string(1, static_cast<char>(ACK)));
}

void TransferEngine::ReadFileHeader()
{
    RxLength = 0;
    const std::string name = NameFromHeader(0);
    Log(LogId::Status, "Zapis do pliku " + name);
    RecordLogging = RxBuffer[2] == RecordFileKind;
    SaveFileName = DataFilePath(display_.WorkingFolder(), name);
    receivingName_ = name;
    receivingDeclared_ = false;
    if (record_)
        record_->FileBegun(name, false);
    SaveBlockIndex = 0;
    SessionState = 2;
    line_.WriteString(std::string(1, static_cast<char>(ACK)));
}

// Messages go to the file's partial copy; the data file of that name, if
// any, stays as it was until the file is complete.
void TransferEngine::StoreMessage()
{
    std::memcpy(BlockBuffer.data(), RxBuffer.data(), static_cast<std::size_t>(RxLength));
    const std::string partial = PartialDataFilePath(SaveFileName);
    try {
        if (SaveBlockIndex == 0)
            StartDataFile(partial);
        StoreInSlot(partial, SaveBlockIndex, BlockBuffer.data(), static_cast<std::size_t>(RxLength));
    } catch (const DataFileError&) {
        DeclareIncomplete(true);
        throw;
    }
    if (record_)
        record_->FileProgressed(RxLength, SaveBlockIndex + 1);
}

void TransferEngine::CompleteReceivedFile(std::int64_t size)
{
    try {
        CompleteDataFile(PartialDataFilePath(SaveFileName), SaveFileName);
    } catch (const DataFileError&) {
        DeclareIncomplete(true);
        throw;
    }
    incomplete_.erase(std::remove(incomplete_.begin(), incomplete_.end(), receivingName_), incomplete_.end());
    if (record_)
        record_->FileReceived(receivingName_, size, true);
    receivingName_.clear();
}

std::string TransferEngine::IncompleteFileLine(const std::string& name) const
{
    const std::string partial = PartialDataFilePath(DataFilePath(display_.WorkingFolder(), name));
    if (PartialDataFileSize(partial) > 0)
        return "Niekompletny plik " + name + " – zapisano jako " + name + PartialSuffix;
    return "Niekompletny plik " + name + " – nic nie zapisano";
}

// showNow: the status line is added at once; else it comes with the others
// when the session returns to idle.
void TransferEngine::DeclareIncomplete(bool showNow)
{
    if (receivingName_.empty())
        return;
    const std::string name = receivingName_;
    if (!receivingDeclared_) {
        receivingDeclared_ = true;
        if (std::find(incomplete_.begin(), incomplete_.end(), name) == incomplete_.end())
            incomplete_.push_back(name);
        if (showNow)
            Log(LogId::Status, IncompleteFileLine(name));
        if (record_)
            record_->FileReceived(name, PartialDataFileSize(PartialDataFilePath(SaveFileName)), false);
    }
}

void TransferEngine::ReadSixByteMessage()
{
    line_.SetTimerArmed(false);
    StoreMessage();
    CompleteReceivedFile(static_cast<std::int64_t>(SaveBlockIndex) * SlotSize + SixByteMessageLength);
    RxLength = 0;
    SessionState = 1;
    line_.WriteString(std::string(1, static_cast<char>(ACK)));
}

void TransferEngine::ReadFrame()
{
    // A frame longer than a slot cannot be stored without overwriting the
    // next one: refuse it unanswered and let the device send it again.
    if (RxLength > static_cast<int>(SlotSize)) {
        const int length = RxLength;
        RxLength = 0;
        Log(LogId::Status, "Odrzucono ramkę o długości " + std::to_string(length) + " B");
        return;
    }

    line_.SetTimerArmed(false);
    StoreMessage();
    const bool last = RxBuffer[static_cast<std::size_t>(RxLength) - 2] == ETX;
    if (last)
        CompleteReceivedFile(static_cast<std::int64_t>(SaveBlockIndex) * SlotSize + RxLength);
    if (RecordLogging)
        Log(LogId::Record, RecordLine("Rekord ", SaveBlockIndex + 1, RxBuffer.data(),
                                      static_cast<std::size_t>(RxLength)));
    ++SaveBlockIndex;
    StepProgress();
    if (last) {
        RxLength = 0;
        SessionState = 1;
    } else {
        RetryTicks = 0;
        line_.SetTimerArmed(true);
        RxLength = 0;
    }
    line_.WriteString(std::string(1, static_cast<char>(ACK)));
}

void TransferEngine::Timer1Timer()
{
    ++RetryTicks;
    if (RetryTicks <= MaxRetries) {
        RxLength = 0;
        UpdateSettle(false);
        line_.WriteByte(NAK);
        return;
    }
    line_.SetTimerArmed(false);
    Log(LogId::Status, "TIMEOUT! KONIEC TRANSMISJI");
    if (record_)
        record_->TimedOut();
    line_.WriteByte(EOT);
}

} // namespace norvane
