#pragma once
// Devices that answer late, for the tests of every layer that meets them: how late, in which
// framing, and how (one request at a time, what is sent meanwhile waiting on the line as at a slow
// gateway or a busy drive; or each attempt its delay after that attempt), with how many attempts,
// whether the latency holds or swings about its value, and which requests go unanswered.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "link/request_limits.h"
#include "tests/support/simulated_device.h"

// Which requests the device leaves unanswered, as a drive does with a register it does not serve,
// frames lost on the line, or a drive that comes back after a reset.
enum class Unanswered { none, oneRegister, leadingRun, atRandom };

struct Lateness {
    std::string framing;  // "RTU" or "ASCII"
    bool constant;
    int attempts;
    int waitTimerMs;
    int latencyMs;
    int swingMs = 0;  // answers take latencyMs, latencyMs + swingMs, latencyMs - swingMs in turn
    Unanswered unanswered = Unanswered::none;

    DeviceOptions deviceOptions() const { return {.baud = 115200, .ascii = framing == "ASCII"}; }

    // The device's lateness and the requests it leaves unanswered, of the rows whose registers are
    // `rowRegisters` (in the order they are asked); and the time-out and attempts the program uses.
    void applyTo(SimulatedDevice& device, const std::vector<std::uint16_t>& rowRegisters = {}) const
    {
        if (constant)
            device.setAnswerLatency(latencyMs, swingMs);
        else
            device.setAnswerDelay(latencyMs, swingMs);
        waitTimer = waitTimerMs;
        repeatCount = attempts;
        std::vector<std::uint16_t> never;  // registers never answered
        if (unanswered == Unanswered::oneRegister && rowRegisters.size() > 1)
            never.push_back(rowRegisters[1]);
        if (unanswered == Unanswered::leadingRun)  // 3 of 7, 10 of 25
            never.assign(rowRegisters.begin(), rowRegisters.begin() + static_cast<long>((rowRegisters.size() + 1) * 2 / 5));
        if (unanswered == Unanswered::atRandom) {
            // A fifth of the requests, the same ones in every run.
            device.leaveUnanswered([random = std::minstd_rand(7)](const Bytes&) mutable { return random() % 5 == 0; });
        } else if (!never.empty()) {
            device.leaveUnanswered([never](const Bytes& request) {
                return request.size() >= 4 && std::find(never.begin(), never.end(), request[2] << 8 | request[3]) != never.end();
            });
        }
    }
};

inline const char* unansweredName(Unanswered u)
{
    switch (u) {
    case Unanswered::oneRegister:
        return "one_register_unanswered";
    case Unanswered::leadingRun:
        return "first_rows_unanswered";
    case Unanswered::atRandom:
        return "a_fifth_lost";
    default:
        return "";
    }
}

// A write's echo as the trace shows it: its request, once or more (answers to several attempts
// that came back to back are shown together).
inline bool isOwnEcho(const std::string& reply, const std::string& request)
{
    if (request.empty() || reply.empty() || reply.size() % request.size() != 0)
        return false;
    for (std::size_t at = 0; at < reply.size(); at += request.size())
        if (reply.compare(at, request.size(), request) != 0)
            return false;
    return true;
}

inline void PrintTo(const Lateness& l, std::ostream* os)
{
    *os << l.framing << (l.constant ? ", each attempt " : ", one request at a time, ") << l.latencyMs;
    if (l.swingMs > 0)
        *os << " ± " << l.swingMs;
    *os << " ms late, " << l.attempts << " attempts, time-out " << l.waitTimerMs << " ms";
    if (l.unanswered != Unanswered::none)
        *os << ", " << unansweredName(l.unanswered);
}

inline std::string latenessName(const ::testing::TestParamInfo<Lateness>& info)
{
    const Lateness& l = info.param;
    const std::string unanswered = unansweredName(l.unanswered);
    return l.framing + (l.constant ? "_constant_" : "_queued_") + std::to_string(l.latencyMs) +
           (l.swingMs > 0 ? "_swing_" + std::to_string(l.swingMs) : std::string()) + "ms_of_" +
           std::to_string(l.waitTimerMs) + "ms_x" + std::to_string(l.attempts) +
           (unanswered.empty() ? std::string() : "_" + unanswered);
}

// Both framings and kinds. Three attempts: at 2.5 and 5 times the default time-out, and a short
// time-out with the answer just past the time the attempts take. One and two attempts: twice the
// time-out and three and a half times, well within the wait for an answer after the attempts
// (3 and 5 time-outs). And a latency that swings by a fifth of itself either way, with each count
// of attempts: still within that wait, and never twice its lowest.
inline std::vector<Lateness> latenesses()
{
    struct Case {
        int attempts;
        int waitTimerMs;
        int latencyMs;
        int swingMs;
    };
    constexpr Case cases[] = {
        {3, 100, 250, 0}, {3, 100, 500, 0}, {3, 30, 95, 0},
        {1, 100, 200, 0}, {2, 100, 350, 0},
        {1, 100, 180, 36}, {2, 100, 300, 60}, {3, 100, 400, 80},
    };
    std::vector<Lateness> all;
    for (const char* framing : {"RTU", "ASCII"})
        for (bool constant : {false, true})
            for (const Case& c : cases)
                all.push_back({framing, constant, c.attempts, c.waitTimerMs, c.latencyMs, c.swingMs});
    return all;
}

// Devices that leave requests unanswered: each way, with 1, 2 and 3 attempts of 100 ms, answers
// from just above the time-out to just within the wait after the attempts ((2 × attempts + 1)
// time-outs, less the tolerance), constant or swinging; both framings and both kinds spread over
// them (a device that takes one request at a time only where its three answers to a request do not
// take seconds).
inline std::vector<Lateness> unansweredLatenesses()
{
    struct Case {
        int attempts;
        int latencyMs;
        int swingMs;
    };
    constexpr Case cases[] = {
        {1, 110, 0}, {1, 180, 36}, {1, 260, 0}, {2, 150, 0}, {2, 300, 60}, {2, 450, 0}, {3, 250, 0}, {3, 400, 80}, {3, 650, 0},
    };
    std::vector<Lateness> all;
    int n = 0;
    for (Unanswered unanswered : {Unanswered::oneRegister, Unanswered::leadingRun, Unanswered::atRandom})
        for (const Case& c : cases) {
            const bool queued = n % 4 >= 2 && c.attempts * c.latencyMs <= 1000;
            all.push_back({n % 2 ? "ASCII" : "RTU", !queued, c.attempts, 100, c.latencyMs, c.swingMs, unanswered});
            ++n;
        }
    return all;
}
