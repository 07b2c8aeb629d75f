#include "link/modbus_engine.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "link/ascii_framing.h"
#include "link/line_io.h"
#include "link/line_settings.h"
#include "link/link_buffers.h"
#include "link/link_sink.h"
#include "link/modbus_frames.h"
#include "link/modbus_status.h"
#include "link/owed_answers.h"
#include "link/reply_checks.h"
#include "link/request_limits.h"
#include "link/serial_link.h"
#include "link/trace.h"
#include "platform/clock/clock.h"

namespace {

struct ExceptionText {
    std::uint8_t code;
    const char* text;
};

constexpr std::array<ExceptionText, 8> exceptionTexts = {{
    {1, "Код ошибки 01: Недопустимый код функции"},
    {2, "Код ошибки 02: Адрес не существует"},
    {3, "Код ошибки 03: Неверный формат запроса или некоректные данные"},
    {4, "Код ошибки 04: Невосстанавливаемая ошибка на сервере"},
    {5, "Код 05: Данные не готовы, требуется время на ответ"},
    {6, "Код 06: Сервер занят, повторите запрос позже"},
    {7, "Код ошибки 07: Невозможно выполнить запрос"},
    {8, "Код ошибки 08: Ошибка четности"},
}};

std::int64_t silenceLimitMs() { return 230400 / std::max<std::uint32_t>(portBaud, 1); }

void traceReply(RequestDirection direction, std::int64_t replyMs, const std::string& bytesText)
{
    traceLine("Ответ через " + std::to_string(replyMs) + (direction == RequestDirection::Read ? " мс: " : " мс : ") +
              bytesText);
}

// One request as the engine works on it. What the line owes lives in lineAnswers: a request may
// end before its answers come, and they must not pass for a later request's.
struct Exchange {
    RequestDirection direction;
    bool ascii;
    std::array<std::uint8_t, linkBufferSize> body{};  // ASCII: the request without its checksum
    // A reply came that the line's count gives to an earlier request. It may be this one's all the
    // same (the device may have lost that earlier frame), so from here on nothing is taken as this
    // request's answer until the line owes nothing; then it is asked again.
    bool unpaired = false;
};

// ASCII replies end at their line feed, or when the line falls silent for longer than the reply
// time-out.
std::int64_t replyGapMs(bool ascii)
{
    return ascii ? std::max<std::int64_t>(waitTimer, silenceLimitMs()) : silenceLimitMs();
}

// A reply has begun: by the line's count it answers the earliest frame still owed. Its time, in
// ms from that frame, is what the trace shows (an answer to attempt 1 that comes during attempt 3
// took its time since attempt 1).
NotedReply noteReply(Exchange& exchange)
{
    NotedReply noted = lineAnswers.noteReply(sysclock::microseconds());
    if (!noted.paired)
        exchange.unpaired = true;
    noted.paired = !exchange.unpaired;
    return noted;
}

// Sends the `length` bytes of outgoingBuffer once the line is clear of stale input, and waits for
// the first byte of the reply. Returns the reply (see noteReply), or nothing after a time-out
// (traced) or once the port is gone.
std::optional<NotedReply> sendAndWaitForReply(Exchange& exchange, int length)
{
    // Input is stale only where the line owes nothing: an answer still owed is a reply, which the
    // wait below takes as it takes one that comes after the frame.
    if (!lineAnswers.owesAnything(sysclock::microseconds()))
        discardStaleInput();
    // Nothing of an earlier reply may pass for part of this one.
    std::fill(incomingBuffer, incomingBuffer + linkBufferSize, std::uint8_t{0});
    sendFrame(outgoingBuffer, length);
    lineAnswers.inHand().frameUs.push_back(sysclock::microseconds());
    if (waitForFirstByte(waitTimer) >= 0)
        return noteReply(exchange);
    if (!serial::portLost(serialPort)) {
        traceLine("Превышено время ожидания");
        modbusRequest.status = statusTimeout;
    }
    return std::nullopt;
}

// The received characters as they stand; the line end and other control bytes would break the
// trace line, so those are shown as <XX>.
std::string asciiText(const std::uint8_t* bytes, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        if (c == '\r' || c == '\n')
            continue;
        if (c >= 0x20 && c < 0x7F)
            text.push_back(static_cast<char>(c));
        else
            text += "<" + hexBytesText(&c, 1).substr(0, 2) + ">";
    }
    return text;
}

// Answers that came back to back after the first are the replies they are.
void noteFurtherReplies(Exchange& exchange, int count)
{
    for (int i = 0; i < count; ++i)
        noteReply(exchange);
}

