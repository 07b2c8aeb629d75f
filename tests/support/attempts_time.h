#pragma once
// How long a timed trace's failed attempts took, as they really went: a busy machine slows the
// attempts and the waits after them alike, so a bound on a wait is drawn on this, not on a figure.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// From each request's first frame line to its last time-out, each span counted once; `at[i]` is
// when `lines[i]` was traced, and the lines before `from` are left out.
inline std::chrono::steady_clock::duration attemptsTook(const std::vector<std::string>& lines,
                                                        const std::vector<std::chrono::steady_clock::time_point>& at,
                                                        std::size_t from = 0)
{
    std::chrono::steady_clock::duration attempts{};
    std::chrono::steady_clock::time_point rowStart, lastTimeOut;
    for (std::size_t i = from; i < lines.size() && i < at.size(); ++i) {
        if (lines[i].starts_with("Запрос 1:"))
            rowStart = at[i];
        if (lines[i] == "Превышено время ожидания" && at[i] > rowStart) {
            attempts += at[i] - std::max(rowStart, lastTimeOut);
            lastTimeOut = at[i];
        }
    }
    return attempts;
}

// The lines from `from` on, each with its time in ms after `since`: what a failed time bound shows.
inline std::string timedLinesText(const std::vector<std::string>& lines,
                                  const std::vector<std::chrono::steady_clock::time_point>& at, std::size_t from,
                                  std::chrono::steady_clock::time_point since)
{
    std::string text;
    for (std::size_t i = from; i < lines.size() && i < at.size(); ++i)
        text += std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(at[i] - since).count()) + " ms: " +
                lines[i] + "\n";
    return text;
}
