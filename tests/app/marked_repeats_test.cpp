// The count of frames the app tests judge commands by: a repeat passes only where the trace marks
// that request asked again, so a program that sends a frame twice unasked fails those tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/modbus_engine.h"
#include "tests/support/device_app_harness.h"
#include "tests/support/trace_text.h"

namespace {

// Runs a table of sent frames and trace lines through framesLessMarkedRepeats and compares what is
// left with the frames that should still count. The traces are written by hand, so no device or
// program window takes part.
Bytes asciiFrame(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(FramesLessMarkedRepeats, KeepsEveryRepeatTheTraceDoesNotMark)
{
    const Bytes a = crcFrame("01 03 00 0A 00 01");
    const Bytes b = crcFrame("01 03 00 0B 00 01");
    const std::string askA = "Запрос 1: " + traced(a);
    // The same frame under the next attempt number, so a repeat has to be matched by its frame and
    // not by the whole line.
    const std::string askAAgain = "Запрос 2: " + traced(a);
    const std::string askB = "Запрос 1: " + traced(b);
    // ascii is set where the frames end in CR LF, which their trace lines leave out.
    struct Case {
        const char* name;
        std::vector<Bytes> requests;
        std::vector<std::string> trace;
        std::vector<Bytes> counted;
        bool ascii = false;
    };
    // A mark excuses at most one extra copy, of the frame in the request line after it: a, a, a
    // with one mark leaves a, a, and a second mark before the same line takes away no more. A
    // frame sent once stays even when marked.
    const Case cases[] = {
        {"every frame sent twice, unmarked", {a, a, b, b}, {askA, askB}, {a, a, b, b}},
        {"a marked repeat", {a, a, b}, {askA, "Ответ через 3 мс: 01 03", askedAgainText, askAAgain, askB}, {a, b}},
        {"a mark excuses its own frame only", {a, b, b}, {askA, askedAgainText, askAAgain, askB}, {a, b, b}},
        {"one mark excuses one repeat", {a, a, a}, {askA, askedAgainText, askAAgain}, {a, a}},
        {"two marks before one request line", {a, a, a}, {askA, askedAgainText, askedAgainText, askAAgain}, {a, a}},
        {"a mark before the frame's first copy", {b, a}, {askB, askedAgainText, askA}, {b, a}},
        {"ASCII, its line end not traced",
         {asciiFrame(":010300040001F7\r\n"), asciiFrame(":010300040001F7\r\n")},
         {"Запрос 1: :010300040001F7", askedAgainText, "Запрос 2: :010300040001F7"},
         {asciiFrame(":010300040001F7\r\n")},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framesLessMarkedRepeats(c.requests, c.trace, c.ascii), c.counted) << c.name;
}

}  // namespace
