// What a burst off the line holds: replies, an answer spoilt on the way, and noise, which must
// never pass for an answer (it would use up the count of answers owed).

#include "link/reply_burst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/trace_text.h"

namespace {

using Kind = BurstPiece::Kind;
using Bytes = std::vector<std::uint8_t>;

// The pieces as "N:bytes" (noise), "F:bytes" (frame) and "S:bytes" (spoilt), bytes as the trace shows them.
std::vector<std::string> described(const Bytes& burst, const std::vector<BurstPiece>& pieces, bool ascii)
{
    std::vector<std::string> shown;
    for (const BurstPiece& piece : pieces) {
        const char kind = piece.kind == Kind::Noise ? 'N' : piece.kind == Kind::Frame ? 'F' : 'S';
        const Bytes bytes(burst.begin() + piece.offset, burst.begin() + piece.offset + piece.length);
        shown.push_back(std::string(1, kind) + ":" + (ascii ? std::string(bytes.begin(), bytes.end()) : traced(bytes)));
    }
    return shown;
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes raw(const std::string& hex)
{
    Bytes bytes = crcFrame(hex);
    bytes.resize(bytes.size() - 2);
    return bytes;
}

TEST(RtuBurst, RepliesSpoiltAnswersAndNoiseAreToldApart)
{
    const ExpectedReply read{1, 3, 1};
    const Bytes answer = crcFrame("01 03 02 04 02");
    Bytes spoilt = answer;
    spoilt.back() ^= 0xFF;
    const std::string a = traced(answer);
    struct Case {
        const char* name;
        Bytes burst;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a reply", answer, {"F:" + a}},
        {"noise alone", raw("00 FF 55"), {"N:00 FF 55 "}},
        {"noise glued to a reply", joined({raw("00 FF 55"), answer}), {"N:00 FF 55 ", "F:" + a}},
        {"a reply, then noise", joined({answer, raw("01 03 02 00")}), {"F:" + a, "N:01 03 02 00 "}},
        {"two replies back to back", joined({answer, answer}), {"F:" + a, "F:" + a}},
        {"an exception, then a reply", joined({crcFrame("01 83 02"), answer}), {"F:" + frameWithCrc("01 83 02"), "F:" + a}},
        {"a device's error reply", crcFrame("01 83 FF 01 00 05"), {"F:" + frameWithCrc("01 83 FF 01 00 05")}},
        // Whoever sent a whole frame, the checks say what is wrong with it.
        {"another device's frame", crcFrame("02 03 02 00 2A"), {"F:" + frameWithCrc("02 03 02 00 2A")}},
        {"a byte count no read asked", crcFrame("01 03 04 00 2A 00 2B"), {"F:" + frameWithCrc("01 03 04 00 2A 00 2B")}},
        {"a spoilt answer", spoilt, {"S:" + traced(spoilt)}},
        {"noise, then a spoilt answer", joined({raw("00 FF"), spoilt}), {"N:00 FF ", "S:" + traced(spoilt)}},
        {"a spoilt exception", raw("01 83 02 00 00"), {"S:01 83 02 00 00 "}},
        // A length no reply to this request has, or another address: noise, whatever its start.
        {"a reply cut short", raw("01 03 02 00"), {"N:01 03 02 00 "}},
        {"the request's own function and address only", raw("01 03"), {"N:01 03 "}},
        {"another address, spoilt", raw("02 03 02 00 2A 00 00"), {"N:02 03 02 00 2A 00 00 "}},
        {"another device's frame among noise", joined({raw("00"), crcFrame("02 03 02 00 2A")}),
         {"N:00 " + frameWithCrc("02 03 02 00 2A")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(described(c.burst, splitRtuBurst(c.burst.data(), static_cast<int>(c.burst.size()), read), false), c.pieces)
            << c.name;

    // A write's echo, and a read's answer where a write is asked: each the frame it is.
    const ExpectedReply write{1, 6, 1};
    const Bytes echo = crcFrame("01 06 00 0A 00 07");
    EXPECT_EQ(described(joined({answer, echo}), splitRtuBurst(joined({answer, echo}).data(), 15, write), false),
              (std::vector<std::string>{"F:" + a, "F:" + traced(echo)}));
    Bytes spoiltEcho = echo;
    spoiltEcho[7] ^= 0x01;
    EXPECT_EQ(described(spoiltEcho, splitRtuBurst(spoiltEcho.data(), 8, write), false),
              (std::vector<std::string>{"S:" + traced(spoiltEcho)}));
    // Noise long enough to hold the device's address and every function: only a frame whose CRC
    // passes comes out of it.
    Bytes noise(256);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    EXPECT_EQ(described(noise, splitRtuBurst(noise.data(), 256, read), false).size(), 1u);
    EXPECT_EQ(splitRtuBurst(noise.data(), 256, read)[0].kind, Kind::Noise);
}

TEST(AsciiBurst, EachLineHoldsAtMostOneReply)
{
    const ExpectedReply read{1, 3, 1};
    const std::string reply = ":010302002AD0\r\n";
    struct Case {
        std::string burst;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {reply, {"F:" + reply}},
        {reply + "\r\n", {"F:" + reply}},
        {"\r\n" + reply, {"F:" + reply}},
        {reply + reply, {"F:" + reply, "F:" + reply}},
        {"xx" + reply, {"N:xx", "F:" + reply}},
        {":0103" + reply, {"N::0103", "F:" + reply}},  // a ':' restarts a frame
        {reply + ":0103", {"F:" + reply, "N::0103"}},   // the start of another, cut off
        {":010302002AD1\r\n", {"S::010302002AD1\r\n"}},  // LRC spoilt
        {":0103\r\n", {"N::0103\r\n"}},
        {":020302002ACF\r\n", {"F::020302002ACF\r\n"}},  // another device's, alone: the checks say so
        {"zz\r\n:020302002ACF\r\n", {"N:zz\r\n", "N::020302002ACF\r\n"}},
        {"\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const Bytes burst(c.burst.begin(), c.burst.end());
        EXPECT_EQ(described(burst, splitAsciiBurst(burst.data(), static_cast<int>(burst.size()), read), true), c.pieces)
            << c.burst;
    }
}

TEST(ReplyForms, SayWhichRequestAReplyCanAnswer)
{
    const Bytes echo = crcFrame("01 06 00 0A 00 07");
    const ReplyForm echoForm = rtuReplyForm(echo.data(), 8);
    const std::string asciiEcho = ":0106000A0007E8\r\n";
    const ReplyForm asciiForm = asciiReplyForm(reinterpret_cast<const std::uint8_t*>(asciiEcho.data()),
                                               static_cast<int>(asciiEcho.size()));
    for (const ReplyForm& form : {echoForm, asciiForm}) {
        EXPECT_TRUE((QuestionForm{6, true, 0x000A, 7}.answeredBy(form)));
        EXPECT_FALSE((QuestionForm{6, true, 0x000B, 7}.answeredBy(form)));  // another register's echo
        EXPECT_FALSE((QuestionForm{6, true, 0x000A, 8}.answeredBy(form)));  // another value's
        EXPECT_FALSE((QuestionForm{3}.answeredBy(form)));                   // a write's, not a read's
    }
    const ReplyForm exception{0x83};
    EXPECT_TRUE(QuestionForm{3}.answeredBy(exception));
    EXPECT_FALSE((QuestionForm{6, true, 0x000A, 7}.answeredBy(exception)));
    const ReplyForm ownErrorFunction{0x41};  // a device's own error reply excludes nothing
    EXPECT_TRUE(QuestionForm{3}.answeredBy(ownErrorFunction));
    EXPECT_TRUE((QuestionForm{6, true, 0x000A, 7}.answeredBy(ownErrorFunction)));
}

}  // namespace
