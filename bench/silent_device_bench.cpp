/*
 * Times a read of one subgroup from a simulated device that answers Connect and then falls silent,
 * and splits the wall time into attempt time-outs, planned waits, pauses and a remainder.
 * benchSilentDevice sets the program's wait and repeat settings and calls measure, which prepares
 * the device and the document once and then calls silentRead for each run. During a read a
 * TraceTally stands in front of the program's link sink and fills that run's SilentRun from the
 * trace lines. The split therefore depends on the wording of those lines.
 */
#include "bench/sections.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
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
#include "description/description_store.h"
#include "link/link_sink.h"
#include "link/modbus_engine.h"
#include "link/port_scan.h"
#include "platform/gui/gui.h"
#include "platform/gui/message_box.h"
#include "tests/support/simulated_device.h"
#include "tests/support/trace_text.h"

namespace {

// As in the real-X check of a silent device (tests/x11/silent_device_check.sh): its device, its
// subgroup, its settings.
constexpr std::uint32_t baud = 9600;
constexpr const char* subgroupCode = "P0.0";
// benchSilentDevice copies both into waitTimer and repeatCount, so the program and the sums in
// measure work from the same numbers.
constexpr int timeOutMs = 100, attempts = 3;
// Until then the device may yet answer: the rule allows those rows a whole wait.
constexpr std::size_t rowsBeforeShownSilent = 2;
// A run takes some 9 s.
constexpr int runs = 3;

// silentRead sets wallMs; TraceTally fills the other fields while the read runs.
struct SilentRun {
    double wallMs = 0;
    int requests = 0;
    std::vector<double> waitedByRow;  // the waits beyond the attempts as the program planned them, in ms
    double pastPlanMs = 0;            // what the machine's late wake-ups added to them
};

// Counts what the program traces as it goes: each row's line opens a row, and the waits it traces
// are that row's. The program's own sink still gets every line.
class TraceTally {
public:
    // The current sink is saved before the tallying one is installed, because forwarding and the
    // destructor both need it.
    explicit TraceTally(SilentRun& run) : programSink(linkSink()), run(run)
    {
        // Starting from a copy keeps the rest of the program's sink as it was; only traceLine is
        // replaced.
        LinkSink tallying = programSink;
        tallying.traceLine = [this](std::string_view line) {
            if (programSink.traceLine)
                programSink.traceLine(line);
            take(line);
        };
        installLinkSink(tallying);
    }
    // The installed callback holds this object's address, so the old sink has to be back before
    // the object is gone.
    ~TraceTally() { installLinkSink(programSink); }
    // A copy would put the old sink back when it was destroyed, ending the tally while the
    // original was still in use.
    TraceTally(const TraceTally&) = delete;
    TraceTally& operator=(const TraceTally&) = delete;

private:
    // Sorts a line by its opening words. A wait traced before the first row line has no row to be
    // charged to and is dropped, while a request is counted in either case.
    void take(std::string_view line)
    {
        if (line.starts_with("Читаем параметр: "))
            run.waitedByRow.push_back(0);
        else if (line.starts_with("Запрос "))
            ++run.requests;
        else if (const std::optional<TracedWait> wait = tracedWait(std::string(line)); wait && !run.waitedByRow.empty()) {
            // A wait planned for 100 ms that lasted 103 ms adds 100 to the row and 3 to
            // pastPlanMs.
            run.waitedByRow.back() += wait->plannedMs;
            run.pastPlanMs += wait->waitedMs - wait->plannedMs;
        }
    }

