#pragma once
// The judge of a run of requests against a late device (late_devices.h), by what really happened
// on the line: when the program sent each frame and when the device answered it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/late_devices.h"

// An answer that goes out this much later than the case means tells of a device thread the machine
// kept waiting. Every case keeps its answers at least this far within the program's wait.
inline constexpr int answerToleranceMs = 25;

// One request of a run, as the program made it and showed it.
struct AskedRow {
    std::size_t frames = 0;  // its request lines in the trace
    bool good = false;       // a value shown as read, or reported written
    bool own = false;        // ... its register's value, or on the echo of its own request
};

// The times of the request lines among traced lines, which the program traces as it sends them.
inline std::vector<std::chrono::steady_clock::time_point> requestLineTimes(
    const std::vector<std::string>& lines, const std::vector<std::chrono::steady_clock::time_point>& times,
    std::size_t mark = 0)
{
    std::vector<std::chrono::steady_clock::time_point> sent;
    for (std::size_t i = mark; i < lines.size() && i < times.size(); ++i)
        if (lines[i].rfind("Запрос ", 0) == 0)
            sent.push_back(times[i]);
    return sent;
}

// Judges a run of requests (rows) by what really happened: when the program sent each frame (`sent`)
// and when the device answered it (its own record, frame by frame in the same order). Once an
// answer went out later than the case means (the machine kept the device's thread waiting), or
// after the program's wait for a request's first answer (its first frames lost), no master could
// pair answers from there on: the rows from that frame's on are not judged. Before it:
// - no row shows another row's value, or is reported written on another's echo;
// - a row whose last frame the device answered shows its own value or is reported written, unless
//   the row before it went unanswered (its last frame): then its own wait may have been skipped.
// Returns how many rows were judged.
inline std::size_t expectRowsPaired(const Lateness& l, const std::vector<AskedRow>& rows,
                                    const std::vector<std::chrono::steady_clock::time_point>& sent,
                                    const std::vector<std::optional<std::chrono::steady_clock::time_point>>& answered,
                                    const std::string& shown)
{
    std::size_t frames = 0;
    for (const AskedRow& row : rows)
        frames += row.frames;
    EXPECT_EQ(sent.size(), frames) << shown;
    EXPECT_EQ(answered.size(), frames) << shown;
    if (sent.size() != frames || answered.size() != frames)
        return 0;

    // A device that takes one request at a time begins on a frame once it has answered the one
    // before.
    std::optional<std::chrono::steady_clock::time_point> previousAnswer;
    auto begun = [&](std::chrono::steady_clock::time_point sentAt) {
        return !l.constant && previousAnswer && *previousAnswer > sentAt ? *previousAnswer : sentAt;
    };
    const auto meant = std::chrono::milliseconds(l.latencyMs + l.swingMs + answerToleranceMs);
    // The program's wait for a request's first answer, less the time the line may take to hand
    // the program an answer the device has written (a busy machine delays that too).
    const auto wait = std::chrono::milliseconds((2 * l.attempts + 1) * l.waitTimerMs - answerToleranceMs);
    std::size_t lateFrame = frames;
    for (std::size_t r = 0, first = 0; r < rows.size() && lateFrame == frames; first += rows[r].frames, ++r) {
        bool rowAnswered = false;
        for (std::size_t i = first; i < first + rows[r].frames && lateFrame == frames; ++i) {
            if (!answered[i])
                continue;
            // Later than the case means, or (its first frames lost) past the wait for the first.
            if (*answered[i] - begun(sent[i]) > meant || (!rowAnswered && *answered[i] - begun(sent[first]) > wait))
                lateFrame = i;
            rowAnswered = true;
            previousAnswer = answered[i];
        }
    }

    std::size_t judged = 0;
    bool previousAnswered = true;
    for (std::size_t r = 0, first = 0; r < rows.size(); first += rows[r].frames, ++r) {
        const AskedRow& row = rows[r];
        if (first + row.frames > lateFrame)
            break;
        ++judged;
        const bool lastAnswered = row.frames > 0 && answered[first + row.frames - 1].has_value();
        if (row.good) {
            EXPECT_TRUE(row.own) << "request " << r << " shows another's answer\n" << shown;
        }
        if (lastAnswered && previousAnswered) {
            EXPECT_TRUE(row.good && row.own) << "request " << r << ", answered, failed\n" << shown;
        }
        previousAnswered = lastAnswered;
    }
    if (judged < rows.size())
        std::cout << "the device answered frame " << lateFrame << " late: " << judged << " of " << rows.size()
                  << " rows judged\n";
    return judged;
}
