#include "tests/link/line_judge.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <set>
#include <sstream>

#include "link/modbus_status.h"

namespace {

using Kind = LineAnomaly::Kind;

constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
// How many of the device's last answers show how soon it can answer, and how late.
constexpr std::size_t recentOf = 8;
// How many answers show a device's pace at all, and a new pace.
constexpr std::size_t paceShownBy = 8;
// Below a byte's time and a millisecond no master can tell two times apart.
constexpr std::int64_t finestUs = 1'000;

// The device's record, arranged for the questions the judge asks of it.
class Record {
public:
    Record(const Script& script, const SimulatedLine& simulated) : s(script), line(simulated)
    {
        const std::vector<DeviceReply>& replies = line.replies();
        answerOf.assign(line.frames().size(), -1);
        for (std::size_t i = 0; i < replies.size(); ++i)
            if (!replies[i].copy) {
                answerOf[static_cast<std::size_t>(replies[i].frame)] = static_cast<int>(i);
                realByArrival.push_back(static_cast<int>(i));
            }
        std::sort(realByArrival.begin(), realByArrival.end(),
                  [&](int a, int b) { return replies[static_cast<std::size_t>(a)].firstByteUs < replies[static_cast<std::size_t>(b)].firstByteUs; });
        for (std::size_t f = 0; f < line.frames().size(); ++f) {
            const int row = line.frames()[f].row;
            if (framesOfRow.size() <= static_cast<std::size_t>(row))
                framesOfRow.resize(static_cast<std::size_t>(row) + 1);
            framesOfRow[static_cast<std::size_t>(row)].push_back(static_cast<int>(f));
        }
        framesOfRow.resize(std::max(framesOfRow.size(), s.rows.size()));
        waitUs = s.waitTimerMs * 1000LL;
        wholeWaitUs = (2 * s.attempts + 1) * waitUs;
        silenceUs = 230'400'000LL / std::max<std::uint32_t>(s.line.baud, 1);
        for (const DeviceReply& reply : replies)
            if (!reply.copy)
                slowestPaceUs = std::max(slowestPaceUs, reply.paceUs);
        for (const SentFrame& frame : line.frames())
            longestFrameUs = std::max(longestFrameUs, frameUs(frame));
        for (const DeviceReply& reply : replies)
            longestReplyUs = std::max(longestReplyUs, reply.lastByteUs - reply.firstByteUs + line.byteUs());
    }

    const DeviceReply* answer(int frame) const
    {
        const int i = answerOf[static_cast<std::size_t>(frame)];
        return i < 0 ? nullptr : &line.replies()[static_cast<std::size_t>(i)];
    }
    const SentFrame& frame(int f) const { return line.frames()[static_cast<std::size_t>(f)]; }
    const std::vector<int>& frames(int row) const { return framesOfRow[static_cast<std::size_t>(row)]; }
    std::int64_t frameUs(const SentFrame& frame) const
    {
        const std::int64_t bytes = static_cast<std::int64_t>(frame.body.size()) + 2;
        return (s.line.ascii ? 2 * bytes + 1 : bytes) * line.byteUs();
    }

