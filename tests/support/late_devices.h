#pragma once
// Devices that answer late, for the tests of every layer that meets them: how late, in which
// framing, and how (one request at a time, what is sent meanwhile waiting on the line as at a slow
// gateway or a busy drive; or each attempt its delay after that attempt), with how many attempts,
// whether the latency holds or swings about its value, and which requests go unanswered.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "link/request_limits.h"
#include "tests/support/simulated_device.h"

// Which requests the device leaves unanswered, as a drive does with a register it does not serve,
// frames lost on the line, or a drive that comes back after a reset.
enum class Unanswered { none, oneRegister, leadingRun, atRandom, everyOther };

// One thing going wrong on the line now and then: the first frame asking for the third row lost
// (once), three bytes of noise 20 ms after every fourth request or in front of every fourth answer,
// or the fourth request answered twice, back to back.
enum class Anomaly { none, firstAttemptLost, noiseAfterRequest, noiseBeforeAnswer, doubledAnswer };

struct Lateness {
    std::string framing;  // "RTU" or "ASCII"
    bool constant;
    int attempts;
    int waitTimerMs;
    int latencyMs;
    int swingMs = 0;  // answers take latencyMs, latencyMs + swingMs, latencyMs - swingMs in turn
    Unanswered unanswered = Unanswered::none;
    int lostShare = 5;  // at random, one request in so many
    Anomaly anomaly = Anomaly::none;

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
        if (unanswered == Unanswered::everyOther)
            for (std::size_t r = 1; r < rowRegisters.size(); r += 2)
                never.push_back(rowRegisters[r]);
        std::function<bool(const Bytes&)> lost = [](const Bytes&) { return false; };
        if (unanswered == Unanswered::atRandom) {
            // The same ones in every run.
            lost = [random = std::minstd_rand(7), share = lostShare](const Bytes&) mutable { return random() % share == 0; };
        } else if (!never.empty()) {
            lost = [never](const Bytes& request) {
                return request.size() >= 4 && std::find(never.begin(), never.end(), request[2] << 8 | request[3]) != never.end();
            };
        }
        if (anomaly == Anomaly::firstAttemptLost && rowRegisters.size() > 2)
            lost = [lost, target = rowRegisters[2], once = true](const Bytes& request) mutable {
                if (once && request.size() >= 4 && (request[2] << 8 | request[3]) == target) {
                    once = false;
                    return true;
                }
                return lost(request);
            };
        device.leaveUnanswered(lost);
        const Bytes noise{0x00, 0xFF, 0x55};
        if (anomaly == Anomaly::noiseAfterRequest)
            device.addLineNoise(4, 20, noise);
        if (anomaly == Anomaly::noiseBeforeAnswer)
            for (int n = 0; n < 100; ++n) {
                device.queueFault(Fault{}, 3);
                device.queueFault(Fault::garbageFirst(noise));
            }
        if (anomaly == Anomaly::doubledAnswer) {
            device.queueFault(Fault{}, 3);
            device.queueFault(Fault::doubled());
        }
    }

    // Whether the line went wrong at request n (counted from 0 since applyTo): the row it fell on
    // may fail. Noise is not such a thing: it is passed over, and an answer behind it found.
    bool anomalyAt(std::size_t request) const { return anomaly == Anomaly::doubledAnswer && request == 3; }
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
    case Unanswered::everyOther:
        return "every_other_unanswered";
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

inline const char* anomalyName(Anomaly a)
{
    switch (a) {
    case Anomaly::firstAttemptLost:
        return "first_attempt_lost";
    case Anomaly::noiseAfterRequest:
        return "noise_after_request";
    case Anomaly::noiseBeforeAnswer:
        return "noise_before_answer";
    case Anomaly::doubledAnswer:
        return "doubled_answer";
    default:
        return "";
    }
}

// "a_fifth_lost" where one in five is lost, "a_third_lost" and so on.
inline std::string unansweredText(const Lateness& l)
{
    if (l.unanswered != Unanswered::atRandom || l.lostShare == 5)
        return unansweredName(l.unanswered);
    return l.lostShare == 3 ? "a_third_lost" : l.lostShare == 2 ? "half_lost" : "one_in_" + std::to_string(l.lostShare) + "_lost";
}

inline void PrintTo(const Lateness& l, std::ostream* os)
{
    *os << l.framing << (l.constant ? ", each attempt " : ", one request at a time, ") << l.latencyMs;
    if (l.swingMs > 0)
        *os << " ± " << l.swingMs;
    *os << " ms late, " << l.attempts << " attempts, time-out " << l.waitTimerMs << " ms";
    if (l.unanswered != Unanswered::none)
        *os << ", " << unansweredText(l);
    if (l.anomaly != Anomaly::none)
        *os << ", " << anomalyName(l.anomaly);
}

inline std::string latenessName(const ::testing::TestParamInfo<Lateness>& info)
{
    const Lateness& l = info.param;
    const std::string unanswered = unansweredText(l);
    const std::string anomaly = anomalyName(l.anomaly);
    return l.framing + (l.constant ? "_constant_" : "_queued_") + std::to_string(l.latencyMs) +
           (l.swingMs > 0 ? "_swing_" + std::to_string(l.swingMs) : std::string()) + "ms_of_" +
           std::to_string(l.waitTimerMs) + "ms_x" + std::to_string(l.attempts) +
           (unanswered.empty() ? std::string() : "_" + unanswered) + (anomaly.empty() ? std::string() : "_" + anomaly);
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

// What the issue of one late answer, a burst of noise or a doubled answer looks like where users
// met it: each anomaly at the latencies and attempts it showed, in both framings and kinds, and
// devices that leave every other register or a third of their requests unanswered.
inline std::vector<Lateness> anomalousLatenesses()
{
    std::vector<Lateness> all;
    for (const char* framing : {"RTU", "ASCII"})
        for (bool constant : {false, true}) {
            all.push_back({framing, constant, 2, 100, 450, 0, Unanswered::none, 5, Anomaly::firstAttemptLost});
            all.push_back({framing, constant, 2, 100, 180, 0, Unanswered::none, 5, Anomaly::noiseAfterRequest});
            all.push_back({framing, constant, 1, 100, 180, 0, Unanswered::none, 5, Anomaly::noiseBeforeAnswer});
            all.push_back({framing, constant, 3, 100, 400, 0, Unanswered::none, 5, Anomaly::doubledAnswer});
            all.push_back({framing, constant, 1, 100, 180, 0, Unanswered::everyOther});
            all.push_back({framing, constant, 1, 100, 180, 0, Unanswered::atRandom, 3});
        }
    for (bool constant : {false, true}) {
        all.push_back({"RTU", constant, 3, 100, 550, 0, Unanswered::none, 5, Anomaly::firstAttemptLost});
        all.push_back({"RTU", constant, 3, 100, 250, 0, Unanswered::none, 5, Anomaly::noiseAfterRequest});
        all.push_back({"RTU", constant, 3, 100, 20, 0, Unanswered::everyOther});
        all.push_back({"RTU", constant, 2, 300, 180, 0, Unanswered::atRandom, 2});
    }
    return all;
}
