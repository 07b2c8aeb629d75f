#include "link/modbus_engine.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "link/ascii_framing.h"
#include "link/line_io.h"
#include "link/line_port.h"
#include "link/line_settings.h"
#include "link/link_buffers.h"
#include "link/link_sink.h"
#include "link/modbus_frames.h"
#include "link/modbus_status.h"
#include "link/owed_answers.h"
#include "link/quiet_wait_trace.h"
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

// A byte's time on the line, at the least (ten bits, no parity).
std::int64_t byteOnLineUs() { return std::int64_t{10'000'000} / std::max<std::uint32_t>(portBaud, 1); }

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
    // It has its answer (or an exception that ends the attempts): what else comes is not shown.
    bool settled = false;
    std::vector<std::uint8_t> settledBy;  // the reply it settled on
};

// A reply of the request's own that waits for the line's quiet before it is taken.
struct PendingReply {
    std::vector<std::uint8_t> bytes;
    std::int64_t replyMs = 0;
};

// What came in one or more bursts, as far as the request in hand is concerned.
struct Heard {
    std::optional<ReplyCheck> own;       // its own reply, checked (never once it is settled)
    std::optional<PendingReply> pending;
    bool doubt = false;                  // a reply no one can pair: the line must be waited quiet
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

// Noise may be a whole buffer long: its first bytes and its length say enough.
std::string shownNoise(const Exchange& exchange, const std::uint8_t* bytes, int length)
{
    constexpr int shownAtMost = 16;
    if (length <= shownAtMost)
        return shownBytes(exchange, bytes, length);
    return shownBytes(exchange, bytes, shownAtMost) + " … (" + std::to_string(length) + " байт)";
}

void traceReply(const Exchange& exchange, std::int64_t replyMs, const std::string& shown)
{
    traceLine("Ответ через " + std::to_string(replyMs) +
              (exchange.direction == RequestDirection::Read ? " мс: " : " мс : ") + shown);
}

// A reply no one can pair. Once the request has its answer, it takes nothing back.
void traceDoubt(const Exchange& exchange, std::int64_t replyMs, const std::string& shown)
{
    if (exchange.settled)
        traceLine("Лишний ответ через " + std::to_string(replyMs) + " мс: " + shown);
    else
        traceLine("Ответ не принят, неясно, на какой запрос: " + shown);
}

// The request's own reply, placed where the checks read it, traced and checked.
ReplyCheck checkOwnReply(Exchange& exchange, const std::uint8_t* bytes, int length, std::int64_t replyMs)
{
    std::fill(incomingBuffer, incomingBuffer + linkBufferSize, std::uint8_t{0});
    std::copy(bytes, bytes + length, incomingBuffer);
    traceReply(exchange, replyMs, shownBytes(exchange, bytes, length));
    const CollectedReply reply{length, false, {}};
    const ReplyCheck result = exchange.ascii ? checkAsciiReply(exchange.direction, exchange.body.data(), reply)
                                             : checkRtuReply(exchange.direction, reply);
    if (!exchange.settled && (result.success || result.noFurtherAttempt)) {
        exchange.settled = true;
        exchange.settledBy.assign(bytes, bytes + length);
    }
    return result;
}

// The answer the request settled on is no longer taken: it is traced as one no one can pair.
void unsettle(Exchange& exchange)
{
    exchange.settled = false;
    modbusRequest.status = statusTimeout;
    traceDoubt(exchange, 0, shownBytes(exchange, exchange.settledBy.data(), static_cast<int>(exchange.settledBy.size())));
}

// A whole reply of the request's function that no one can pair and that says otherwise than the
// answer the request settled on, heard before its exchange is over: that answer may be a copy or an
// earlier frame's late answer, and this one its own. Neither is taken: the request is asked again
// once the line has been waited quiet. One that says the same shows the same, whoever's it is.
void unsettleIfOtherwise(Exchange& exchange, Heard& heard, const ReplyForm& form, const std::uint8_t* bytes, int length)
{
    if (!exchange.settled || !form.intact || form.function != exchange.form.function ||
        std::equal(bytes, bytes + length, exchange.settledBy.begin(), exchange.settledBy.end()))
        return;
    heard.own.reset();
    unsettle(exchange);
}

// Another device's frame: the checks say so and fail the attempt, but it answers none of ours.
bool isAnotherDevicesFrame(const Exchange& exchange, const std::uint8_t* frame, int length)
{
    const std::uint8_t address = exchange.ascii ? asciiFrameAddress(frame, length) : frame[0];
    return address != exchange.expected.address;
}

// One burst off the line, split into what it holds.
struct Burst {
    std::array<std::uint8_t, linkBufferSize> bytes{};
    int length = 0;
    std::vector<ByteArrival> arrivals;
    std::vector<BurstPiece> pieces;