// Collects into incomingBuffer the reply whose first byte has come `replyMs` after the frame it
// answers, and traces it. Answers that came back to back count as the replies they are; the first
// of them is the reply.
CollectedReply collectReply(Exchange& exchange, std::int64_t replyMs)
{
    if (exchange.ascii) {
        const CollectedReply reply = collectUntilLineEnd(replyGapMs(true));
        traceReply(exchange.direction, replyMs, asciiText(incomingBuffer, reply.length));
        noteFurtherReplies(exchange, std::max(asciiFramesIn(incomingBuffer, reply.length) - 1, 0));
        return reply;
    }
    CollectedReply reply = collectUntilSilence(replyGapMs(false));
    traceReply(exchange.direction, replyMs, hexBytesText(incomingBuffer, static_cast<std::size_t>(reply.length)));
    const BackToBack answers = rtuFramesBackToBack(incomingBuffer, reply.length);
    if (!reply.overflow && answers.frames > 1) {
        noteFurtherReplies(exchange, answers.frames - 1);
        reply.length = answers.firstLength;
    }
    return reply;
}

// Collects the reply, traces it and checks it against the request.
ReplyCheck takeReply(Exchange& exchange, std::int64_t replyMs)
{
    const CollectedReply reply = collectReply(exchange, replyMs);
    if (exchange.ascii)
        return checkAsciiReply(exchange.direction, exchange.body.data(), reply);
    return checkRtuReply(exchange.direction, reply);
}

// A reply this request cannot pair: shown as it came, and set aside unchecked.
void setAside(Exchange& exchange, std::int64_t replyMs)
{
    std::fill(incomingBuffer, incomingBuffer + linkBufferSize, std::uint8_t{0});
    collectReply(exchange, replyMs);
    std::fill(incomingBuffer, incomingBuffer + linkBufferSize, std::uint8_t{0});
    exchange.unpaired = true;
    modbusRequest.status = statusTimeout;  // no answer of its own yet
}

// An answer still owed that came after the last wait ended, while the program was busy between
// frames: a reply as it would have been a moment sooner, never dropped unseen (the count of owed
// answers would then be one behind, and a device taken for silent). This request's own is taken
// and checked; an earlier request's is set aside. Nothing when none came.
std::optional<ReplyCheck> replyBeforeSending(Exchange& exchange)
{
    if (!lineAnswers.owesAnything(sysclock::microseconds()) || serial::bytesWaitingIn(serialPort) <= 0)
        return std::nullopt;
    const NotedReply reply = noteReply(exchange);
    if (!reply.paired) {
        setAside(exchange, reply.replyMs);
        return ReplyCheck{};
    }
    std::fill(incomingBuffer, incomingBuffer + linkBufferSize, std::uint8_t{0});
    return takeReply(exchange, reply.replyMs);
}

// The RTU frame in outgoingBuffer is `rtuLength` bytes, CRC included. ASCII carries the same body
// (without the CRC) in ':' hex LRC CR LF framing.
ReplyCheck attempt(Exchange& exchange, int number, int rtuLength)
{
    int length = rtuLength;
    std::string shown;
    if (exchange.ascii) {
        const int bodyLength = rtuLength - 2;
        std::copy(outgoingBuffer, outgoingBuffer + bodyLength, exchange.body.begin());
        length = static_cast<int>(
            asciiEncode(exchange.body.data(), static_cast<std::size_t>(bodyLength), outgoingBuffer, linkBufferSize));
        shown = asciiText(outgoingBuffer, length);
    } else {
        shown = hexBytesText(outgoingBuffer, static_cast<std::size_t>(length));
    }
    traceLine("Запрос " + std::to_string(number) + ": " + shown);
    const std::optional<NotedReply> reply = sendAndWaitForReply(exchange, length);
    if (!reply)
        return {};
    if (!reply->paired) {
        setAside(exchange, reply->replyMs);
        return {};
    }
    return takeReply(exchange, reply->replyMs);
}

// No port, or the port went away: the request ends here, and the program hears of it once.
void reportPortUnavailable()
{
    modbusRequest.status = statusPortNotOpen;
    if (const LinkSink& sink = linkSink(); sink.portUnavailable)
        sink.portUnavailable(portUnavailableText);
}

// A failed attempt: false when the port went away with it (reported), which ends the request.
bool closeFailedAttempt()
{
    if (serial::portLost(serialPort)) {
        reportPortUnavailable();
        return false;
    }
    traceLine("");
    return true;
}

// A silent device's request that went unanswered need not wait for its own answer; but until an
// earlier request's skipped wait would have ended, an answer to that one may still come, and the
// device would then not be silent: this request's answer too may be on its way. So it listens that
// long; what it hears is set aside.
void listenForEarlierAnswers(Exchange& exchange)
{
    for (std::int64_t deadline; (deadline = lineAnswers.earliestEarlierDeadlineUs(sysclock::microseconds()))
                                != OwedAnswers::noDeadline;) {
        if (awaitByteUntil(deadline)) {
            setAside(exchange, noteReply(exchange).replyMs);
            return;
        }
        if (serial::portLost(serialPort))
            return;
    }
}

