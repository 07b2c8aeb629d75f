#pragma once
// The judge of a run of requests against a late device (late_devices.h), by what really happened
// on the line: when the program sent each frame and when the device answered it.

#include <gtest/gtest.h>

#include <algorithm>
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

// What the device really did in a run of requests, row by row: when the program sent each frame
// (`sent`) and when the device answered it (its own record, frame by frame in the same order).
// Empty where the records do not cover the rows' frames.
struct RowsOnTheLine {
    // A frame of the row the device answered later than the case means (the machine kept its
    // thread waiting), or, the row's first frames lost, after the program's wait for its first answer.
    std::vector<bool> faultFell;
    // A frame of the row carried a doubled answer (Lateness::anomalyAt).
    std::vector<bool> lineWentWrong;
    // An earlier row's answer that the device sent later than the case means came while the row was
    // asked (from its first frame until the next row's): nothing a master sees tells it from the
    // row's own, so the row may show it (the README's bound: it costs that row).
    std::vector<bool> metAnotherRowsLateAnswer;
};

inline RowsOnTheLine rowsOnTheLine(const Lateness& l, const std::vector<AskedRow>& rows,
                                   const std::vector<std::chrono::steady_clock::time_point>& sent,
                                   const std::vector<std::optional<std::chrono::steady_clock::time_point>>& answered)
{
    std::size_t frames = 0;
    for (const AskedRow& row : rows)
        frames += row.frames;
    if (sent.size() != frames || answered.size() != frames)
        return {};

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
    RowsOnTheLine line{std::vector<bool>(rows.size(), false), std::vector<bool>(rows.size(), false),
                       std::vector<bool>(rows.size(), false)};
    std::vector<std::size_t> firstFrame;
    for (std::size_t r = 0, first = 0; r < rows.size(); first += rows[r].frames, ++r)
        firstFrame.push_back(first);
    // The row that was being asked when `at` came: the last whose first frame went out before it.
    auto rowAskedAt = [&](std::chrono::steady_clock::time_point at) -> std::optional<std::size_t> {
        std::optional<std::size_t> asked;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].frames > 0 && sent[firstFrame[r]] < at)
                asked = r;
        return asked;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        bool rowAnswered = false;
        for (std::size_t i = firstFrame[r]; i < firstFrame[r] + rows[r].frames; ++i) {
            line.lineWentWrong[r] = line.lineWentWrong[r] || l.anomalyAt(i);
            if (!answered[i])
                continue;
            const bool late = *answered[i] - begun(sent[i]) > meant;
            if (late || (!rowAnswered && *answered[i] - begun(sent[firstFrame[r]]) > wait))
                line.faultFell[r] = true;
            if (const std::optional<std::size_t> met = rowAskedAt(*answered[i]); late && met && *met > r)
                line.metAnotherRowsLateAnswer[*met] = true;
            rowAnswered = true;
            previousAnswer = answered[i];
        }
    }
    return line;
}

// Which rows of a run of requests had to be answered, by what really happened (rowsOnTheLine): a
// row whose last frame the device answered, but for the row the line went wrong on, the row a fault
// fell on and the one after it, which may meet its answer; and, while the device has answered
// nothing yet (nothing is known of its latency), the row right after one whose last frame went
// unanswered, whose own wait may have been skipped for a silent device's. Empty where the records
// do not cover the rows' frames.
inline std::vector<bool> rowsToBeAnswered(const std::vector<AskedRow>& rows,
                                          const std::vector<std::optional<std::chrono::steady_clock::time_point>>& answered,
                                          const RowsOnTheLine& line)
{
    if (line.faultFell.empty())
        return {};
    std::vector<bool> mustAnswer(rows.size(), false);
    bool previousAnswered = true;
    bool answeredBefore = false;
    for (std::size_t r = 0, first = 0; r < rows.size(); first += rows[r].frames, ++r) {
        const bool lastAnswered = rows[r].frames > 0 && answered[first + rows[r].frames - 1].has_value();
        mustAnswer[r] = lastAnswered && (previousAnswered || answeredBefore) && !line.lineWentWrong[r] &&
                        !line.faultFell[r] && !(r > 0 && line.faultFell[r - 1]) && !line.metAnotherRowsLateAnswer[r];
        for (std::size_t i = first; i < first + rows[r].frames; ++i)
            answeredBefore = answeredBefore || answered[i].has_value();
        previousAnswered = lastAnswered;
    }
    return mustAnswer;
}

inline std::vector<bool> rowsToBeAnswered(const Lateness& l, const std::vector<AskedRow>& rows,
                                          const std::vector<std::chrono::steady_clock::time_point>& sent,
                                          const std::vector<std::optional<std::chrono::steady_clock::time_point>>& answered)
{
    return rowsToBeAnswered(rows, answered, rowsOnTheLine(l, rows, sent, answered));
}

// Enough rows had to be answered for a run to prove something: a quarter of them. A machine that
// kept the device's thread waiting leaves fewer: the run is made again.
inline bool enoughRowsJudged(const std::vector<bool>& mustAnswer)
{
    return !mustAnswer.empty() && 4 * static_cast<std::size_t>(std::count(mustAnswer.begin(), mustAnswer.end(), true)) >=
                                      mustAnswer.size();
}

// Judges a run of requests: no row shows another row's value, or is reported written on another's
// echo, not one, whatever came before it, but a row that met another row's answer the machine held
// past the case (rowsOnTheLine); and every row that had to be answered (rowsToBeAnswered)
// shows its own value or is reported written; and enough rows had to be. Returns which had to be.
inline std::vector<bool> expectRowsPaired(const Lateness& l, const std::vector<AskedRow>& rows,
                                          const std::vector<std::chrono::steady_clock::time_point>& sent,
                                          const std::vector<std::optional<std::chrono::steady_clock::time_point>>& answered,
                                          const std::string& shown)
{
    const RowsOnTheLine line = rowsOnTheLine(l, rows, sent, answered);
    const std::vector<bool> mustAnswer = rowsToBeAnswered(rows, answered, line);
    EXPECT_EQ(mustAnswer.size(), rows.size()) << "the records of the device do not cover the rows' frames\n" << shown;
    const std::vector<bool>& metLateAnswer = line.metAnotherRowsLateAnswer;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].good && !rows[r].own && r < metLateAnswer.size() && metLateAnswer[r]) {
            std::cout << "request " << r << " shows another's answer, which the machine held past the case\n";
        } else if (rows[r].good) {
            EXPECT_TRUE(rows[r].own) << "request " << r << " shows another's answer\n" << shown;
        }
        if (r < mustAnswer.size() && mustAnswer[r]) {
            EXPECT_TRUE(rows[r].good && rows[r].own) << "request " << r << ", answered, failed\n" << shown;
        }
    }
    const auto judged = std::count(mustAnswer.begin(), mustAnswer.end(), true);
    std::cout << judged << " of " << rows.size() << " rows had to be answered\n";
    EXPECT_TRUE(enoughRowsJudged(mustAnswer)) << "too few rows had to be answered";
    return mustAnswer;
}
