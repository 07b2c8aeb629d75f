#pragma once
// The steps of one exchange on the program's port, as the request engine uses them. Replies are
// collected into incomingBuffer and never stored past its 256 bytes: bytes beyond it are read and
// dropped, and the reply is marked as overflowing. Waiting for a reply blocks at most 5 ms at a time; every
// time limit is passed only when the elapsed time is strictly greater than it. A port found gone
// ends every wait at once: nothing more can come (linePort().lost() tells the caller).

#include <cstdint>

struct CollectedReply {
    int length = 0;          // bytes stored in incomingBuffer from position 0
    bool overflow = false;   // more bytes arrived than the buffer holds
};

// Writes the frame and waits until the driver has sent it (or the port is gone).
void sendFrame(const std::uint8_t* frame, int length);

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
