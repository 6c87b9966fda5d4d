#pragma once

#include "engine/SlotRecord.h"

#include <QString>

#include <cstddef>
#include <string>

namespace norvane {

// The lines the logs show for the transfer engine's events, in one place for
// both front ends. Names are data file names in UTF-8.
namespace EngineEventTexts {

QString fileBegun(const std::string& name, bool sending);
QString fileMissing(const std::string& name);
QString fileShrank(const std::string& name);
QString fileIncomplete(const std::string& name, bool partKept);
QString sessionEnded(bool sending);
// The response time-out asked the device again: the retry-th of its
// ReadSession::MaxResponseRetries NAKs.
QString responseRetried(int retry);
QString timedOut();
QString bytesDropped(std::size_t count);
QString frameRefused(int length);
// The record log's count of the bytes held while a header is awaited.
QString headerAwaited(int held);
// The record log's line for a frame stored or a chunk sent.
QString slotRecord(bool sending, const SlotRecord& record);

} // namespace EngineEventTexts

} // namespace norvane
