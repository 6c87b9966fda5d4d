#include "engine/SlotRecord.h"

namespace norvane {

SlotRecord slotRecordOf(int number, const std::uint8_t* message, std::size_t length, bool shown)
{
    SlotRecord record;
    record.number = number;
    record.shown = shown;
    record.hasPlu = length >= RecordLineMinLength && message[3] == 0;
    if (record.hasPlu)
        record.plu = {message[4], message[5], message[6]};
    return record;
}

} // namespace norvane
