// The request engine's pairing of replies tried on thousands of random lines on a virtual clock
// (tests/support/simulated_line.h): rows read and written as Read all and Write all do, against
// devices prompt and late, steady and jittery, with lost frames, late answers, copies of answers
// at any gap, noise, other addresses' frames and the program stopped or busy. Each script is judged
// by what the device really sent and got: every row holds its register's own value or failed, a
// write is reported good only where the device got it, at most one row fails per anomaly, and the
// script takes no longer than its attempts and the device's latency explain.
//
// PARAMORA_SIM_SEED=<n> replays one script and shows it whole; PARAMORA_SIM_SCRIPTS=<n> runs more.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "link/line_settings.h"
#include "link/link_buffers.h"
#include "link/link_sink.h"
#include "link/modbus_engine.h"
#include "link/modbus_request.h"
#include "link/modbus_status.h"
#include "link/owed_answers.h"
#include "link/request_limits.h"
#include "tests/support/simulated_line.h"

namespace {

constexpr int defaultScripts = 3000;
// Failing scripts shown in full in a run of many; a replayed one is always shown.
constexpr int scriptsShown = 3;
// A copy or a stray late answer that comes after a later request's frame no sooner than the device
// has ever answered (less what the program's own wake-ups may add to what it saw) and before that
// frame's own answer, with the same form, is that frame's answer by everything a master can see.
constexpr std::int64_t wakeUpToleranceUs = 3'000;

using Kind = LineAnomaly::Kind;

struct Row {
    bool write = false;
    std::uint16_t reg = 0;
    int count = 1;
    std::vector<std::uint16_t> values;  // a write's
};

struct Script {
    std::uint64_t seed = 0;
    LineSetup line;
    int waitTimerMs = 100;
    int attempts = 3;
    std::vector<Row> rows;
    std::vector<std::int64_t> busyUs;  // after each row: the program's own work and its pause