    bool holdsReply() const
    {
        return std::any_of(pieces.begin(), pieces.end(), [](const BurstPiece& piece) { return piece.kind != BurstPiece::Kind::Noise; });
    }
};

Burst collectBurst(const Exchange& exchange)
{
    const CollectedReply collected = exchange.ascii ? collectAsciiLines(asciiGapMs(), silenceLimitMs())
                                                    : collectUntilSilence(silenceLimitMs());
    Burst burst;
    std::copy(incomingBuffer, incomingBuffer + collected.length, burst.bytes.begin());
    burst.length = collected.length;
    burst.arrivals = collected.arrivals;
    burst.pieces = exchange.ascii ? splitAsciiBurst(burst.bytes.data(), collected.length, exchange.expected)
                                  : splitRtuBurst(burst.bytes.data(), collected.length, exchange.expected);
    return burst;
}

enum class Listening {
    ForAnswers,   // the request's own, or a doubt
    Aside,        // the line is waited quiet after a doubt: nothing is taken or counted
    BeforeFrame,  // nothing was ever asked on the port: what waits is stale, dropped unseen
};

// A piece further into a burst came at least as much later as the bytes before it took on the line,
// and, where a later read brought it, after the read before that one and by the time the bytes
// behind it in that read had come. Brought after a gap, it begins a burst of its own.
ReplyTime pieceTime(const ReplyTime& burstTime, const Burst& burst, const BurstPiece& piece)
{
    const std::int64_t byteUs = byteOnLineUs();
    const std::int64_t laterUs = piece.offset * byteUs;
    ReplyTime time{burstTime.afterUs + laterUs, burstTime.heardUs + laterUs, burstTime.heardUs, burstTime.listenedSinceUs};
    const auto read = std::find_if(burst.arrivals.rbegin(), burst.arrivals.rend(),
                                   [&](const ByteArrival& a) { return a.offset <= piece.offset; });
    if (read == burst.arrivals.rend() || std::next(read) == burst.arrivals.rend())
        return time;  // the burst's first read
    const std::int64_t readBeforeUs = std::next(read)->readUs;
    const int readEnd = read == burst.arrivals.rbegin() ? burst.length : std::prev(read)->offset;
    const std::int64_t cameByUs = read->readUs - (readEnd - 1 - piece.offset) * byteUs;
    time.afterUs = std::max(time.afterUs, readBeforeUs);
    time.heardUs = std::clamp(std::max(cameByUs, time.heardUs), time.afterUs, read->readUs);
    if (piece.offset == read->offset && time.heardUs - readBeforeUs > ReplyTime::liveWithinUs)
        time.burstUs = time.heardUs;
    return time;
}

// What a reply piece says of the request it answers; intact where its check held.
ReplyForm replyFormOf(const Exchange& exchange, const std::uint8_t* at, const BurstPiece& piece)
{
    ReplyForm form = exchange.ascii ? asciiReplyForm(at, piece.length) : rtuReplyForm(at, piece.length);
    form.intact = piece.kind == BurstPiece::Kind::Frame;
    return form;
}

// Each part of a burst that came at `time`, dealt with, after what was `heard` before it.
Heard takeBurst(Exchange& exchange, const Burst& burst, const ReplyTime& time, Listening listening, Heard heard = {})
{
    for (const BurstPiece& piece : burst.pieces) {
        const std::uint8_t* at = burst.bytes.data() + piece.offset;
        if (listening == Listening::BeforeFrame)
            continue;
        if (piece.kind == BurstPiece::Kind::Noise) {
            if (!exchange.settled)
                traceLine("Помехи на линии: " + shownNoise(exchange, at, piece.length));
            continue;
        }
        const std::string shown = shownBytes(exchange, at, piece.length);
        if (listening == Listening::Aside || heard.doubt) {
            const ReplyTime pieceAt = pieceTime(time, burst, piece);
            lineAnswers.heardAside(pieceAt);
            // Still before the exchange is over: one saying otherwise than the answer taken leaves it untaken.
            if (piece.kind == BurstPiece::Kind::Frame && !isAnotherDevicesFrame(exchange, at, piece.length))
                unsettleIfOtherwise(exchange, heard, replyFormOf(exchange, at, piece), at, piece.length);
            const std::int64_t replyMs = (pieceAt.heardUs - lineAnswers.lastFrameSentUs()) / 1000;
            if (lineAnswers.framesSent() == 0)
                traceLine("Ответ на прежний запрос через " + std::to_string(replyMs) + " мс: " + shown);
            else
                traceDoubt(exchange, replyMs, shown);
            continue;
        }
        if (piece.kind == BurstPiece::Kind::Frame && isAnotherDevicesFrame(exchange, at, piece.length)) {
            lineAnswers.otherFrameHeard();
            // It answers none of ours: a reply waiting for the line's quiet still stands.
            if (!exchange.settled && !heard.pending)
                heard.own = checkOwnReply(exchange, at, piece.length, (time.heardUs - lineAnswers.lastFrameSentUs()) / 1000);
            continue;
        }
        const ReplyForm form = replyFormOf(exchange, at, piece);
        const NotedReply noted = lineAnswers.noteReply(pieceTime(time, burst, piece), form);
        switch (noted.pairing) {
        case Pairing::Own:
        case Pairing::OtherForm:
            if (!exchange.settled)
                heard.own = checkOwnReply(exchange, at, piece.length, noted.replyMs);
            break;
        case Pairing::OwnOnceQuiet:
            // The first is the one taken; the answers to the request's other frames move the quiet on.
            if (!heard.pending)
                heard.pending = PendingReply{{at, at + piece.length}, noted.replyMs};
            break;
        case Pairing::SetAside:
            traceLine("Ответ на прежний запрос через " + std::to_string(noted.replyMs) + " мс: " + shown);
            break;
        case Pairing::Doubtful:
            // A reply that waited for the quiet is in doubt with it, and shown first.
            if (heard.pending)
                traceDoubt(exchange, heard.pending->replyMs, shownBytes(exchange, heard.pending->bytes.data(), static_cast<int>(heard.pending->bytes.size())));
            heard.pending.reset();
            unsettleIfOtherwise(exchange, heard, form, at, piece.length);
            traceDoubt(exchange, noted.replyMs, shown);
            heard.doubt = true;
            break;
        }
    }
    return heard;
}

// Waits for a burst until `deadlineUs`: when it came. Nothing once the deadline has passed or the
// port is gone.
std::optional<ReplyTime> awaitBurst(std::int64_t deadlineUs)
{
    if (!awaitByteUntil(deadlineUs))
        return std::nullopt;
    const std::int64_t now = linePort().nowUs();
    return ReplyTime{lineLastSeenQuietUs(), now, now, lineListenedSinceUs()};
}

// A reply in doubt waits for the line to stay quiet after it as long as the device takes to
// answer: then it is the request's own; a further reply in that time leaves both unpaired.
Heard confirmOnceQuiet(Exchange& exchange, Heard heard)
{
    const QuietWaitShown shown(QuietWaitShown::Shown::WhereLong);
    for (;;) {
        const std::optional<ReplyTime> time = awaitBurst(shown.runsUntil(lineAnswers.confirmQuietUntilUs()));
        if (!time)
            break;
        const Burst burst = collectBurst(exchange);
        heard = takeBurst(exchange, burst, *time, Listening::ForAnswers, std::move(heard));
        if (heard.doubt)
            return heard;
    }
    if (linePort().lost())
        return {};
    lineAnswers.quietConfirmed();
    const PendingReply pending = *heard.pending;
    heard.pending.reset();
    if (!exchange.settled)
        heard.own = checkOwnReply(exchange, pending.bytes.data(), static_cast<int>(pending.bytes.size()), pending.replyMs);
    return heard;
}

// A burst that came at `time`, taken, and a reply in doubt waited on until it is sure.
Heard listen(Exchange& exchange, const ReplyTime& time, Listening listening = Listening::ForAnswers)
{
    const Burst burst = collectBurst(exchange);
    Heard heard = takeBurst(exchange, burst, time, listening);
    if (heard.pending)
        heard = confirmOnceQuiet(exchange, std::move(heard));
    return heard;
}

// Before a frame goes out. What waits came while the program was busy: an answer to one of the
// request's frames serves as it would have a moment sooner, an earlier frame's is set aside.
// Before anything was asked on the port it is stale.
Heard takeWaitingReplies(Exchange& exchange)
{
    Heard heard;
    const Listening listening = lineAnswers.anythingAsked() ? Listening::ForAnswers : Listening::BeforeFrame;
    while (!heard.doubt && !heard.own && linePort().bytesWaitingIn() > 0 && !linePort().lost()) {
        const std::int64_t now = linePort().nowUs();
        const Heard more = listen(exchange, {lineLastSeenQuietUs(), now, now}, listening);
        heard.own = more.own;
        heard.doubt = more.doubt;
    }
    return heard;
}

// The RTU frame in outgoingBuffer is `rtuLength` bytes, CRC included. ASCII carries the same body
// (without the CRC) in ':' hex LRC CR LF framing. The frame is listened to for its time-out: noise
// is passed over, the request's own reply or a doubt ends it.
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
    const FrameTimes sent = sendFrame(outgoingBuffer, length);
    const std::int64_t sentUs = sent.goneUs;
    lineAnswers.frameSent(sentUs, sent.goingUs);
    const std::int64_t timeOutUs = sentUs + std::int64_t{waitTimer} * 1000;
    for (;;) {
        const std::optional<ReplyTime> time = awaitBurst(timeOutUs);
        if (!time) {
            if (!linePort().lost()) {
                traceLine("Превышено время ожидания");
                modbusRequest.status = statusTimeout;
            }
            return {};
        }
        const Heard heard = listen(exchange, *time);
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
// answers the last of n attempts n times its latency after the first. So the answers still owed
// are awaited until their deadline (see OwedAnswers). Until the request is settled such an answer
// may still be its answer (every attempt asks the same); after that it is dropped unseen. True when
// a doubt arose.
bool awaitAnswersStillOwed(Exchange& exchange)
{
    const QuietWaitShown shown(QuietWaitShown::Shown::WhereLong);
    lineAnswers.attemptsEnded(linePort().nowUs());
    for (;;) {
        lineAnswers.advance(linePort().nowUs());
        const std::int64_t until = lineAnswers.lineFreeUs();
        if (linePort().nowUs() > until)
            return false;
        const std::optional<ReplyTime> time = awaitBurst(shown.runsUntil(until));
        if (!time) {
            if (linePort().lost())
                return false;
            continue;
        }
        const bool settledBefore = exchange.settled;
        const Heard heard = listen(exchange, *time);
        if (heard.doubt)
            return true;
        if (heard.own && !settledBefore && !heard.own->success && !closeFailedAttempt())
            return false;
    }
}

// The read's reply taken may have been an earlier frame's late answer, and its own never came after
// it: it is not taken, and the request is asked again on the quiet line. True when so.
bool takenAnswerInDoubt(Exchange& exchange)
{
    if (!exchange.settled || !lineAnswers.takenMayBeEarlierAnswer())
        return false;
    lineAnswers.takenAnswerDropped();
    unsettle(exchange);
    return true;
}

// In doubt: whatever the line carries is set aside (shown) until it has stayed quiet as long as the
// device takes to answer; then nothing sent before is owed any more. A line that never falls quiet
// is given as long as every frame in doubt could keep it busy. False when the port went away.
bool resynchronise(Exchange& exchange)
{
    const QuietWaitShown shown(QuietWaitShown::Shown::Always);
    const std::int64_t now = linePort().nowUs();
    const std::int64_t limitUs =
        now + (lineAnswers.framesSent() - lineAnswers.repliesCounted() + 2) * lineAnswers.quietUs();
    for (;;) {
        const std::optional<ReplyTime> time = awaitBurst(shown.runsUntil(std::min(lineAnswers.quietUntilUs(), limitUs)));
        if (!time) {
            if (linePort().lost())
                return false;
            break;
        }
        takeBurst(exchange, collectBurst(exchange), *time, Listening::Aside);
    }
    lineAnswers.resynchronised(lineLastSeenQuietUs());
    return true;
}

// How long the request's reply takes on the line, at 11 bits a character.
std::int64_t replyTakesUs(const Exchange& exchange)
{
    const int count = std::max<int>(exchange.expected.count, 1);
    const bool bits = exchange.expected.function == 1 || exchange.expected.function == 2;
    const int rtuBytes = exchange.direction == RequestDirection::Write ? 8 : 5 + (bits ? (count + 7) / 8 : 2 * count);
    const int characters = exchange.ascii ? 1 + 2 * (rtuBytes - 1) + 2 : rtuBytes;
    return std::int64_t{characters} * 11'000'000 / std::max<std::uint32_t>(portBaud, 1);
}

// The form a reply to the frame just built in outgoingBuffer has.
void noteRequestForm(Exchange& exchange)
{
    exchange.expected = {outgoingBuffer[0], outgoingBuffer[1], modbusRequest.count};
    exchange.form.function = outgoingBuffer[1];
    exchange.form.hasEcho = outgoingBuffer[1] == 5 || outgoingBuffer[1] == 6 || outgoingBuffer[1] == 15 || outgoingBuffer[1] == 16;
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
    lineAnswers.ask(linePort().nowUs(), exchange.form, waitTimer, std::max(repeatCount, 1), replyTakesUs(exchange));
    // A device that takes one request at a time may still be busy with an answer given up on.
    if (lineAnswers.waitQuietBeforeAsking() && !resynchronise(exchange)) {
        closeFailedAttempt();
        return;
    }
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
        if (!heard.doubt && !awaitAnswersStillOwed(exchange) && !takenAnswerInDoubt(exchange))
            return;
        // A port gone while the line was waited quiet is reported as one gone during an attempt.
        if (!resynchronise(exchange)) {
            closeFailedAttempt();
            return;
        }
        if (exchange.settled || asksAgain == mostAsksAgain)
            return;
        // Asked again on a line that owes nothing, the request has at least one more attempt.
        if (!closeFailedAttempt())
            return;
        traceLine(askedAgainText);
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
