#include "link/modbus_engine.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "link/ascii_framing.h"
#include "link/line_io.h"
#include "link/line_port.h"
#include "link/line_settings.h"
#include "link/link_buffers.h"
#include "link/link_sink.h"
#include "link/modbus_frames.h"
#include "link/modbus_status.h"
#include "link/owed_answers.h"
#include "link/reply_burst.h"
#include "link/reply_checks.h"
#include "link/request_limits.h"
#include "link/trace.h"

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

// How often a request is asked again once the line has been waited quiet after a doubt: a device
// that keeps the line in doubt must not keep the program waiting for ever.
constexpr int mostAsksAgain = 2;

std::int64_t silenceLimitMs() { return 230400 / std::max<std::uint32_t>(portBaud, 1); }

// ASCII replies end at their line feed, or when the line falls silent for longer than the reply
// time-out.
std::int64_t asciiGapMs() { return std::max<std::int64_t>(waitTimer, silenceLimitMs()); }

// One request as the engine works on it.
struct Exchange {
    RequestDirection direction = RequestDirection::Read;
    bool ascii = false;
    std::array<std::uint8_t, linkBufferSize> body{};  // ASCII: the request without its checksum
    ExpectedReply expected;
    QuestionForm form;
    std::int64_t lastFrameUs = 0;
    // It has its answer (or an exception that ends the attempts): what else comes is not shown.
    bool settled = false;
    bool heardReply = false;  // some reply (not noise) came while it was in hand
};

// What came in one or more bursts, as far as the request in hand is concerned.
struct Heard {
    std::optional<ReplyCheck> own;  // its own reply, checked (never once it is settled)
    bool doubt = false;             // a reply no one can pair: the line must be waited quiet
    std::int64_t doubtUs = 0;
};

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

std::string shownBytes(const Exchange& exchange, const std::uint8_t* bytes, int length)
{
    return exchange.ascii ? asciiText(bytes, length) : hexBytesText(bytes, static_cast<std::size_t>(length));
}

void traceReply(const Exchange& exchange, std::int64_t replyMs, const std::string& shown)
{
    traceLine("Ответ через " + std::to_string(replyMs) +
              (exchange.direction == RequestDirection::Read ? " мс: " : " мс : ") + shown);
}

// The request's own reply, placed where the checks read it, traced and checked.
ReplyCheck checkOwnReply(Exchange& exchange, const std::uint8_t* bytes, int length, std::int64_t replyMs)
{
    std::fill(incomingBuffer, incomingBuffer + linkBufferSize, std::uint8_t{0});
    std::copy(bytes, bytes + length, incomingBuffer);
    traceReply(exchange, replyMs, shownBytes(exchange, bytes, length));
    const CollectedReply reply{length, false};
    const ReplyCheck result = exchange.ascii ? checkAsciiReply(exchange.direction, exchange.body.data(), reply)
                                             : checkRtuReply(exchange.direction, reply);
    exchange.settled = exchange.settled || result.success || result.noFurtherAttempt;
    return result;
}

// Another device's frame: the checks say so and fail the attempt, but it answers none of ours.
bool isAnotherDevicesFrame(const Exchange& exchange, const std::uint8_t* frame, int length)
{
    const std::uint8_t address = exchange.ascii ? asciiFrameAddress(frame, length) : frame[0];
    return address != exchange.expected.address;
}

// One burst, whose first byte was seen at `firstByteUs`, `live` when it came while the line was
// listened to (not found waiting after the program was busy between requests): collected, split
// into what it holds, and each part dealt with. `settingAside`: the line is being waited quiet after
// a doubt, so no reply is taken or counted.
Heard takeBurst(Exchange& exchange, std::int64_t firstByteUs, bool live, bool settingAside = false)
{
    const CollectedReply burst = exchange.ascii ? collectAsciiLines(asciiGapMs(), silenceLimitMs())
                                                : collectUntilSilence(silenceLimitMs());
    std::array<std::uint8_t, linkBufferSize> bytes{};
    std::copy(incomingBuffer, incomingBuffer + burst.length, bytes.begin());
    const std::vector<BurstPiece> pieces = exchange.ascii
        ? splitAsciiBurst(bytes.data(), burst.length, exchange.expected)
        : splitRtuBurst(bytes.data(), burst.length, exchange.expected);
    Heard heard;
    for (const BurstPiece& piece : pieces) {
        const std::uint8_t* at = bytes.data() + piece.offset;
        const std::string shown = shownBytes(exchange, at, piece.length);
        if (piece.kind == BurstPiece::Kind::Noise) {
            if (!exchange.settled)
                traceLine("Помехи на линии: " + shown);
            continue;
        }
        if (settingAside) {
            traceLine("Ответ не принят, неясно, на какой запрос: " + shown);
            continue;
        }
        if (piece.kind == BurstPiece::Kind::Frame && isAnotherDevicesFrame(exchange, at, piece.length)) {
            const std::int64_t replyMs = exchange.lastFrameUs > 0 ? (firstByteUs - exchange.lastFrameUs) / 1000 : 0;
            lineAnswers.otherFrameHeard(firstByteUs);
            if (!exchange.settled)
                heard.own = checkOwnReply(exchange, at, piece.length, replyMs);
            continue;
        }
        exchange.heardReply = true;
        const ReplyForm form = exchange.ascii ? asciiReplyForm(at, piece.length) : rtuReplyForm(at, piece.length);
        const NotedReply noted = lineAnswers.noteReply(firstByteUs, form, live);
        switch (noted.pairing) {
        case Pairing::Own:
            if (!exchange.settled)
                heard.own = checkOwnReply(exchange, at, piece.length, noted.replyMs);
            break;
        case Pairing::Earlier:
            traceLine("Ответ на прежний запрос через " + std::to_string(noted.replyMs) + " мс: " + shown);
            break;
        case Pairing::Doubtful:
            traceLine("Ответ не принят, неясно, на какой запрос: " + shown);
            if (!heard.doubt)
                heard.doubtUs = firstByteUs;
            heard.doubt = true;
            break;
        }
    }
    return heard;
}