    // The times the device's last `count` answers took that reached the program's side before `t`,
    // as a master sees them: an answer the script made late is as slow as it came, but where it is
    // the slowest of them and the next slowest is the device's own, it is left out (one odd answer
    // sets no pace; two show the device may answer that late).
    std::vector<std::int64_t> recentTimes(std::int64_t t, std::size_t count) const
    {
        std::vector<std::int64_t> times;
        std::vector<bool> late;
        for (auto i = realByArrival.rbegin(); i != realByArrival.rend() && times.size() < count + 1; ++i) {
            const DeviceReply& reply = line.replies()[static_cast<std::size_t>(*i)];
            if (reply.firstByteUs < t) {
                times.push_back(reply.latencyUs);
                late.push_back(spiked(reply.frame));
            }
        }
        // The last `count`, slowest first (the latest of equal ones first).
        std::vector<std::size_t> bySlowness(std::min(count, times.size()));
        std::iota(bySlowness.begin(), bySlowness.end(), std::size_t{0});
        std::stable_sort(bySlowness.begin(), bySlowness.end(), [&](std::size_t a, std::size_t b) { return times[a] > times[b]; });
        if (!bySlowness.empty() && late[bySlowness[0]] && (bySlowness.size() == 1 || !late[bySlowness[1]]))
            times.erase(times.begin() + static_cast<std::ptrdiff_t>(bySlowness[0]));
        times.resize(std::min(times.size(), count));
        return times;
    }
    bool spiked(int frame) const
    {
        return std::any_of(line.anomalies().begin(), line.anomalies().end(),
                           [&](const LineAnomaly& a) { return a.kind == Kind::spike && a.frame == frame; });
    }
    // How far the device's recent answers range, as a master must take it: n answers cover about
    // (n - 1) / (n + 1) of the range a device swings across, and say little of it at all (at least
    // 2 / (n + 2) of its time is allowed).
    struct Reach {
        std::int64_t quickest = 0;
        std::int64_t slowest = 0;
        std::int64_t range = 0;
    };
    Reach recentReach(std::int64_t t) const
    {
        const std::vector<std::int64_t> times = recentTimes(t, recentOf);
        if (times.empty())
            return {};
        const auto [quickest, slowest] = std::minmax_element(times.begin(), times.end());
        const auto n = static_cast<std::int64_t>(times.size());
        return {*quickest, *slowest, std::max(n >= 2 ? (*slowest - *quickest) * (n + 1) / (n - 1) : 0, *slowest * 2 / (n + 2))};
    }
    // How soon after its frame a master must take an answer to come: the quickest of the device's
    // recent answers, less their range (a device whose answers ranged that widely may answer that
    // much sooner than any it gave yet).
    std::int64_t soonestRecentUs(std::int64_t t) const
    {
        const Reach reach = recentReach(t);
        return reach.quickest - reach.range;
    }
    // How long a master may wait for an answer it has not yet seen: the slowest of the device's
    // recent answers and half again their range.
    std::int64_t recentReachUs(std::int64_t t) const
    {
        const Reach reach = recentReach(t);
        return reach.slowest + reach.range / 2 + finestUs;
    }
    std::size_t answersBefore(std::int64_t t) const { return recentTimes(t, recentOf).size(); }
    // The device was still answering earlier rows' frames when row r began: a master may let it
    // finish, and wait as long again as it takes to be sure it has.
    std::int64_t stillAnsweringUs(int r, std::int64_t startUs) const
    {
        std::int64_t lastUs = startUs;
        for (int earlier = 0; earlier < r && earlier < static_cast<int>(framesOfRow.size()); ++earlier)
            for (int f : framesOfRow[static_cast<std::size_t>(earlier)])
                if (const DeviceReply* own = answer(f))
                    lastUs = std::max(lastUs, own->lastByteUs);
        return lastUs > startUs ? lastUs - startUs + recentReachUs(startUs) : 0;
    }
    // Each answer to the row's frames came within the device's recent swing: none could be taken for
    // a copy or a late answer by a master that knew the device as well as its recent answers show.
    bool answeredWithinItsSwing(int r, std::int64_t startUs) const
    {
        for (int f : frames(r))
            if (const DeviceReply* own = answer(f); own && (own->latencyUs < soonestRecentUs(startUs) || own->latencyUs > recentReachUs(startUs)))
                return false;
        return true;
    }
    // Later than each of the device's recent answers before it (a late one alone at the top aside): no
    // master could still expect it, as none waits after a read longer than those show the device may take.
    bool laterThanRecentAnswers(const DeviceReply& reply) const
    {
        const std::vector<std::int64_t> times = recentTimes(reply.firstByteUs, recentOf);
        return std::all_of(times.begin(), times.end(), [&](std::int64_t us) { return us < reply.latencyUs; });
    }
    // Its recent answers all came later than the time-out: the program waits its whole wait for it.
    bool knownLateBefore(std::int64_t t) const
    {
        const std::vector<std::int64_t> times = recentTimes(t, paceShownBy);
        return !times.empty() && std::all_of(times.begin(), times.end(), [&](std::int64_t us) { return us > waitUs; });
    }
    // The first moment the program could see a reply whole: once its silence had passed, and not while stopped.
    std::int64_t seenUs(const DeviceReply& reply) const
    {
        std::int64_t at = reply.lastByteUs + silenceUs;
        for (const auto& [from, to] : line.programStops())
            if (at >= from && at < to)
                at = to;
        return at;
    }

