#pragma once
// The steps of one exchange on the program's port, as the request engine uses them. Replies are
// collected into incomingBuffer and never stored past its 256 bytes: bytes beyond it are read and
// dropped, and the reply is marked as overflowing. Waiting for a reply blocks at most 5 ms at a time; every
// time limit is passed only when the elapsed time is strictly greater than it. A port found gone
// ends every wait at once: nothing more can come (linePort().lost() tells the caller).

#include <cstdint>
#include <vector>

// The bytes from `offset` on were read at `readUs`: they came after the read before.
struct ByteArrival {
    int offset = 0;
    std::int64_t readUs = 0;
};

struct CollectedReply {
    int length = 0;          // bytes stored in incomingBuffer from position 0
    bool overflow = false;   // more bytes arrived than the buffer holds
    std::vector<ByteArrival> arrivals;  // one for each read that stored bytes, in order
};

// When a frame left: still going out when last looked at (`goingUs`, or when it was handed over),
// gone by `goneUs`. Apart by more than a wake-up only when the program was kept from running.
struct FrameTimes {
    std::int64_t goingUs = 0;
    std::int64_t goneUs = 0;
};

// Writes the frame and waits until the driver has sent it (or the port is gone). The line is looked
// at before the frame and while it goes out: a reply seen then began before the device had it.
FrameTimes sendFrame(const std::uint8_t* frame, int length);

// RTU: takes what is waiting, then collects until more than `silenceMs` pass without a new byte.
CollectedReply collectUntilSilence(std::int64_t silenceMs);

// ASCII: collects until a line has ended (line feed) and no further byte follows for more than
// `silenceMs`, or more than `gapMs` pass without a new byte: lines that come back to back are one
// burst.
CollectedReply collectAsciiLines(std::int64_t gapMs, std::int64_t silenceMs);

// Waits until a byte arrives or the clock passes `deadlineUs`. True when a byte is waiting; false
// once the deadline has passed or the port is gone. The line is looked at every few milliseconds
// however long the wait, so that a byte found after a longer gap was not read as it came: the
// program was kept from running (stopped, or a loaded machine).
bool awaitByteUntil(std::int64_t deadlineUs);

// When the line was last seen with nothing waiting: a burst read after it came after that.
std::int64_t lineLastSeenQuietUs();

// Since when the program has looked at the line without a break (it was not stopped or kept busy
// longer than a wake-up may take): a span from a frame sent since then to a reply says how long the
// device took.
std::int64_t lineListenedSinceUs();

// A new port: nothing has been looked at on it yet.
void forgetLineWatch();