    std::int64_t longestLatencyUs() const { return line.latencyUs + line.jitterUs; }
};

struct RowOutcome {
    std::uint16_t status = 0;
    std::vector<std::uint16_t> values;
    std::size_t traceFrom = 0;
    std::size_t traceTo = 0;
};

struct Verdict {
    std::vector<std::string> faults;
    std::vector<int> rowsShown;  // rows whose trace tells what went wrong
    std::vector<std::string> reasons;  // short: for the tally
    int lenient = 0;  // rows whose wrong value no master could have told
};

std::vector<std::string> trace;

// A crash of the engine ends the run: it names the script it fell in, so that it can be replayed.
volatile std::sig_atomic_t scriptInHand = 0;

void nameTheCrashedScript(int signal)
{
    char text[80] = "line simulation: crashed in the script of seed ";
    std::size_t length = std::char_traits<char>::length(text);
    char digits[24];
    int count = 0;
    for (long seed = scriptInHand; count == 0 || seed > 0; seed /= 10)
        digits[count++] = static_cast<char>('0' + seed % 10);
    while (count > 0)
        text[length++] = digits[--count];
    text[length++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::int64_t uniform(std::mt19937_64& random, std::int64_t low, std::int64_t high)
{
    return std::uniform_int_distribution<std::int64_t>(low, std::max(low, high))(random);
}

// Spread evenly over the orders of magnitude between low and high.
std::int64_t logUniform(std::mt19937_64& random, std::int64_t low, std::int64_t high)
{
    const double l = std::log(static_cast<double>(std::max<std::int64_t>(low, 1)));
    const double h = std::log(static_cast<double>(std::max(low + 1, high)));
    return static_cast<std::int64_t>(std::exp(std::uniform_real_distribution<double>(l, h)(random)));
}

bool chance(std::mt19937_64& random, int percent) { return uniform(random, 0, 99) < percent; }

Script makeScript(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    Script s;
    s.seed = seed;
    s.line.seed = seed * 7919 + 1;
    s.line.ascii = chance(random, 30);
    s.line.baud = chance(random, 50) ? 9600 : 115200;
    s.line.parity = chance(random, 50);
    s.line.oneAtATime = chance(random, 50);
    s.waitTimerMs = static_cast<int>(uniform(random, 5, 50) * 10);
    s.attempts = static_cast<int>(uniform(random, 1, 3));
    const std::int64_t waitUs = s.waitTimerMs * 1000LL;
    // Late devices: up to what the wait after the attempts covers, as the terminal tests have them.
    const std::int64_t latestUs = (2 * s.attempts + 1) * waitUs * 85 / 100;
    s.line.latencyUs = chance(random, 60) ? logUniform(random, 1000, waitUs * 8 / 10) : uniform(random, waitUs, latestUs);
    // Steady, swinging by a tenth or a fifth, or (a prompt device, as a slave on a busy computer)
    // anywhere from a tenth of its latency to nearly twice it, somewhat past the time-out.
    const int jitter = static_cast<int>(uniform(random, 0, 9));
    const bool wide = jitter >= 8 && s.line.latencyUs * 19 / 10 <= waitUs * 5 / 4;
    s.line.jitterUs = jitter < 4 ? 0 : wide ? s.line.latencyUs * 9 / 10 : s.line.latencyUs * (jitter < 6 ? 1 : 2) / 10;
    s.line.jitterUs = std::clamp<std::int64_t>(latestUs - s.line.latencyUs, 0, s.line.jitterUs);

    const int rowCount = static_cast<int>(uniform(random, 20, 40));
    const int mix = static_cast<int>(uniform(random, 0, 3));  // reads, writes, mixed
    const std::uint16_t firstRegister = static_cast<std::uint16_t>(uniform(random, 0, 0x3000));
    const std::uint16_t firstValue = static_cast<std::uint16_t>(uniform(random, 0x4000, 0x8000));
    for (int r = 0; r < rowCount; ++r) {
        Row row;
        row.write = mix == 1 || (mix == 2 && chance(random, 50));
        row.reg = static_cast<std::uint16_t>(firstRegister + 4 * r);
        row.count = row.write && chance(random, 20) ? 2 : 1;
        for (int i = 0; row.write && i < row.count; ++i)
            row.values.push_back(static_cast<std::uint16_t>(firstValue + 3 * r + i));
        s.rows.push_back(row);
        const std::int64_t pauseUs = 1000LL * (115200 / s.line.baud);
        s.busyUs.push_back(pauseUs + uniform(random, 0, 5000));
    }

    const std::int64_t latencyUs = s.line.latencyUs;
    const int anomalies = chance(random, 25) ? 0 : static_cast<int>(uniform(random, 1, 3));
    for (int a = 0; a < anomalies; ++a) {
        LineAnomaly anomaly;
        anomaly.kind = static_cast<Kind>(uniform(random, 0, 6));
        anomaly.frame = static_cast<int>(uniform(random, 0, rowCount - 1));
        switch (anomaly.kind) {
        case Kind::lost:
            break;
        case Kind::spike:
            anomaly.amountUs = chance(random, 25) ? uniform(random, waitUs, (2 * s.attempts + 1) * waitUs)
                                                  : std::max<std::int64_t>(2000, latencyUs * uniform(random, 2, 40) / 10);
            break;
        case Kind::copy:
            anomaly.amountUs = chance(random, 15) ? 0 : logUniform(random, 100, 3 * (latencyUs + waitUs));
            break;
        case Kind::noise:
            anomaly.length = static_cast<int>(uniform(random, 1, 200));
            anomaly.amountUs = uniform(random, 0, 2 * latencyUs + waitUs);
            break;
        case Kind::other:
            anomaly.amountUs = uniform(random, 0, 2 * latencyUs + waitUs);
            break;
        case Kind::stop:
            anomaly.amountUs = uniform(random, 0, 2 * std::max(latencyUs, waitUs));
            anomaly.lengthUs = logUniform(random, 20'000, 60'000'000);
            break;
        case Kind::busy:
            anomaly.frame = static_cast<int>(uniform(random, 0, rowCount - 2));  // the row after which
            anomaly.lengthUs = uniform(random, 50'000, 300'000);
            break;
        }
        s.line.anomalies.push_back(anomaly);
    }
    // Prompt for its first few frames and slower ever after.
    if (chance(random, 10)) {
        s.line.promptFrames = static_cast<int>(uniform(random, 1, 3));
        s.line.promptLatencyUs = uniform(random, 500, std::max<std::int64_t>(s.line.latencyUs / 4, 1000));
    }
    return s;
}

bool silentRow(const Script& s, std::size_t r) { return s.line.silentRegisters.count(s.rows[r].reg) > 0; }

std::string ms(std::int64_t us)
{
    std::ostringstream text;
    text.precision(us < 10'000 ? 2 : 0);
    text << std::fixed << static_cast<double>(us) / 1000.0 << " ms";
    return text.str();
}

std::string describe(const Script& s, const SimulatedLine& line)
{
    std::ostringstream text;
    int reads = 0;
    for (const Row& row : s.rows)
        reads += !row.write;
    text << "seed " << s.seed << ": " << (s.line.ascii ? "ASCII " : "RTU ") << s.line.baud << (s.line.parity ? " 8E1" : " 8N1")
         << (s.line.oneAtATime ? ", one request at a time" : ", each frame its latency after it") << ", latency "
         << ms(s.line.latencyUs) << " ± " << ms(s.line.jitterUs) << ", waitTimer " << s.waitTimerMs << " ms x" << s.attempts
         << (s.line.promptFrames > 0 ? ", its first " + std::to_string(s.line.promptFrames) + " frames answered in " + ms(s.line.promptLatencyUs) : std::string())
         << ", " << s.rows.size() << " rows (" << reads << " reads";
    if (!s.line.silentRegisters.empty()) {
        text << "; silent:";
        for (std::size_t r = 0; r < s.rows.size(); ++r)
            if (silentRow(s, r))
                text << " " << r;
    }
    text << ")\n";
    for (const LineAnomaly& a : line.anomalies()) {
        text << "  " << anomalyKindName(a.kind);
        switch (a.kind) {
        case Kind::spike:
            text << " +" << ms(a.amountUs);
            break;
        case Kind::copy:
            text << " " << ms(a.amountUs) << " after it";
            break;
        case Kind::noise:
            text << " of " << a.length << " bytes " << ms(a.amountUs) << " after the frame";
            break;
        case Kind::other:
            text << " " << ms(a.amountUs) << " after the frame";
            break;
        case Kind::stop:
            text << " for " << ms(a.lengthUs) << ", " << ms(a.amountUs) << " after the frame";
            break;
        case Kind::busy:
            text << " for " << ms(a.lengthUs);
            break;
        case Kind::lost:
            break;
        }
        if (a.kind == Kind::busy) {
            text << " after row " << a.frame << "\n";
            continue;
        }
        text << " on frame " << a.frame;
        if (a.frame < static_cast<int>(line.frames().size()))
            text << " (row " << line.frames()[static_cast<std::size_t>(a.frame)].row << ")";
        text << (a.fired ? ", at " + ms(a.firedUs) : ", never reached") << "\n";
    }
    return text.str();
}

// A late answer from a device that takes one request at a time keeps it busy: the rows whose
// frames went out meanwhile meet a device that answers them only after it, later than their waits.
int rowsKeptWaiting(const SimulatedLine& line, const LineAnomaly& a)
{
    if (!line.setup().oneAtATime || a.kind != Kind::spike || !a.fired)
        return 0;
    const std::vector<SentFrame>& frames = line.frames();
    std::int64_t answeredUs = line.clockUs();
    for (const DeviceReply& reply : line.replies())
        if (reply.frame == a.frame && !reply.copy)
            answeredUs = reply.firstByteUs;
    std::set<int> rows;
    const SentFrame& late = frames[static_cast<std::size_t>(a.frame)];
    for (const SentFrame& frame : frames)
        if (frame.row != late.row && frame.endUs > late.endUs && frame.endUs < answeredUs)
            rows.insert(frame.row);
    return static_cast<int>(rows.size());
}

// Anomalies that fell within the run: each may cost the row it fell on (and a late answer the rows
// it kept waiting).
int anomaliesThatFell(const Script& s, SimulatedLine& line)
{
    int fell = 0;
    for (const LineAnomaly& a : line.anomalies())
        fell += (a.kind == Kind::busy ? 1 : a.fired && (a.kind != Kind::stop || a.firedUs <= line.clockUs())) +
                rowsKeptWaiting(line, a);
    (void)s;
    return fell;
}

enum class Stray {
    none,
    copy,        // a copy of an answer that came in its own row: no master can tell it from the row's own
    lateAnswer,  // an answer given up on: the line was in doubt, so a rule can still tell
};

// Where row `r`'s wrong value `shown` came from, if from a reply that came after a frame of row r
// no sooner than the device had ever answered (less its swing and what the program's wake-ups add:
// a reply of a device whose pace swings may come that soon) and before that frame's own answer: a
// copy of an answer to an earlier row, or an earlier row's late answer.
Stray strayShown(const SimulatedLine& line, int r, std::uint16_t shown)
{
    const std::vector<SentFrame>& frames = line.frames();
    const std::vector<DeviceReply>& replies = line.replies();
    Stray found = Stray::none;
    for (const DeviceReply& stray : replies) {
        const int strayRow = frames[static_cast<std::size_t>(stray.frame)].row;
        if (strayRow >= r || stray.body.size() < 5 || stray.body[1] != 3)
            continue;
        if (static_cast<std::uint16_t>(stray.body[3] << 8 | stray.body[4]) != shown)
            continue;
        std::optional<std::size_t> nextRowsFirst;
        for (std::size_t f = 0; f < frames.size(); ++f)
            if (!nextRowsFirst && frames[f].row > strayRow)
                nextRowsFirst = f;
        std::int64_t originalUs = INT64_MAX;
        for (const DeviceReply& reply : replies)
            if (!reply.copy && reply.frame == stray.frame)
                originalUs = reply.firstByteUs;
        // Any frame of row r out before the stray came, whose own answer it came before.
        bool inOwnTime = false;
        for (std::size_t f = 0; f < frames.size() && frames[f].endUs <= stray.firstByteUs; ++f) {
            if (frames[f].row != r)
                continue;
            std::int64_t quickest = INT64_MAX;
            std::int64_t ownUs = INT64_MAX;
            for (const DeviceReply& reply : replies) {
                if (reply.copy)
                    continue;
                if (reply.firstByteUs < frames[f].endUs)
                    quickest = std::min(quickest, reply.latencyUs);
                if (reply.frame == static_cast<int>(f))
                    ownUs = reply.firstByteUs;
            }
            if (quickest == INT64_MAX)
                quickest = 0;
            const std::int64_t soonest = quickest - line.setup().jitterUs - wakeUpToleranceUs;
            inOwnTime = inOwnTime || (stray.firstByteUs >= frames[f].endUs + soonest && stray.firstByteUs < ownUs);
        }
        if (!inOwnTime)
            continue;
        // The copied answer came while its row still asked: nothing was given up, the line owed nothing.
        if (stray.copy && nextRowsFirst && originalUs < frames[*nextRowsFirst].endUs)
            return Stray::copy;
        found = Stray::lateAnswer;
    }
    return found;
}

// What one anomaly may cost on top of the line without it: a silent request's whole wait, a few
// latencies, and the anomaly's own time.
std::int64_t anomalyCostUs(const Script& s, const LineAnomaly& a, std::int64_t byteUs)
{
    const std::int64_t waitUs = s.waitTimerMs * 1000LL;
    // The wait given up, the line waited quiet, the next reply confirmed by quiet, the request asked
    // again and its answer confirmed: each about one and a half times the latency.
    std::int64_t cost = (2 * s.attempts + 1) * waitUs + 10 * std::max(waitUs, s.longestLatencyUs()) + 90 * byteUs;
    if (a.kind == Kind::copy)
        cost += a.amountUs;
    // Its request's other attempts are each given as long as its late answer took.
    if (a.kind == Kind::spike)
        cost += a.amountUs * (1 + 2 * s.attempts);
    if (a.kind == Kind::stop || a.kind == Kind::busy)
        cost += a.lengthUs;
    if (a.kind == Kind::noise)
        cost += a.length * byteUs;
    return cost;
}

// What the attempts and the device's latency explain: each row its attempts and answers (a device
// that takes one request at a time answers the last of them its latency after the one before), the
// program's own time between rows, and what each anomaly may cost.
std::int64_t explainedUs(const Script& s, SimulatedLine& line)
{
    const std::int64_t waitUs = s.waitTimerMs * 1000LL;
    const std::int64_t framesUs = 90 * line.byteUs();  // a request and its answer, ASCII at most
    const std::int64_t rowUs = (s.attempts + 2) * std::max(waitUs, 2 * s.longestLatencyUs()) + s.attempts * framesUs;
    std::int64_t total = static_cast<std::int64_t>(s.rows.size()) * rowUs + (2 * s.attempts + 1) * waitUs;
    // A silent row may be waited for as long as a far-late answer may come.
    total += static_cast<std::int64_t>(s.line.silentRegisters.size()) * (2 * s.attempts + 1) * waitUs;
    for (std::int64_t busy : s.busyUs)
        total += busy;
    for (const LineAnomaly& a : line.anomalies())
        total += anomalyCostUs(s, a, line.byteUs());
    return total;
}

// What the same script took on a line without its anomalies, and how far runs of it may differ
// (the jitter and the wake-ups draw other numbers), plus what each anomaly may cost.
std::int64_t explainedByTwinUs(const Script& s, SimulatedLine& line, std::int64_t twinUs)
{
    std::int64_t total = twinUs + static_cast<std::int64_t>(s.rows.size()) * (2 * s.attempts * s.line.jitterUs + 5'000);
    for (const LineAnomaly& a : line.anomalies())
        total += anomalyCostUs(s, a, line.byteUs());
    return total;
}

std::string rowText(const Row& row, const RowOutcome& outcome)
{
    std::ostringstream text;
    text << (row.write ? "write " : "read ") << row.reg;
    if (row.count > 1)
        text << " x" << row.count;
    if (row.write)
        text << " = " << row.values[0];
    text << ": status " << outcome.status;
    if (!row.write && outcome.status == statusGood)
        text << ", shows " << outcome.values[0];
    return text.str();
}

// `excused`: rows that may fail besides those the anomalies cost.
Verdict judge(const Script& s, SimulatedLine& line, const std::vector<RowOutcome>& outcomes, std::optional<std::int64_t> twinUs,
              int excused = 0)
{
    Verdict v;
    int failed = 0;
    for (std::size_t r = 0; r < outcomes.size(); ++r) {
        const Row& row = s.rows[r];
        const RowOutcome& o = outcomes[r];
        if (o.status != statusGood) {
            failed += !silentRow(s, r);
            if (!silentRow(s, r))
                v.rowsShown.push_back(static_cast<int>(r));
            continue;
        }
        bool own = true;
        for (int i = 0; i < row.count; ++i)
            own = own && (row.write ? line.deviceGot(static_cast<std::uint16_t>(row.reg + i), row.values[static_cast<std::size_t>(i)])
                                    : o.values[static_cast<std::size_t>(i)] == row.reg + i);
        if (own)
            continue;
        v.rowsShown.push_back(static_cast<int>(r));
        const Stray stray = row.write ? Stray::none : strayShown(line, static_cast<int>(r), o.values[0]);
        if (stray == Stray::copy) {
            ++v.lenient;
            ++failed;
            continue;
        }
        v.faults.push_back("row " + std::to_string(r) + " (" + rowText(row, o) +
                           (row.write ? ") reported written, the device never got it" : ") shows another register's value") +
                           (stray == Stray::lateAnswer ? ": a late answer that came where the row's own was due" : ""));
        v.reasons.push_back(row.write ? "write reported unsent"
                            : stray == Stray::lateAnswer ? "wrong value: a late answer where the row's own was due"
                                                         : "wrong value");
    }
    const int fell = anomaliesThatFell(s, line) + excused;
    if (failed > fell) {
        v.faults.push_back(std::to_string(failed) + " rows failed (" + std::to_string(v.lenient) + " of them on an unpairable reply) for " +
                           std::to_string(fell) + " anomalies");
        v.reasons.push_back(fell == 0 ? "clean script failed rows" : "more failed rows than anomalies");
    }
    if (outcomes.size() == s.rows.size() && line.clockUs() > explainedUs(s, line)) {
        v.faults.push_back("took " + ms(line.clockUs()) + "; its attempts and the device's latency explain " + ms(explainedUs(s, line)));
        v.reasons.push_back("too slow");
    } else if (outcomes.size() == s.rows.size() && twinUs && line.clockUs() > explainedByTwinUs(s, line, *twinUs)) {
        v.faults.push_back("took " + ms(line.clockUs()) + " where the line without its anomalies took " + ms(*twinUs) +
                           " and they explain " + ms(explainedByTwinUs(s, line, *twinUs) - *twinUs) + " more");
        v.reasons.push_back("too slow for its anomalies");
    }
    return v;
}

struct ScriptRun {
    std::vector<RowOutcome> outcomes;
    std::optional<std::string> runaway;
};

ScriptRun run(const Script& s, SimulatedLine& line)
{
    lineAnswers.forget();
    waitTimer = s.waitTimerMs;
    repeatCount = s.attempts;
    portBaud = s.line.baud;
    portParity = s.line.parity ? 2 : 0;
    modbusRequest.mode = s.line.ascii ? "ASCII" : "RTU";
    trace.clear();
    useLinePort(&line);
    ScriptRun result;
    try {
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            const Row& row = s.rows[r];
            line.row = static_cast<int>(r);
            RowOutcome outcome;
            outcome.traceFrom = trace.size();
            modbusRequest.deviceAddress = 1;
            modbusRequest.registerTable = 4;
            modbusRequest.startRegister = row.reg;
            modbusRequest.count = static_cast<std::uint16_t>(row.count);
            modbusRequest.values.fill(0);
            std::copy(row.values.begin(), row.values.end(), modbusRequest.values.begin());
            if (row.write)
                modbusWrite();
            else
                modbusRead();
            outcome.status = modbusRequest.status;
            outcome.values.assign(modbusRequest.values.begin(), modbusRequest.values.begin() + row.count);
            outcome.traceTo = trace.size();
            result.outcomes.push_back(outcome);
            std::int64_t busy = s.busyUs[r];
            for (const LineAnomaly& a : line.anomalies())
                if (a.kind == Kind::busy && a.frame == static_cast<int>(r))
                    busy += a.lengthUs;
            line.programBusy(busy);
        }
    } catch (const LineRunaway& runaway) {
        result.runaway = runaway.what();
    }
    useLinePort(nullptr);
    lineAnswers.forget();
    return result;
}

std::string report(const Script& s, SimulatedLine& line, const ScriptRun& result, const Verdict& v)
{
    std::ostringstream text;
    text << describe(s, line);
    if (result.runaway)
        text << "  ran away at row " << result.outcomes.size() << ": " << *result.runaway << "\n";
    for (const std::string& fault : v.faults)
        text << "  " << fault << "\n";
    text << "  took " << ms(line.clockUs()) << "\n";
    std::vector<int> shown = v.rowsShown;
    if (result.runaway)
        shown.push_back(static_cast<int>(result.outcomes.size()) - 1);
    for (int r : shown) {
        if (r < 0 || r >= static_cast<int>(result.outcomes.size()))
            continue;
        const RowOutcome& o = result.outcomes[static_cast<std::size_t>(r)];
        text << "  -- row " << r << ", " << rowText(s.rows[static_cast<std::size_t>(r)], o) << "\n";
        for (std::size_t i = o.traceFrom; i < o.traceTo && i < o.traceFrom + 40; ++i)
            text << "     " << trace[i] << "\n";
    }
    return text.str();
}

std::optional<long> environmentNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    return std::strtol(text, nullptr, 10);
}

// What went over the line in a script, in time order: for replaying one (PARAMORA_SIM_TIMELINE=1).
std::string timeline(const Script& s)
{
    SimulatedLine line(s.line);
    run(s, line);
    std::vector<std::pair<std::int64_t, std::string>> events;
    for (std::size_t f = 0; f < line.frames().size(); ++f) {
        const SentFrame& frame = line.frames()[f];
        events.emplace_back(frame.endUs, "frame " + std::to_string(f) + " of row " + std::to_string(frame.row) + (frame.lost ? " (lost)" : ""));
    }
    for (const DeviceReply& reply : line.replies())
        events.emplace_back(reply.firstByteUs, std::string(reply.copy ? "copy of the answer" : "answer") + " to frame " +
                                                   std::to_string(reply.frame) + " (" + ms(reply.latencyUs) + " after it)");
    std::sort(events.begin(), events.end());
    std::ostringstream text;
    for (const auto& [us, what] : events)
        text << "  " << ms(us) << ": " << what << "\n";
    return text.str();
}

class LineSimulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocateLinkBuffers();
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT})
            std::signal(signal, nameTheCrashedScript);
        LinkSink sink;
        sink.traceLine = [](std::string_view line) { trace.emplace_back(line); };
        installLinkSink(sink);
    }
    void TearDown() override
    {
        installLinkSink({});
        useLinePort(nullptr);
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT})
            std::signal(signal, SIG_DFL);
    }
};