    const Script& s;
    const SimulatedLine& line;
    std::vector<int> answerOf;
    std::vector<int> realByArrival;
    std::vector<std::vector<int>> framesOfRow;
    std::int64_t waitUs = 0;
    std::int64_t wholeWaitUs = 0;
    std::int64_t silenceUs = 0;
    std::int64_t slowestPaceUs = 0;
    std::int64_t longestFrameUs = 0;
    std::int64_t longestReplyUs = 0;
};

// The device answered none of the row's frames in time: within the time-out, or for a late device
// within the whole wait from the row's first frame.
bool deviceLetDown(const Record& record, int r)
{
    const std::vector<int>& frames = record.frames(r);
    if (frames.empty())
        return false;
    const std::int64_t firstUs = record.frame(frames.front()).endUs;
    const bool late = record.knownLateBefore(firstUs);
    for (int f : frames) {
        const DeviceReply* answer = record.answer(f);
        if (!answer)
            continue;
        if (answer->latencyUs <= record.waitUs || (late && answer->firstByteUs - firstUs <= record.wholeWaitUs))
            return false;
    }
    return true;
}

// The value a read reply shows (its first register).
bool showsValue(const DeviceReply& reply, std::uint16_t value)
{
    return reply.body.size() >= 5 && reply.body[1] == 3 && static_cast<std::uint16_t>(reply.body[3] << 8 | reply.body[4]) == value;
}

// The reply no master could have told from row r's own answer, that shows `value`: see the header.
const DeviceReply* unpairableStray(const Record& record, int r, std::uint16_t value)
{
    for (const DeviceReply& stray : record.line.replies()) {
        if (record.frame(stray.frame).row == r || !showsValue(stray, value))
            continue;
        if (!stray.copy && !record.laterThanRecentAnswers(stray))
            continue;
        const std::int64_t soonestUs = record.soonestRecentUs(stray.firstByteUs) - 2 * finestUs - record.line.byteUs();
        // Woken late to it, the program saw it come no sooner than it woke.
        const std::int64_t seenComingUs = stray.firstByteUs + record.line.wokenLateToUs(stray.firstByteUs);
        for (int f : record.frames(r)) {
            const SentFrame& frame = record.frame(f);
            if (frame.endUs > stray.firstByteUs || seenComingUs - frame.endUs < soonestUs)
                continue;
            const DeviceReply* own = record.answer(f);
            if (!own || own->firstByteUs > record.seenUs(stray))
                return &stray;
        }
    }
    return nullptr;
}

// What an anomaly or a change of pace touched: the rows it may cost (one of them at most).
struct Touch {
    std::string what;
    std::set<int> rows;
    std::int64_t ownUs = 0;  // its own length: the stop, the late answer's delay, the noise
};

int rowAt(const std::vector<RowOutcome>& outcomes, std::int64_t t)
{
    for (std::size_t r = 0; r < outcomes.size(); ++r)
        if (t < outcomes[r].endUs)
            return static_cast<int>(r);
    return -1;
}

std::vector<Touch> touches(const Record& record, const std::vector<RowOutcome>& outcomes)
{
    std::vector<Touch> found;
    const auto addRowAt = [&](Touch& touch, std::int64_t t) {
        if (const int r = rowAt(outcomes, t); r >= 0)
            touch.rows.insert(r);
    };
    const auto addRowsDuring = [&](Touch& touch, std::int64_t fromUs, std::int64_t toUs) {
        // Between rows, the next one meets it.
        addRowAt(touch, fromUs);
        for (std::size_t r = 0; r < outcomes.size(); ++r)
            if (outcomes[r].startUs <= toUs && outcomes[r].endUs >= fromUs)
                touch.rows.insert(static_cast<int>(r));
    };
    const int frameCount = static_cast<int>(record.line.frames().size());
    for (const LineAnomaly& a : record.line.anomalies()) {
        Touch touch{anomalyKindName(a.kind), {}, 0};
        if (a.kind == Kind::busy) {
            touch.rows = {a.frame, a.frame + 1};
            found.push_back(touch);
            continue;
        }
        if (!a.fired || a.frame >= frameCount)
            continue;
        touch.rows.insert(record.frame(a.frame).row);
        // A frame whose answer never came, or came late: a master may stay wary of it until its
        // answer can no longer come, the whole wait after it.
        if (a.kind == Kind::lost || a.kind == Kind::spike)
            addRowsDuring(touch, record.frame(a.frame).endUs, record.frame(a.frame).endUs + record.wholeWaitUs);
        switch (a.kind) {
        case Kind::copy:
            addRowAt(touch, a.firedUs);
            break;
        case Kind::spike:
            touch.ownUs = a.amountUs;
            if (const DeviceReply* late = record.answer(a.frame))
                addRowAt(touch, late->firstByteUs);
            break;
        case Kind::noise:
            touch.ownUs = a.length * record.line.byteUs();
            addRowsDuring(touch, a.firedUs, a.firedUs + touch.ownUs);
            break;
        case Kind::other:
            addRowAt(touch, a.firedUs);
            break;
        case Kind::stop:
            touch.ownUs = a.lengthUs;
            addRowsDuring(touch, a.firedUs, a.firedUs + a.lengthUs);
            break;
        case Kind::lost:
        case Kind::busy:
            break;
        }
        found.push_back(touch);
    }
    // A change of pace: from the row of its first frame until a few answers at the new pace came.
    for (const PaceChange& change : record.s.line.paceChanges) {
        if (change.fromFrame <= 0 || change.fromFrame >= frameCount)
            continue;
        Touch touch{"change of pace", {record.frame(change.fromFrame).row}, 0};
        std::size_t answers = 0;
        for (int f = change.fromFrame; f < frameCount && answers < paceShownBy; ++f)
            if (const DeviceReply* answer = record.answer(f)) {
                ++answers;
                for (int r = record.frame(change.fromFrame).row; r <= rowAt(outcomes, answer->firstByteUs); ++r)
                    touch.rows.insert(r);
            }
        found.push_back(touch);
    }
    return found;
}

// Rows that need an anomaly to pay for them, matched to the anomalies that touched them, one each:
// the rows left over.
std::vector<int> unpaidRows(const std::vector<int>& rows, const std::vector<Touch>& events)
{
    std::vector<int> paidBy(events.size(), -1);  // the row each event pays for
    const std::function<bool(int, std::vector<bool>&)> pay = [&](int row, std::vector<bool>& tried) {
        for (std::size_t e = 0; e < events.size(); ++e) {
            if (tried[e] || !events[e].rows.count(row))
                continue;
            tried[e] = true;
            if (paidBy[e] < 0 || pay(paidBy[e], tried)) {
                paidBy[e] = row;
                return true;
            }
        }
        return false;
    };
    std::vector<int> unpaid;
    for (int row : rows) {
        std::vector<bool> tried(events.size(), false);
        if (!pay(row, tried))
            unpaid.push_back(row);
    }
    return unpaid;
}


std::string ms(std::int64_t us) { return std::to_string(us / 1000) + " ms"; }

// What a row takes at least: its frame, the device's own answer and the reply, where the device
// answered its first frame in time; otherwise its attempts and the whole wait a late answer is given.
std::int64_t rowNeedsUs(const Record& record, int r)
{
    const std::vector<int>& frames = record.frames(r);
    if (frames.empty())
        return 0;
    const SentFrame& first = record.frame(frames.front());
    const DeviceReply* answer = record.answer(frames.front());
    if (answer && answer->latencyUs <= record.waitUs)
        return record.frameUs(first) + answer->latencyUs + (answer->lastByteUs - answer->firstByteUs) + record.silenceUs;
    // The answers it gave later meanwhile are waited out too.
    return record.wholeWaitUs + 2 * record.recentReachUs(first.endUs) + record.s.attempts * record.longestFrameUs +
           record.longestReplyUs + record.silenceUs;
}

}  // namespace

