#include "link/reply_burst.h"

#include <algorithm>
#include <array>

#include "link/ascii_framing.h"
#include "link/crc16.h"
#include "link/modbus_frames.h"

namespace {

bool isWriteFunction(std::uint8_t function) { return function == 5 || function == 6 || function == 15 || function == 16; }

// The length, check included, of this device's ordinary reply to the request.
int ordinaryReplyLength(const ExpectedReply& expected)
{
    // Address, function and byte count, the data, the CRC; a write's echo is 8 bytes.
    if (expected.function >= 1 && expected.function <= 4)
        return 5 + itemDataBytes(expected.function, expected.count);
    return 8;
}

// Whether bytes of this RTU length (check included), with this address and function, have the
// form of this device's reply to the request: the ordinary one, an exception, or a device error.
bool hasReplyForm(std::uint8_t address, std::uint8_t function, int rtuLength, const ExpectedReply& expected)
{
    if (address != expected.address || (function & 0x7F) != expected.function)
        return false;
    return rtuLength == ordinaryReplyLength(expected) || rtuLength == 5 || rtuLength == 8;
}

// The lengths an RTU reply starting at `at` (with `left` bytes from there) may have, by its
// function: a read's by its byte count, a write's echo, an exception or a device's error reply.
int candidateLengths(const std::uint8_t* at, int left, std::array<int, 2>& lengths)
{
    if (left < 4)
        return 0;
    const std::uint8_t function = at[1];
    if (function >= 1 && function <= 4) {
        lengths[0] = 5 + at[2];
        return 1;
    }
    if (isWriteFunction(function) || !(function & 0x80)) {
        lengths[0] = 8;
        return 1;
    }
    lengths = {5, 8};
    return 2;
}

// Length of this device's whole frame at `at`, or 0.
int deviceFrameAt(const std::uint8_t* at, int left, std::uint8_t address)
{
    if (left < 4 || at[0] != address)
        return 0;
    std::array<int, 2> lengths{};
    const int count = candidateLengths(at, left, lengths);
    for (int i = 0; i < count; ++i)
        if (lengths[static_cast<std::size_t>(i)] <= left &&
            crc16Modbus(at, static_cast<std::size_t>(lengths[static_cast<std::size_t>(i)])) == 0)
            return lengths[static_cast<std::size_t>(i)];
    return 0;
}

void addPiece(std::vector<BurstPiece>& pieces, BurstPiece::Kind kind, int offset, int length)
{
    if (length > 0)
        pieces.push_back({kind, offset, length});
}

// The bytes an ASCII frame's digits spell (its LRC last), read from its ':' to its CR or line
// feed, whatever its LRC; how many, or -1 where they are not pairs of digits.
int asciiBytes(const std::uint8_t* text, int length, std::array<std::uint8_t, 256>& bytes)
{
    const std::uint8_t* colon = std::find(text, text + length, ':');
    int count = 0;
    for (const std::uint8_t* at = colon + 1; at < text + length && *at != '\r' && *at != '\n'; at += 2) {
        if (at + 1 >= text + length || hexDigitValue(at[0]) < 0 || hexDigitValue(at[1]) < 0 ||
            count == static_cast<int>(bytes.size()))
            return -1;
        bytes[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(hexDigitValue(at[0]) << 4 | hexDigitValue(at[1]));
    }
    return colon == text + length ? -1 : count;
}

bool onlyLineEnds(const std::uint8_t* text, int length)
{
    return std::all_of(text, text + length, [](std::uint8_t c) { return c == '\r' || c == '\n'; });
}

}  // namespace

std::vector<BurstPiece> splitRtuBurst(const std::uint8_t* bytes, int length, const ExpectedReply& expected)
{
    std::vector<BurstPiece> pieces;
    if (length <= 0)
        return pieces;
    if (length >= 4 && crc16Modbus(bytes, static_cast<std::size_t>(length)) == 0) {
        pieces.push_back({BurstPiece::Kind::Frame, 0, length});
        return pieces;
    }
    int noiseFrom = 0;
    for (int at = 0; at < length;) {
        const int frame = deviceFrameAt(bytes + at, length - at, expected.address);
        if (frame == 0) {
            ++at;
            continue;
        }
        addPiece(pieces, BurstPiece::Kind::Noise, noiseFrom, at - noiseFrom);
        addPiece(pieces, BurstPiece::Kind::Frame, at, frame);
        at += frame;
        noiseFrom = at;
    }
    if (!pieces.empty()) {
        addPiece(pieces, BurstPiece::Kind::Noise, noiseFrom, length - noiseFrom);
        return pieces;
    }
    for (int at = 0; at + 1 < length; ++at)
        if (hasReplyForm(bytes[at], bytes[at + 1], length - at, expected)) {
            addPiece(pieces, BurstPiece::Kind::Noise, 0, at);
            addPiece(pieces, BurstPiece::Kind::Spoilt, at, length - at);
            return pieces;
        }
    addPiece(pieces, BurstPiece::Kind::Noise, 0, length);
    return pieces;
}

std::vector<BurstPiece> splitAsciiBurst(const std::uint8_t* text, int length, const ExpectedReply& expected)
{
    std::vector<BurstPiece> pieces;
    std::array<std::uint8_t, 256> body{};
    for (int at = 0; at < length;) {
        const std::uint8_t* lineFeed = std::find(text + at, text + length, '\n');
        if (lineFeed == text + length) {
            if (!onlyLineEnds(text + at, length - at))
                addPiece(pieces, BurstPiece::Kind::Noise, at, length - at);
            break;
        }
        const int lineEnd = static_cast<int>(lineFeed - text) + 1;
        const std::uint8_t* lineStart = text + at;
        const std::uint8_t* colon = lineStart;
        for (const std::uint8_t* c = lineStart; c < lineFeed; ++c)
            if (*c == ':')
                colon = c;
        if (*colon != ':') {
            if (!onlyLineEnds(lineStart, lineEnd - at))
                addPiece(pieces, BurstPiece::Kind::Noise, at, lineEnd - at);
            at = lineEnd;
            continue;
        }
        const int start = static_cast<int>(colon - text);
        if (!onlyLineEnds(lineStart, start - at))
            addPiece(pieces, BurstPiece::Kind::Noise, at, start - at);
        const int frameLength = lineEnd - start;
        const AsciiDecodeResult decoded = asciiDecode(colon, static_cast<std::size_t>(frameLength), body.data(), body.size());
        const int count = asciiBytes(colon, frameLength, body);
        BurstPiece::Kind kind = BurstPiece::Kind::Noise;
        if (decoded.status == AsciiDecodeStatus::Ok && decoded.length >= 2)
            kind = BurstPiece::Kind::Frame;
        else if (count >= 3 && hasReplyForm(body[0], body[1], count + 1, expected))
            kind = BurstPiece::Kind::Spoilt;  // count + 1: the RTU length of the body and its check
        addPiece(pieces, kind, start, frameLength);
        at = lineEnd;
    }
    // Of several lines, only this device's frames answer anything.
    if (pieces.size() > 1)
        for (BurstPiece& piece : pieces)
            if (piece.kind == BurstPiece::Kind::Frame && asciiFrameAddress(text + piece.offset, piece.length) != expected.address)
                piece.kind = BurstPiece::Kind::Noise;
    return pieces;
}

ReplyForm rtuReplyForm(const std::uint8_t* frame, int length)
{
    ReplyForm form;
    if (length < 2)
        return form;
    form.function = frame[1];
    form.length = length;
    // FNV-1a over the frame: two replies alike have the same digest.
    form.content = 2166136261u;
    for (int i = 0; i < length; ++i)
        form.content = (form.content ^ frame[i]) * 16777619u;
    // A write's reply repeats its register and value (5, 6), or its start and count (15, 16).
    if ((form.function == 5 || form.function == 6 || form.function == 15 || form.function == 16) && length >= 8) {
        form.hasEcho = true;
        form.echoRegister = static_cast<std::uint16_t>(frame[2] << 8 | frame[3]);
        form.echoValue = static_cast<std::uint16_t>(frame[4] << 8 | frame[5]);
    }
    return form;
}

ReplyForm asciiReplyForm(const std::uint8_t* text, int length)
{
    std::array<std::uint8_t, 256> bytes{};
    const int count = asciiBytes(text, length, bytes);
    // The RTU form of the same frame: its LRC stands where the CRC would.
    return count < 2 ? ReplyForm{} : rtuReplyForm(bytes.data(), count + 1);
}

std::uint8_t asciiFrameAddress(const std::uint8_t* text, int length)
{
    std::array<std::uint8_t, 256> bytes{};
    return asciiBytes(text, length, bytes) >= 1 ? bytes[0] : 0;
}
