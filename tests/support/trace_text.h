#pragma once
// Expected trace lines for tests: frames as the trace writes them, and reply and wait lines with
// their measured time replaced by "#", so that traces compare exactly without depending on speed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "link/crc16.h"
#include "link/modbus_engine.h"
#include "link/trace.h"

// "01 03 00 0A 00 01" -> those bytes and their CRC, low byte first.
inline std::vector<std::uint8_t> crcFrame(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    const std::uint16_t crc = crc16Modbus(bytes.data(), bytes.size());
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

// As the trace writes it: "01 03 00 0A 00 01 A4 08 " (a blank after each byte).
inline std::string traced(const std::vector<std::uint8_t>& bytes) { return hexBytesText(bytes.data(), bytes.size()); }
inline std::string frameWithCrc(const std::string& hex) { return traced(crcFrame(hex)); }

// The lines after the first `mark` of them: mark = the count before an action gives its lines.
inline std::vector<std::string> linesSince(const std::vector<std::string>& lines, std::size_t mark)
{
    return mark < lines.size() ? std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end())
                               : std::vector<std::string>{};
}

// A wait on the line as timeless() shows it.
inline const std::string quietWaitLine = std::string(quietWaitText) + "# мс";

// A traced wait on the line ("N мс", and "(по плану M мс)" where the machine let it run past what
// the program planned): how long it took and how long the program meant it to.
struct TracedWait {
    int waitedMs = 0;
    int plannedMs = 0;
};
inline std::optional<TracedWait> tracedWait(const std::string& line)
{
    static const std::regex wait("^" + std::string(quietWaitText) + "([0-9]+) мс( \\(" + std::string(quietWaitPlanText) +
                                 "([0-9]+) мс\\))?$");
    std::smatch found;
    if (!std::regex_match(line, found, wait))
        return std::nullopt;
    const int waited = std::stoi(found[1]);
    return TracedWait{waited, found[3].matched ? std::stoi(found[3]) : waited};
}

// The waits on the line of `lines`, as the program planned them, in ms.
inline int plannedWaitsMs(const std::vector<std::string>& lines)
{
    int planned = 0;
    for (const std::string& line : lines)
        if (const std::optional<TracedWait> wait = tracedWait(line))
            planned += wait->plannedMs;
    return planned;
}

// The lengths of waits on the line are measured too.
inline std::vector<std::string> timeless(std::vector<std::string> lines)
{
    static const std::regex replyTime("^Ответ через [0-9]+ мс");
    for (std::string& line : lines) {
        line = std::regex_replace(line, replyTime, "Ответ через # мс");
        if (tracedWait(line))
            line = quietWaitLine;
    }
    return lines;
}

// How long after its request the first reply of `lines` came ("Ответ через N мс"), if one did.
inline std::optional<int> firstReplyMs(const std::vector<std::string>& lines)
{
    static const std::regex replyTime("^Ответ через ([0-9]+) мс");
    std::smatch found;
    for (const std::string& line : lines)
        if (std::regex_search(line, found, replyTime))
            return std::stoi(found[1]);
    return std::nullopt;
}

// Whether the first reply of `lines` came 10 ms or more after its request. The link takes a
// device's first answer for its pace, and a prompt answer after one held up 12 ms or more falls
// short of it and is put in doubt: tests that compare exchanges start where it came sooner.
inline bool firstReplyCameLate(const std::vector<std::string>& lines) { return firstReplyMs(lines).value_or(0) >= 10; }

inline long requestLineCount(const std::vector<std::string>& trace)
{
    long count = 0;
    for (const std::string& line : trace)
        count += line.rfind("Запрос ", 0) == 0;
    return count;
}

// A device that hangs up right after a cut reply can do so only after the reply's silence has
// ended (a busy machine delays its close by milliseconds); the engine then sees a checksum error
// and the next attempt really goes out before the loss shows. That attempt is sent, so it is
// traced: a test of a loss mid-reply takes `sent` request lines, or one more right after the
// failed check.
inline bool requestLinesEndAtTheLoss(const std::vector<std::string>& trace, long sent)
{
    const long count = requestLineCount(trace);
    if (count == sent)
        return true;
    if (count != sent + 1)
        return false;
    for (std::size_t i = trace.size(); i-- > 2;)
        if (trace[i].rfind("Запрос ", 0) == 0)
            return trace[i - 1].empty() && (trace[i - 2] == "Ошибка CRC16" || trace[i - 2] == "Ошибка LRC");
    return false;
}

// The "Запрос N: " lines of `lines` that do not carry `frame` as traced: none where every attempt
// and every ask again sent the same frame.
inline std::vector<std::string> framesOtherThan(const std::vector<std::string>& lines, const std::string& frame)
{
    std::vector<std::string> other;
    for (const std::string& line : lines)
        if (line.starts_with("Запрос ") && !line.ends_with(": " + frame))
            other.push_back(line);
    return other;
}