// Waits for a burst until `deadlineUs`: when its first byte was seen. Nothing once the deadline has
// passed or the port is gone. The line is listened to from the frame on, so what comes is live: it
// came after the frame and by the time it is seen (a busy machine may see it late).
std::optional<std::int64_t> awaitBurst(std::int64_t deadlineUs)
{
    if (!awaitByteUntil(deadlineUs))
        return std::nullopt;
    return linePort().nowUs();
}

void merge(Heard& into, const Heard& heard)
{
    if (heard.own)
        into.own = heard.own;
    if (heard.doubt && !into.doubt)
        into.doubtUs = heard.doubtUs;
    into.doubt = into.doubt || heard.doubt;
}

// Before a frame goes out. An answer that may still come and is already waiting came while the
// program was busy: it is a reply as it would have been a moment sooner, never dropped unseen (the
// count of answers owed would fall behind). With none that may come, what is waiting is stale.
Heard takeWaitingReplies(Exchange& exchange)
{
    Heard heard;
    if (!lineAnswers.answerMayCome(linePort().nowUs())) {
        discardStaleInput();
        return heard;
    }
    while (!heard.doubt && linePort().bytesWaitingIn() > 0 && !linePort().lost())
        merge(heard, takeBurst(exchange, linePort().nowUs(), false));
    return heard;
}

// The RTU frame in outgoingBuffer is `rtuLength` bytes, CRC included. ASCII carries the same body
// (without the CRC) in ':' hex LRC CR LF framing. The frame is listened to for its time-out: noise
// and an earlier request's answer are passed over, the request's own reply or a doubt ends it.
Heard attempt(Exchange& exchange, int number, int rtuLength)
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
    std::fill(incomingBuffer, incomingBuffer + linkBufferSize, std::uint8_t{0});
    sendFrame(outgoingBuffer, length);
    exchange.lastFrameUs = linePort().nowUs();
    lineAnswers.frameSent(exchange.lastFrameUs);
    const std::int64_t timeOutUs = exchange.lastFrameUs + std::int64_t{waitTimer} * 1000;
    for (;;) {
        const std::optional<std::int64_t> start = awaitBurst(timeOutUs);
        if (!start) {
            if (!linePort().lost()) {
                traceLine("Превышено время ожидания");
                modbusRequest.status = statusTimeout;
            }
            return {};
        }
        const Heard heard = takeBurst(exchange, *start, true);
        if (heard.own || heard.doubt || linePort().lost())
            return heard;
    }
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
    if (linePort().lost()) {
        reportPortUnavailable();
        return false;
    }
    traceLine("");
    return true;
}

