/*
 * Records what the engine writes during one step and judges it against the answers the protocol
 * allows. The fuzzer calls beginStep, lets the engine act, then calls checkStepAnswers on the
 * recorded port calls. File names and the length of each string are checked as they arrive, since
 * neither depends on the rest of the step. The armed timer, the current wait for quiet and the
 * shrink count outlive a step, because the engine may set them in one and rely on them in a later
 * one.
 */
#include "CheckingHost.h"

#include "Utf8.h"
#include "Violation.h"

#include "engine/ControlBytes.h"

#include <algorithm>
#include <string_view>

namespace norvane::fuzz {

namespace {

constexpr std::size_t HeaderReplyLength = 8;

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // Without the cast a byte of 0x80 or more could be negative where char is signed, and the
        // shifted value would index outside digits.
        const auto b = static_cast<std::uint8_t>(c);
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string describe(const std::vector<PortCall>& calls)
{
    std::string text;
    for (const PortCall& call : calls) {
        text += call.isString ? " writeString(" : " writeByte(";
        // Up to 16 bytes are spelled out, longer strings given by size only, so a full chunk reads
        // as "512 B".
        text += call.bytes.size() <= 16 ? hex(call.bytes) : std::to_string(call.bytes.size()) + " B";
        text += ')';
    }
    return text;
}

bool isHeaderReply(const std::vector<PortCall>& calls)
{
    if (calls.size() != HeaderReplyLength)
        return false;
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].isString || calls[i].bytes.size() != 1)
            return false;
        // Byte 0 stays out of the check but the ETB at index 6 is in it: name bytes 01 02 03 04 05
        // XOR to 01, and with ETB (17) the check byte is 16.
        if (i >= 1 && i <= 6)
            check ^= static_cast<std::uint8_t>(calls[i].bytes[0]);
    }
    return static_cast<std::uint8_t>(calls[6].bytes[0]) == ETB
           && static_cast<std::uint8_t>(calls[7].bytes[0]) == check;
}

// Passing the same value for a and b allows just that one byte.
bool isControlByte(const std::vector<PortCall>& calls, bool isString, std::uint8_t a, std::uint8_t b)
{
    if (calls.size() != 1 || calls[0].isString != isString || calls[0].bytes.size() != 1)
        return false;
    const auto byte = static_cast<std::uint8_t>(calls[0].bytes[0]);
    return byte == a || byte == b;
}

} // namespace

void CheckingHost::writeByte(std::uint8_t byte)
{
    m_calls.push_back({false, std::string(1, static_cast<char>(byte))});
}

void CheckingHost::writeString(const std::string& bytes)
{
    if (bytes.size() > SlotSize)
        violation("writeString of " + std::to_string(bytes.size()) + " bytes, more than a chunk");
    m_calls.push_back({true, bytes});
}

void CheckingHost::checkName(const std::string& name) const
{
    if (!isValidUtf8(name))
        violation("file name that is not UTF-8: " + hex(name));
}

void CheckingHost::onFileBegun(const std::string& name, bool)
{
    checkName(name);
}

void CheckingHost::onFileMissing(const std::string& name)
{
    checkName(name);
}

void CheckingHost::onFileIncomplete(const std::string& name, bool)
{
    checkName(name);
}

void CheckingHost::onFileShrank(const std::string& name)
{
    checkName(name);
    ++m_shrinkLines;
}

void CheckingHost::onBytesDropped(std::size_t count)
{
    m_noiseDrops.push_back(static_cast<long>(count));
}

void CheckingHost::setTimerArmed(bool armed)
{
    m_timerArmed = armed;
}

void CheckingHost::setQuietWait(QuietWait wait)
{
    m_quietWait = wait;
    // Arming the same wait again counts too, which is how a restart is told from a wait merely
    // left running; None only cancels.
    if (wait != QuietWait::None)
        ++m_quietStarts;
}


bool CheckingHost::wroteAck() const
{
    return std::any_of(m_calls.begin(), m_calls.end(), [](const PortCall& call) {
        return call.bytes.size() == 1 && static_cast<std::uint8_t>(call.bytes[0]) == ACK;
    });
}

void CheckingHost::beginStep()
{
    m_calls.clear();
    m_noiseDrops.clear();
    m_quietStarts = 0;
}

void CheckingHost::checkStepAnswers(bool writeMode, StepInput input) const
{
    std::size_t total = 0;
    for (const PortCall& call : m_calls)
        total += call.bytes.size();
    // The limit is 8 + 512 = 520 bytes, tested before the form of the answer is looked at.
    if (total > HeaderReplyLength + SlotSize)
        violation("one step wrote " + std::to_string(total) + " bytes:" + describe(m_calls));
    if (m_calls.empty())
        return;

    // Stays false for a Host step, so anything written there is a violation.
    bool known = false;
    const char* after = "";
    switch (input) {
    case StepInput::Delivery:
        after = "receive event";
        // The last chunk of a file may be empty, but then nothing is written, so an empty string
        // is no valid answer.
        known = writeMode ? isControlByte(m_calls, false, ACK, EOT) || isHeaderReply(m_calls)
                                || (m_calls.size() == 1 && m_calls[0].isString && !m_calls[0].bytes.empty())
                          : isControlByte(m_calls, true, ACK, ACK);
        break;
    case StepInput::Tick:
        after = "tick";
        known = !writeMode && isControlByte(m_calls, false, NAK, EOT);
        break;
    case StepInput::Quiet:
        // Only a six-byte message or a short frame (read session) and the
        // closing bytes (write session) are answered after waiting.
        after = "wait for quiet";
        // A read session sends its ACK through writeString, a write session through writeByte,
        // hence the negated mode.
        known = isControlByte(m_calls, !writeMode, ACK, ACK);
        break;
    case StepInput::Host:
        after = "step of the host's own";
        break;
    }
    if (!known)
        violation(std::string("answer the protocol does not know, in a ") + (writeMode ? "write" : "read")
                  + " session after a " + after + ":" + describe(m_calls));
}

} // namespace norvane::fuzz
