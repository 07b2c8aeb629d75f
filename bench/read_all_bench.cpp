#include "bench/sections.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "app/connection.h"
#include "app/documents.h"
#include "app/parameter_commands.h"
#include "app/parameter_table.h"
#include "app/program_state.h"
#include "app/settings_file.h"
#include "app/window_ids.h"
#include "bench/device_connection.h"
#include "bench/harness.h"
#include "bench/minimal_read_loop.h"
#include "description/description_store.h"
#include "link/port_scan.h"
#include "platform/gui/gui.h"
#include "platform/gui/message_box.h"
#include "tests/support/simulated_device.h"

namespace {

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

using TimePoint = std::chrono::steady_clock::time_point;

// Each `to[i + shift] - from[i]` in ms.
std::vector<double> differencesMs(const std::vector<TimePoint>& from, const std::vector<TimePoint>& to, std::size_t shift)
{
    std::vector<double> ms;
    for (std::size_t i = 0; i + shift < to.size() && i < from.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(to[i + shift] - from[i]).count());
    return ms;
}

double quantile(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

std::string fixedFigure(double ratio)
{
    char text[16];
    std::snprintf(text, sizeof text, "<= %.2f", ratio);
    return text;
}

// The load of the machine moves a single run of either by more than the targets allow: the ratio
// is judged as the median over pairs of runs taken one after the other, so that each pair meets
// much the same load. A pair at 9600 baud takes about 35 s, at 115200 about 3.5 s.
int pairsAt(std::uint32_t baud) { return baud == 115200 ? 5 : 3; }

// A machine that slows or quickens during a pair favours the side that ran first: the sides take
// turns at it, the program first in the first pair, whose requests the loop then sends again.
bool loopFirstIn(int pair) { return pair % 2 == 1; }

struct ProgramRun {
    double wallMs = 0;
    double cpuMs = 0;
    std::vector<double> gaps, answering, paced;
    std::vector<Bytes> frames;
};

// One read all of the program, connected for it and disconnected after, so that the minimal loop
// can take the port; false where it did not connect.
bool programReadAll(SimulatedDevice& device, std::uint32_t baud, ProgramRun& run)
{
    if (!connectAt(baud))
        return false;
    gui::treeSelect(ctl::tree, treeItemAll);
    refreshTableForTree();
    // What the connection and the refill left for the screen is done before the user clicks.
    bench::settleScreen(300);
    device.clearRequests();

    // The program's CPU time is the process's without the simulated device's thread.
    const double cpuBefore = processCpuMs() - device.answeringCpuMs();
    const auto start = std::chrono::steady_clock::now();
    readAllParameters();
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.cpuMs = processCpuMs() - device.answeringCpuMs() - cpuBefore;
    // Between two requests: the device's answer (on a real line also the bytes' time), then the
    // program's silence wait, work and pause until the next request.
    const std::vector<TimePoint> requests = device.requestTimes(), answers = device.answerTimes();
    run.gaps = differencesMs(requests, requests, 1);
    run.answering = differencesMs(requests, answers, 0);
    run.paced = differencesMs(answers, requests, 1);
    run.frames = device.requests();
    disconnectDevice();
    return true;
}

void append(std::vector<double>& all, const std::vector<double>& more) { all.insert(all.end(), more.begin(), more.end()); }

void readAllAt(std::uint32_t baud, const ReadAllTargets& targets)
{
    const std::string speed = std::to_string(baud) + " baud";
    SimulatedDevice device({.baud = baud});
    if (!device.start()) {
        bench::notMeasured("read all at " + speed + ": the simulated device did not start");
        return;
    }
    setExtraPortCandidates({device.path()}, true);
    documentState = 1;
    newDocument("ПЧ Tovik Zr12");
    for (const Parameter& p : parameters)
        device.setHoldingRegister(p.address, static_cast<std::uint16_t>(p.readValue));
    device.setHoldingRegister(0x5504, 18000);
    const auto rows = static_cast<double>(RowToKey.count());

    const int pairs = pairsAt(baud);
    std::vector<double> programMs, loopMs, ratios, cpuShares, gaps, answering, paced;
    int unanswered = 0, loopsNotRun = 0;
    std::vector<Bytes> frames;  // the program's requests
    // The same requests from a bare loop with no windows, on the same port and device; in this
    // thread, so with the program's timer slack.
    const auto loopReadAll = [&] {
        device.clearRequests();
        return minimalReadLoop(device.path(), baud, frames, waitTimer);
    };
    for (int pair = 0; pair < pairs; ++pair) {
        MinimalLoopResult minimal;
        if (loopFirstIn(pair))
            minimal = loopReadAll();
        ProgramRun run;
        if (!programReadAll(device, baud, run)) {
            // A run that measured nothing must not end as "0 of the targets missed".
            bench::notMeasured("read all at " + speed + ": the program did not connect");
            setExtraPortCandidates({}, false);
            return;
        }
        frames = run.frames;
        if (!loopFirstIn(pair))
            minimal = loopReadAll();
        programMs.push_back(run.wallMs);
        cpuShares.push_back(100.0 * run.cpuMs / run.wallMs);
        append(gaps, run.gaps);
        append(answering, run.answering);
        append(paced, run.paced);
        unanswered += minimal.unanswered;
        if (minimal.wallMs <= 0) {
            ++loopsNotRun;
            continue;
        }
        loopMs.push_back(minimal.wallMs);
        ratios.push_back(run.wallMs / minimal.wallMs);
    }
    std::sort(gaps.begin(), gaps.end());
    std::sort(answering.begin(), answering.end());
    std::sort(paced.begin(), paced.end());

    // Per parameter: the reply's silence limit and the pause. A pseudo-terminal carries bytes
    // without line time, so the bytes' own time adds nothing here (on a real line it would add
    // 15 bytes of 10 bits).
    const double perParameter = static_cast<double>(230400 / baud) + static_cast<double>(115200 / baud);
    const double floor = rows * perParameter;
    const bool fast = baud == 115200;
    const double wall = bench::median(programMs);
    bench::report("read all at " + speed + " (" + std::to_string(static_cast<int>(rows)) + " rows), median of " +
                      std::to_string(pairs) + " runs",
                  wall, "ms");
    if (unanswered > 0)
        std::printf("  the minimal loops had %d requests unanswered\n", unanswered);
    if (loopsNotRun > 0) {
        // Not measured is not met.
        bench::notMeasured("program / minimal loop at " + speed + ": the minimal loop could not open the port");
    } else {
        bench::report("  minimal loop, same requests, silence rule and pauses", bench::median(loopMs), "ms");
        bench::report("  program / minimal loop, median of " + std::to_string(pairs) + " pairs, sides in turn",
                      bench::median(ratios), "x", fast ? targets.versusMinimalLoopAt115200 : targets.versusMinimalLoopAt9600);
        bench::report("    lowest pair", *std::min_element(ratios.begin(), ratios.end()), "x");
        bench::report("    highest pair", *std::max_element(ratios.begin(), ratios.end()), "x");
    }
    bench::report("  floor of the silence rule and the pauses", floor, "ms");
    const double fixedFloor = fast ? targets.floorAt115200 : targets.floorAt9600;
    bench::report("  wall time / floor (fixed figure " + fixedFigure(fixedFloor) + ", not judged)", wall / floor, "x");
    if (loopsNotRun == 0)
        bench::report("  minimal loop / floor", bench::median(loopMs) / floor, "x");
    bench::report("  program CPU time / wall time", bench::median(cpuShares), "%", 10.0);
    bench::report("  gap between requests, median (floor " + std::to_string(static_cast<int>(perParameter)) + " ms)",
                  quantile(gaps, 0.5), "ms");
    bench::report("  gap between requests, 90th percentile", quantile(gaps, 0.9), "ms");
    bench::report("  gap between requests, longest", gaps.empty() ? 0 : gaps.back(), "ms");
    bench::report("    of which the device's answer time, median", quantile(answering, 0.5), "ms");
    bench::report("    of which from the answer to the next request, median", quantile(paced, 0.5), "ms");
    bench::report("    of which from the answer to the next request, 90th pct.", quantile(paced, 0.9), "ms");
    setExtraPortCandidates({}, false);
    device.stop();
}

}  // namespace

void benchReadAll(const char* title, const ReadAllTargets& targets)
{
    bench::section(title);
    gui::setMessageBoxResponder([](const gui::MessageBoxCall& call) {
        if (call.buttons != gui::Buttons::YesNo)
            std::printf("  message: %s\n", call.text.c_str());
        return gui::Answer::Yes;  // the read-all question
    });
    waitTimer = 100;
    repeatCount = 3;
    logOut = 0;
    readAllAt(115200, targets);
    readAllAt(9600, targets);
    gui::setMessageBoxResponder([](const gui::MessageBoxCall&) { return gui::Answer::No; });
}