// A read reply names no register, so an answer still owed when the request ends would pass for the
// next request's reply. A device may be late by any amount, and one that takes a request at a time
// answers the last of n attempts n times its latency after the first. So while answers are owed
// they are awaited as long as the latency seen says (see OwedAnswers). Until the request is
// settled such an answer may still be its answer (every attempt asks the same); after that it is
// dropped unseen. A device that let such a wait pass in silence would have answered in it: it is
// silent, and its next unanswered request waits only for what its latency says and for what is
// left of the waits before it. Returns when a doubt arose, if one did.
std::optional<std::int64_t> awaitAnswersStillOwed(Exchange& exchange)
{
    lineAnswers.attemptsEnded(linePort().nowUs(), waitTimer, std::max(repeatCount, 1));
    const bool skipped = lineAnswers.inHand().waitSkipped;
    for (;;) {
        const std::int64_t now = linePort().nowUs();
        std::int64_t until = lineAnswers.inHandDeadlineUs(now);
        if (skipped && lineAnswers.inHand().repliesSeen == 0) {
            // Until an earlier request's skipped wait would have ended, its answer may still come,
            // and the device would then not be silent: this request's answer too may be on its way.
            const std::int64_t earlier = lineAnswers.earliestEarlierDeadlineUs(now);
            if (earlier != OwedAnswers::noDeadline)
                until = until == OwedAnswers::noDeadline ? earlier : std::max(until, earlier);
        }
        if (until == OwedAnswers::noDeadline)
            break;
        const std::optional<std::int64_t> start = awaitBurst(until);
        if (!start) {
            if (linePort().lost())
                return std::nullopt;
            continue;
        }
        const bool settledBefore = exchange.settled;
        const Heard heard = takeBurst(exchange, *start, true);
        if (heard.doubt)
            return heard.doubtUs;
        if (heard.own && !settledBefore && !heard.own->success && !closeFailedAttempt())
            return std::nullopt;
    }
    if (!skipped && !exchange.heardReply && !linePort().lost())
        lineAnswers.deviceSilent = true;
    return std::nullopt;
}

// In doubt: whatever the line carries is set aside (shown) until it has stayed quiet as long as the
// device may take to answer; then nothing sent before can still be answered, and the count starts
// afresh. A line that never falls quiet is given as long as every frame in doubt could keep it
// busy. False when the port went away.
bool resynchronise(Exchange& exchange, std::int64_t doubtUs)
{
    const std::int64_t now = linePort().nowUs();
    const std::int64_t quietUs = lineAnswers.quietPeriodUs(doubtUs);
    const std::int64_t limitUs = now + (lineAnswers.framesInDoubt(now) + 1) * quietUs;
    for (std::int64_t heardUs = now;;) {
        const std::optional<std::int64_t> start = awaitBurst(std::min(heardUs + quietUs, limitUs));
        if (!start) {
            if (linePort().lost())
                return false;
            break;
        }
        takeBurst(exchange, *start, true, true);
        heardUs = linePort().nowUs();
    }
    lineAnswers.resynchronised(linePort().nowUs());
    return true;
}

// The form a reply to the frame just built in outgoingBuffer has.
void noteRequestForm(Exchange& exchange)
{
    exchange.expected = {outgoingBuffer[0], outgoingBuffer[1], modbusRequest.count};
    exchange.form.function = outgoingBuffer[1];
    exchange.form.hasEcho = outgoingBuffer[1] == 5 || outgoingBuffer[1] == 6;
    exchange.form.echoRegister = static_cast<std::uint16_t>(outgoingBuffer[2] << 8 | outgoingBuffer[3]);
    exchange.form.echoValue = static_cast<std::uint16_t>(outgoingBuffer[4] << 8 | outgoingBuffer[5]);
}

int buildFrame(RequestDirection direction)
{
    return direction == RequestDirection::Read ? buildReadFrame(modbusRequest) : buildWriteFrame(modbusRequest);
}

void execute(RequestDirection direction)
{
    if (!linePort().isOpen() || linePort().checkForLoss() || !outgoingBuffer || !incomingBuffer) {
        reportPortUnavailable();
        return;
    }
    Exchange exchange;
    exchange.direction = direction;
    exchange.ascii = modbusRequest.mode == "ASCII";
    if (buildFrame(direction) == 0) {
        modbusRequest.status = statusIllegalFunction;
        return;
    }
    noteRequestForm(exchange);
    modbusRequest.status = statusTimeout;  // no answer of its own yet
    lineAnswers.ask(linePort().nowUs(), exchange.form);
    int number = 1;
    for (int last = std::max(repeatCount, 1), asksAgain = 0;; ++asksAgain) {
        Heard heard;
        while (number <= last && !exchange.settled && !heard.doubt) {
            const int length = buildFrame(direction);
            heard = takeWaitingReplies(exchange);
            // An answer to an earlier attempt, come while the program was busy, serves as this one.
            if (!heard.doubt && !heard.own)
                heard = attempt(exchange, number++, length);
            if (heard.doubt || (heard.own && heard.own->success))
                break;
            // Further attempts would only be traced, never sent.
            if (!closeFailedAttempt())
                return;
        }
        if (!heard.doubt) {
            const std::optional<std::int64_t> doubt = awaitAnswersStillOwed(exchange);
            if (!doubt)
                return;
            heard.doubtUs = *doubt;
        }
        // A port gone while the line was waited quiet is reported as one gone during an attempt.
        if (!resynchronise(exchange, heard.doubtUs)) {
            closeFailedAttempt();
            return;
        }
        if (exchange.settled || asksAgain == mostAsksAgain)
            return;
        // Asked again on a line that owes nothing, the request has at least one more attempt.
        if (!closeFailedAttempt())
            return;
        last = std::max(last, number);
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