// A read reply names no register, so an answer still owed when the request ends would pass for the
// next request's reply. A device may be late by any amount, and one that takes a request at a time
// answers the last of n attempts n times its latency after the first. So while answers are owed
// they are awaited as long as the latency seen says (see AskedFrames). Until the request is
// settled such an answer may still be its answer (every attempt asks the same); after that it is
// dropped unseen. A device that let such a wait pass in silence would have answered in it: it is
// silent, and its next unanswered request costs its attempts only (and what is left of an earlier
// request's wait, see listenForEarlierAnswers); that request's frames stay owed on the line for as
// long as its wait would have lasted, so that an answer to them is never taken for a later one's.
void awaitAnswersStillOwed(Exchange& exchange, bool settled)
{
    AskedFrames& asked = lineAnswers.inHand();
    asked.attemptsEnded(sysclock::microseconds(), waitTimer, std::max(repeatCount, 1));
    if (asked.repliesSeen == 0 && lineAnswers.deviceSilent) {
        listenForEarlierAnswers(exchange);
        return;
    }
    while (asked.owes()) {
        if (!awaitByteUntil(lineAnswers.deadlineUs(asked))) {
            lineAnswers.deviceSilent = asked.repliesSeen == 0 && !serial::portLost(serialPort);
            return;
        }
        const NotedReply reply = noteReply(exchange);
        if (settled) {
            dropReply(replyGapMs(exchange.ascii), exchange.ascii);
            continue;
        }
        if (!reply.paired) {
            setAside(exchange, reply.replyMs);
            return;
        }
        std::fill(incomingBuffer, incomingBuffer + linkBufferSize, std::uint8_t{0});
        const ReplyCheck result = takeReply(exchange, reply.replyMs);
        if (!result.success && !closeFailedAttempt())
            return;
        settled = result.success || result.noFurtherAttempt;
    }
}

// After a reply this request could not pair: whatever comes is set aside (shown) until no frame
// on the line is owed an answer, its own included, as long as their waits say, or the port is gone.
void awaitLineQuiet(Exchange& exchange)
{
    lineAnswers.inHand().attemptsEnded(sysclock::microseconds(), waitTimer, std::max(repeatCount, 1));
    for (std::int64_t now; lineAnswers.owesAnything(now = sysclock::microseconds());) {
        if (awaitByteUntil(lineAnswers.earliestDeadlineUs(now)))
            setAside(exchange, noteReply(exchange).replyMs);
        else if (serial::portLost(serialPort))
            return;
    }
}

void execute(RequestDirection direction)
{
    if (!serial::isOpen(serialPort) || serial::checkForLoss(serialPort) || !outgoingBuffer || !incomingBuffer) {
        reportPortUnavailable();
        return;
    }
    Exchange exchange{direction, modbusRequest.mode == "ASCII"};
    lineAnswers.ask(sysclock::microseconds());
    bool settled = false;
    int number = 1;
    for (int last = std::max(repeatCount, 1);; last = std::max(last, number)) {
        while (number <= last && !settled && !exchange.unpaired) {
            const int length =
                direction == RequestDirection::Read ? buildReadFrame(modbusRequest) : buildWriteFrame(modbusRequest);
            if (length == 0) {
                modbusRequest.status = statusIllegalFunction;
                return;
            }
            const std::optional<ReplyCheck> early = replyBeforeSending(exchange);
            const ReplyCheck result = early ? *early : attempt(exchange, number++, length);
            if (exchange.unpaired)
                break;
            // Further attempts would only be traced, never sent.
            if (!result.success && !closeFailedAttempt())
                return;
            settled = result.success || result.noFurtherAttempt;
        }
        if (!exchange.unpaired)
            awaitAnswersStillOwed(exchange, settled);
        if (settled || !exchange.unpaired)
            return;
        // Asked again on a line that owes nothing, the request has at least one more attempt.
        awaitLineQuiet(exchange);
        if (!closeFailedAttempt())
            return;
        lineAnswers.ask(sysclock::microseconds());
        exchange.unpaired = false;
    }
}

}  // namespace

void modbusRead() { execute(RequestDirection::Read); }

void modbusWrite() { execute(RequestDirection::Write); }

std::uint16_t modbusExceptionText(std::uint8_t code)
{
    for (const ExceptionText& entry : exceptionTexts)
        if (entry.code == code) {
            traceLine(entry.text);
            return static_cast<std::uint16_t>(statusExceptionBase + code);
        }
    return 0;
}
