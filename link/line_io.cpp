#include "link/line_io.h"

#include <algorithm>
#include <array>

#include "link/link_buffers.h"
#include "link/line_port.h"

namespace {

constexpr std::int64_t drainLimitMs = 2000;
// How long one look at the line may block.
constexpr std::int64_t lookEveryUs = 5'000;
// A look this much later than the wait before it asked: the program was kept from running.
constexpr std::int64_t deafAfterUs = 25'000;

std::int64_t lastSeenQuietUs = 0;
std::int64_t lookDueUs = -1;  // when the wait before the next look ends
std::int64_t listenedSinceUs = 0;

// Every look at the line: one that comes far later than the last wait allowed ends a span the
// program did not listen to.
std::int64_t look()
{
    const std::int64_t now = linePort().nowUs();
    if (lookDueUs < 0 || now - lookDueUs > deafAfterUs)
        listenedSinceUs = now;
    lookDueUs = now;
    return now;
}

// Blocks until input comes or `us` pass; the look after it is due by then.
void waitForInput(std::int64_t us)
{
    lookDueUs = linePort().nowUs() + us;
    linePort().waitForAnyInput(us);
    look();
}

bool lineQuietNow()
{
    const std::int64_t now = look();
    if (linePort().bytesWaitingIn() > 0)
        return false;
    lastSeenQuietUs = now;
    return true;
}

// Reads `count` waiting bytes: as many as fit go to `into` (of `size` bytes) at `at`, the rest is
// dropped. Returns the bytes stored.
int readInto(std::uint8_t* into, int size, int at, int count, bool& overflow)
{
    const int room = std::max(0, size - at);
    int stored = 0;
    while (stored < std::min(count, room)) {
        const int got = linePort().read(into + at + stored, static_cast<std::size_t>(std::min(count, room) - stored));
        if (got <= 0)
            return stored;
        stored += got;
    }
    std::array<std::uint8_t, 256> scratch;
    for (int dropped = stored; dropped < count;) {
        const int got = linePort().read(scratch.data(), std::min<std::size_t>(scratch.size(), count - dropped));
        if (got <= 0)
            break;
        dropped += got;
        overflow = true;
    }
    return stored;
}

// Bytes are taken as they arrive, so that waiting for the next one can sleep in the driver until
// it comes or the silence limit has passed, measured to the microsecond.
CollectedReply collectUntilSilenceInto(std::uint8_t* into, int size, std::int64_t silenceMs)
{
    CollectedReply reply;
    const std::int64_t limitUs = silenceMs * 1000;
    std::int64_t lastByte = linePort().nowUs();
    for (;;) {
        const int waiting = linePort().bytesWaitingIn();
        if (waiting > 0) {
            const int before = reply.length;
            const bool overflowBefore = reply.overflow;
            reply.length += readInto(into, size, reply.length, waiting, reply.overflow);
            // A queue that reports bytes but yields none must not hold the loop: only the
            // silence limit ends it then.
            if (reply.length != before || reply.overflow != overflowBefore) {
                lastByte = linePort().nowUs();
                if (reply.length != before)
                    reply.arrivals.push_back({before, lastByte});
                continue;
            }
        }
        const std::int64_t quiet = linePort().nowUs() - lastByte;
        // Quiet that long only where nothing waits after that look at the clock: bytes that came
        // while the program was kept from running between the two looks belong to this burst.
        if (quiet > limitUs && waiting == 0 && linePort().bytesWaitingIn() > 0)
            continue;
        if (quiet > limitUs || linePort().lost()) {
            lineQuietNow();
            return reply;
        }
        waitForInput(limitUs - quiet + 1);
    }
}

CollectedReply collectLinesInto(std::uint8_t* into, int size, std::int64_t gapMs, std::int64_t silenceUs)
{
    CollectedReply reply;
    std::int64_t lastByte = linePort().nowUs();
    bool lineEnded = false;
    for (;;) {
        const int waiting = linePort().bytesWaitingIn();
        if (waiting > 0) {
            const int from = reply.length;
            reply.length += readInto(into, size, reply.length, waiting, reply.overflow);
            lastByte = linePort().nowUs();
            if (reply.length != from)
                reply.arrivals.push_back({from, lastByte});
            lineEnded = std::find(into + from, into + reply.length, '\n') != into + reply.length;
            // A full buffer is over-long anyway; the rest would only be dropped.
            if (reply.overflow)
                return reply;
            continue;
        }
        const std::int64_t quiet = linePort().nowUs() - lastByte;
        const bool seenQuiet = (lineEnded && quiet > silenceUs) || quiet > gapMs * 1000;
        if (seenQuiet && linePort().bytesWaitingIn() > 0)
            continue;  // as above
        if (seenQuiet || linePort().lost()) {
            lineQuietNow();
            return reply;
        }
        waitForInput((lineEnded ? silenceUs : gapMs * 1000) - quiet + 1);
    }
}

}  // namespace

FrameTimes sendFrame(const std::uint8_t* frame, int length)
{
    // Each look at the line follows the time the frame was seen going: seen quiet, the line was
    // quiet when it went.
    FrameTimes times;
    times.goingUs = linePort().nowUs();
    lineQuietNow();
    if (length > 0) {
        linePort().write(frame, static_cast<std::size_t>(length));
        const std::int64_t start = linePort().nowUs() / 1000;
        while (linePort().bytesWaitingOut() > 0 && !linePort().lost()
               && linePort().nowUs() / 1000 - start <= drainLimitMs) {
            times.goingUs = linePort().nowUs();
            lineQuietNow();
            lookDueUs = linePort().nowUs() + 100;
            linePort().sleepUs(100);
        }
    }
    lineQuietNow();
    times.goneUs = linePort().nowUs();
    return times;
}

bool awaitByteUntil(std::int64_t deadlineUs)
{
    for (;;) {
        if (!lineQuietNow())
            return true;
        const std::int64_t now = lastSeenQuietUs;
        if (now > deadlineUs || linePort().lost())
            return false;
        waitForInput(std::min(deadlineUs - now + 1, lookEveryUs));
    }
}

std::int64_t lineLastSeenQuietUs() { return lastSeenQuietUs; }

std::int64_t lineListenedSinceUs() { return listenedSinceUs; }

void forgetLineWatch()
{
    lastSeenQuietUs = 0;
    lookDueUs = -1;
    listenedSinceUs = 0;
}

CollectedReply collectUntilSilence(std::int64_t silenceMs)
{
    if (!incomingBuffer)
        return {};
    return collectUntilSilenceInto(incomingBuffer, static_cast<int>(linkBufferSize), silenceMs);
}

CollectedReply collectAsciiLines(std::int64_t gapMs, std::int64_t silenceMs)
{
    if (!incomingBuffer)
        return {};
    return collectLinesInto(incomingBuffer, static_cast<int>(linkBufferSize), gapMs, silenceMs * 1000);
}