    const LinkSink programSink;
    SilentRun& run;
};

// The comparison is by text, and the first match wins. The pointer leads into paramSubgroups, so
// do not keep it across a change to that list.
const ParamSubgroup* subgroupNamed(const char* code)
{
    for (const ParamSubgroup& subgroup : paramSubgroups)
        if (subgroup.code == code)
            return &subgroup;
    return nullptr;
}

double sum(const std::vector<double>& values)
{
    double total = 0;
    for (const double value : values)
        total += value;
    return total;
}

// One read of the subgroup from a device that answers Connect's identification and nothing after.
bool silentRead(SimulatedDevice& device, SilentRun& run)
{
    // The previous run left a no-reply fault queued for a practically endless number of requests;
    // unless it is cleared, the next Connect gets no answer.
    device.clearFaults();
    // The order matters: one ordinary reply for Connect's identification comes first, then silence
    // for everything after it.
    device.queueFault(Fault{}, 1);
    device.queueFault(Fault::noReply(), std::numeric_limits<int>::max());
    if (!connectAt(baud))
        return false;
    // What the connection and the refill left for the screen is done before the user clicks.
    bench::settleScreen(300);
    {
        // The inner scope removes the tally before disconnectDevice, so nothing traced while
        // disconnecting is counted in the run.
        const TraceTally tally(run);
        const auto start = std::chrono::steady_clock::now();
        readAllParameters();
        run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    disconnectDevice();
    return true;
}

void measure()
{
    SimulatedDevice device({.baud = baud});
    if (!device.start()) {
        bench::notMeasured("silent device: the simulated device did not start");
        return;
    }
    device.setHoldingRegister(0x5504, 18000);  // Zr12's identification
    device.setAnswerDelay(10);                  // the pace of the check's device
    // Each return after this point first empties the candidates again, so the simulated port is
    // not left on offer to later sections.
    setExtraPortCandidates({device.path()}, true);
    documentState = 1;
    newDocument("ПЧ Tovik Zr12");
    const ParamSubgroup* subgroup = subgroupNamed(subgroupCode);
    if (!subgroup) {
        bench::notMeasured(std::string("silent device: ПЧ Tovik Zr12 has no subgroup ") + subgroupCode);
        setExtraPortCandidates({}, false);
        return;
    }
    gui::treeSelect(ctl::tree, subgroup->treeItem);
    refreshTableForTree();
    // Counted only after the refresh, because RowToKey maps the rows of the table as it now stands
    // for the selected subgroup.
    const int rows = static_cast<int>(RowToKey.count());

    std::vector<double> wallMs, waitedMs, pastPlanMs, firstRowsMs, laterRowMs, restMs, ratios;
    double longestLaterRow = 0;
    int otherRequestCounts = 0;
    // With 10 rows this is 10 * 3 * 100 = 3000 ms.
    const double timeOutsMs = rows * attempts * timeOutMs;
    // The division is in integers and exact at this speed: 115200 / 9600 = 12 ms a row, so 120 ms
    // for 10 rows.
    const double pausesMs = rows * (115200 / baud);  // after each row, as in every read
    for (int i = 0; i < runs; ++i) {
        SilentRun run;
        if (!silentRead(device, run)) {
            bench::notMeasured("silent device: the program did not connect");
            setExtraPortCandidates({}, false);
            return;
        }
        // The comparison adds 0 or 1, so this counts runs, not requests.
        otherRequestCounts += run.requests != rows * attempts;
        // The smaller of the two sizes keeps the split inside the vector when fewer than two rows
        // were traced; later is then empty.
        const auto split = run.waitedByRow.begin() + static_cast<long>(std::min(rowsBeforeShownSilent, run.waitedByRow.size()));
        const std::vector<double> later(split, run.waitedByRow.end());
        const double waited = sum(run.waitedByRow), accounted = timeOutsMs + waited + pausesMs;
        wallMs.push_back(run.wallMs);
        waitedMs.push_back(waited);
        pastPlanMs.push_back(run.pastPlanMs);
        firstRowsMs.push_back(waited - sum(later));
        // An empty list gives 0 here and in the next line, which avoids a division by zero and
        // reading through the end iterator.
        laterRowMs.push_back(later.empty() ? 0 : sum(later) / static_cast<double>(later.size()));
        longestLaterRow = std::max(longestLaterRow, later.empty() ? 0 : *std::max_element(later.begin(), later.end()));
        // Example: 10 rows with 500 ms of waits account for 3000 + 500 + 120 = 3620 ms. A wall
        // time of 3700 ms leaves a rest of 80 ms and a ratio of about 1.022. Late wake-ups are not
        // in the accounted time, so they show up in the rest.
        restMs.push_back(run.wallMs - accounted);
        ratios.push_back(run.wallMs / accounted);
    }
    // Each median is taken on its own, possibly from different runs, so the printed parts need not
    // add up exactly to the wall time.
    bench::report("read of " + std::to_string(rows) + " silent rows, median of " + std::to_string(runs) + " runs",
                  bench::median(wallMs), "ms");
    if (otherRequestCounts > 0)
        std::printf("  %d of the runs made other than %d requests a row\n", otherRequestCounts, attempts);
    bench::report("  time-outs of the attempts, " + std::to_string(attempts) + " a row", timeOutsMs, "ms");
    bench::report("  waits beyond them as the program planned them, median", bench::median(waitedMs), "ms");
    bench::report("    in the first " + std::to_string(rowsBeforeShownSilent) + " rows (device not yet shown silent)",
                  bench::median(firstRowsMs), "ms");
    bench::report("    a later row's, mean (the rule: a time-out past its attempts, and the quiet before it)", bench::median(laterRowMs), "ms");
    bench::report("    a later row's, longest in all runs", longestLaterRow, "ms");
    bench::report("  pause after each row, 115200 / baud ms", pausesMs, "ms");
    bench::report("  wall / (time-outs + planned waits + pauses), median", bench::median(ratios), "x", 1.05);
    bench::report("  the rest: the program's work, the machine's wake-ups", bench::median(restMs), "ms");
    bench::report("    of it, the waits run past their plan (traced)", bench::median(pastPlanMs), "ms");
    setExtraPortCandidates({}, false);
    device.stop();
}

}  // namespace

void benchSilentDevice()
{
    bench::section("Read of P0.0 of ПЧ Tovik Zr12 from a device silent after Connect (9600 baud, time-out 100 ms, "
                   "3 attempts, offscreen)");
    // Answers No at once, so a message box raised during the read does not wait for a user, and
    // prints its text among the figures.
    gui::setMessageBoxResponder([](const gui::MessageBoxCall& call) {
        std::printf("  message: %s\n", call.text.c_str());
        return gui::Answer::No;
    });
    // Set before measure, whose sums assume these values; they stay in force after the section
    // returns.
    waitTimer = timeOutMs;
    repeatCount = attempts;
    logOut = 0;
    measure();
    // Later boxes are still answered No, but no longer printed.
    gui::setMessageBoxResponder([](const gui::MessageBoxCall&) { return gui::Answer::No; });
}
