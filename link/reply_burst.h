#pragma once
// What one burst of bytes off the line holds. A burst may carry one reply, several that waited on
// the line while the program was busy, a reply behind noise, an answer spoilt on the way, or only
// noise; only replies and spoilt answers answer a frame, so noise must never use up the count of
// answers owed. Pure functions over bytes.

#include <cstdint>
#include <vector>

#include "link/owed_answers.h"

// What a reply to the request in hand looks like.
struct ExpectedReply {
    std::uint8_t address = 0;   // the device's
    std::uint8_t function = 0;  // the request's
    int count = 1;              // items read
};

struct BurstPiece {
    enum class Kind {
        Noise,   // bytes that cannot be this device's reply: passed over
        Frame,   // a frame whose check passes
        Spoilt,  // the form of this device's reply to this request (address, function, length), its check failed
    };
    Kind kind = Kind::Noise;
    int offset = 0;
    int length = 0;
};

// RTU. A burst that is one frame whose CRC passes is that frame, whoever sent it (the checks say
// what is wrong with it). Otherwise every frame of this device in it (its address, a function and
// a length a reply has, a CRC that passes) is one, and the bytes around them are noise; with no
// such frame, the burst from this device's address on is a spoilt answer where function and
// length are a reply's to this request, and noise where not.
std::vector<BurstPiece> splitRtuBurst(const std::uint8_t* bytes, int length, const ExpectedReply& expected);

// ASCII. Each line, to its line feed, holds at most one frame, from its last ':' on; what comes
// before that ':', a line with none, and a last line without its line feed are noise. A frame whose
// LRC passes is one (in a burst of several lines only this device's); one whose LRC fails is a
// spoilt answer where address, function and length are a reply's to this request.
std::vector<BurstPiece> splitAsciiBurst(const std::uint8_t* text, int length, const ExpectedReply& expected);

// What a frame or spoilt answer says of the request it answers: RTU bytes, or ASCII text.
ReplyForm rtuReplyForm(const std::uint8_t* frame, int length);
ReplyForm asciiReplyForm(const std::uint8_t* text, int length);

// The device address of an ASCII frame whose LRC passes (the RTU one is its first byte).
std::uint8_t asciiFrameAddress(const std::uint8_t* text, int length);