Verdict judge(const Script& s, const SimulatedLine& line, const std::vector<RowOutcome>& outcomes)
{
    Verdict v;
    const Record record(s, line);
    std::vector<int> needPaying;
    std::vector<std::string> whyPaying;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const int r = static_cast<int>(i);
        const Row& row = s.rows[i];
        const RowOutcome& o = outcomes[i];
        if (o.status != statusGood) {
            if (!deviceLetDown(record, r)) {
                needPaying.push_back(r);
                v.rowsShown.push_back(r);
            }
            continue;
        }
        bool own = true;
        for (int k = 0; k < row.count; ++k) {
            const auto reg = static_cast<std::uint16_t>(row.reg + k);
            own = own && (row.write ? line.deviceGot(reg, row.values[static_cast<std::size_t>(k)]) : o.values[static_cast<std::size_t>(k)] == reg);
        }
        if (own)
            continue;
        v.rowsShown.push_back(r);
        if (!row.write && unpairableStray(record, r, o.values[0])) {
            ++v.excused;
            needPaying.push_back(r);
            continue;
        }
        v.faults.push_back("row " + std::to_string(r) + " (" + rowText(row, o) +
                           (row.write ? ") reported written, the device never got it" : ") shows another register's value, from a reply a master could tell"));
        v.reasons.push_back(row.write ? "write reported, never done" : "wrong value");
    }

    const std::vector<Touch> events = touches(record, outcomes);
    const std::vector<int> unpaid = unpaidRows(needPaying, events);
    if (!unpaid.empty()) {
        std::string rows;
        for (int r : unpaid)
            rows += (rows.empty() ? "" : ", ") + std::to_string(r);
        v.faults.push_back("rows " + rows + " failed or showed another's value beyond the one row each anomaly may cost (" +
                           std::to_string(needPaying.size()) + " such rows, " + std::to_string(events.size()) + " anomalies and changes of pace)");
        v.reasons.push_back(events.empty() ? "rows failed on a clean line" : "more rows cost than anomalies");
    }

    // Time.
    const std::int64_t perAnomalyUs = s.attempts * (record.waitUs + record.longestFrameUs) +
                                      4 * (record.slowestPaceUs + record.longestFrameUs + record.longestReplyUs + record.silenceUs);
    std::int64_t budget = 0;
    bool slowRow = false;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const int r = static_cast<int>(i);
        // A read may wait for the device's slowest recent answer before it is sure of the one it took.
        // The machine's late wake-ups in this row, and in the recent rows whose answers a master
        // timed through them.
        std::int64_t machineUs = 0;
        for (int back = std::max(0, r - static_cast<int>(recentOf)); back < r; ++back)
            machineUs = std::max(machineUs, line.lostToTheMachineUs(back));
        const std::int64_t rowUs = rowNeedsUs(record, r) + record.recentReachUs(outcomes[i].startUs) + record.longestFrameUs +
                                   line.lostToTheMachineUs(r) + machineUs + finestUs +
                                   record.stillAnsweringUs(r, outcomes[i].startUs);
        budget += rowUs + s.busyUs[i];
        // Until the device has answered a few times a master knows nothing of its pace.
        // Nothing went wrong in it or the rows just before it, whose doubts a master may still settle, and
        // the device answered it as its recent answers showed it would.
        const bool untouched = record.answersBefore(outcomes[i].startUs) >= paceShownBy && record.answeredWithinItsSwing(r, outcomes[i].startUs) &&
                               std::none_of(events.begin(), events.end(), [&](const Touch& t) {
                                   return t.rows.count(r) || t.rows.count(r - 1) || t.rows.count(r - 2);
                               });
        if (untouched && outcomes[i].endUs - outcomes[i].startUs > rowUs && !slowRow) {
            slowRow = true;
            v.rowsShown.push_back(r);
            v.faults.push_back("row " + std::to_string(r) + ", where nothing went wrong, took " + ms(outcomes[i].endUs - outcomes[i].startUs) +
                               "; the device's answer and its slowest recent one explain " + ms(rowUs));
            v.reasons.push_back("time lost where nothing went wrong");
        }
    }
    for (const Touch& t : events)
        budget += perAnomalyUs + t.ownUs;
    for (const LineAnomaly& a : line.anomalies())
        if (a.kind == Kind::busy)
            budget += a.lengthUs;
    v.budgetUs = budget;
    if (outcomes.size() == s.rows.size() && line.clockUs() > budget) {
        v.faults.push_back("took " + ms(line.clockUs()) + "; the device's answers, the attempts and the anomalies explain " + ms(budget));
        v.reasons.push_back(events.empty() ? "too slow" : "too slow for its anomalies");
    }
    std::sort(v.rowsShown.begin(), v.rowsShown.end());
    v.rowsShown.erase(std::unique(v.rowsShown.begin(), v.rowsShown.end()), v.rowsShown.end());
    return v;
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
    if (!row.write && outcome.status == statusGood && !outcome.values.empty())
        text << ", shows " << outcome.values[0];
    return text.str();
}