TEST_F(LineSimulation, EveryRowHoldsItsOwnValueOrFailsAndEachAnomalyCostsAtMostItsRow)
{
    const std::optional<long> replay = environmentNumber("PARAMORA_SIM_SEED");
    const long count = replay ? 1 : environmentNumber("PARAMORA_SIM_SCRIPTS").value_or(defaultScripts);
    const auto started = std::chrono::steady_clock::now();
    int failing = 0;
    int lenient = 0;
    std::map<std::string, std::pair<int, int>> byKind;  // anomaly kind: scripts with it, failing
    std::map<std::string, int> byReason;
    std::ostringstream shown;
    std::map<std::string, std::vector<std::uint64_t>> seedsByKind;  // a few failing seeds of each
    for (long n = 0; n < count; ++n) {
        const Script s = makeScript(replay ? static_cast<std::uint64_t>(*replay) : static_cast<std::uint64_t>(n + 1));
        scriptInHand = static_cast<std::sig_atomic_t>(s.seed);
        SimulatedLine line(s.line);
        std::optional<std::int64_t> twinUs;
        if (!s.line.anomalies.empty()) {
            Script twin = s;
            twin.line.anomalies.clear();
            SimulatedLine twinLine(twin.line);
            if (!run(twin, twinLine).runaway)
                twinUs = twinLine.clockUs();
        }
        const ScriptRun result = run(s, line);
        Verdict v = judge(s, line, result.outcomes, twinUs);
        if (result.runaway) {
            v.faults.push_back("ran away");
            v.reasons.push_back("ran away");
        }
        lenient += v.lenient;
        std::vector<std::string> kinds;
        for (const LineAnomaly& a : line.anomalies())
            if (a.fired || a.kind == Kind::busy)
                kinds.emplace_back(anomalyKindName(a.kind));
        if (kinds.empty())
            kinds.emplace_back("none (clean)");
        std::sort(kinds.begin(), kinds.end());
        kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
        std::string combination;
        for (const std::string& kind : kinds)
            combination += (combination.empty() ? "" : " + ") + kind;
        ++byKind[combination].first;
        if (v.faults.empty() && !replay)
            continue;
        if (!v.faults.empty()) {
            ++failing;
            ++byKind[combination].second;
            std::sort(v.reasons.begin(), v.reasons.end());
            v.reasons.erase(std::unique(v.reasons.begin(), v.reasons.end()), v.reasons.end());
            for (const std::string& reason : v.reasons)
                ++byReason[reason];
        }
        if (!v.faults.empty() && seedsByKind[combination].size() < 8)
            seedsByKind[combination].push_back(s.seed);
        if (replay || failing <= scriptsShown)
            shown << report(s, line, result, v) << "\n";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ostringstream summary;
    summary << count << " scripts in " << seconds << " s (" << static_cast<long>(count / std::max(seconds, 1e-6))
            << " a second), " << failing << " failing, " << lenient << " rows with a reply no master can pair\n";
    for (const auto& [kind, tally] : byKind) {
        if (tally.second == 0 && kind.find('+') != std::string::npos)
            continue;
        summary << "  " << kind << ": " << tally.second << " of " << tally.first << " scripts failing";
        for (std::uint64_t seed : seedsByKind[kind])
            summary << (seed == seedsByKind[kind].front() ? " (seeds " : " ") << seed;
        summary << (seedsByKind[kind].empty() ? "\n" : ")\n");
    }
    for (const auto& [reason, tally] : byReason)
        summary << "  " << reason << ": " << tally << " scripts\n";
    if (replay && std::getenv("PARAMORA_SIM_TIMELINE"))
        std::cout << timeline(makeScript(static_cast<std::uint64_t>(*replay)));
    std::cout << summary.str() << (replay && failing == 0 ? shown.str() : std::string());
    EXPECT_EQ(failing, 0) << summary.str() << "The first failing scripts (replay one with PARAMORA_SIM_SEED=<seed>):\n"
                          << shown.str();
}

// A device that takes one request at a time answers every frame of row `r` before it begins on a
// later one: the rows whose frames went out meanwhile meet a device busy with it, and the rows
// after those meet it busy with theirs, until it has caught up.
int rowsKeptWaitingByRow(const SimulatedLine& line, int r)
{
    if (!line.setup().oneAtATime)
        return 0;
    std::map<int, std::int64_t> lastAnswerUs;  // of each row
    for (const DeviceReply& reply : line.replies()) {
        std::int64_t& last = lastAnswerUs[line.frames()[static_cast<std::size_t>(reply.frame)].row];
        last = std::max(last, reply.firstByteUs);
    }
    std::int64_t busyUntilUs = lastAnswerUs[r];
    std::set<int> rows;
    for (const SentFrame& frame : line.frames())
        if (frame.row > r && frame.endUs < busyUntilUs) {
            rows.insert(frame.row);
            busyUntilUs = std::max(busyUntilUs, lastAnswerUs[frame.row]);
        }
    return static_cast<int>(rows.size());
}

// A device that does not serve the first registers asked and answers the rest later than the
// time-out (as late as the wait after the attempts covers), reads and writes, one request at a time
// or not. Once a whole wait has passed in silence, rows no longer wait their whole waits (a silent
// device would cost each row (2n + 1) time-outs); with nothing yet known of the device, the first
// row it answers later than its attempts may then fail: never with another row's value.
TEST_F(LineSimulation, ADeviceSilentAtFirstThenLateShowsNoRowAnotherRowsValue)
{
    int failing = 0;
    std::ostringstream shown;
    for (bool oneAtATime : {false, true})
        for (bool write : {false, true})
            for (int attempts : {1, 2, 3})
                for (std::int64_t latencyUs : {110'000, 180'000, (2 * attempts + 1) * 85'000}) {
                    Script s;
                    s.seed = 1;
                    s.line.baud = 115200;
                    s.line.oneAtATime = oneAtATime;
                    s.line.latencyUs = latencyUs;
                    s.attempts = attempts;
                    s.waitTimerMs = 100;
                    for (int r = 0; r < 25; ++r) {
                        Row row{write, static_cast<std::uint16_t>(0x400 + r), 1, {}};
                        if (write)
                            row.values.push_back(static_cast<std::uint16_t>(0x5000 + r));
                        s.rows.push_back(row);
                        s.busyUs.push_back(3000);
                        if (r < 10)
                            s.line.silentRegisters.insert(row.reg);
                    }
                    SimulatedLine line(s.line);
                    const ScriptRun result = run(s, line);
                    const Verdict v = judge(s, line, result.outcomes, std::nullopt, 1 + rowsKeptWaitingByRow(line, 10));
                    if (!v.faults.empty() || result.runaway) {
                        ++failing;
                        shown << report(s, line, result, v) << "\n";
                    }
                }
    EXPECT_EQ(failing, 0) << shown.str();
}

}  // namespace
