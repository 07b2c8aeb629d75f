// Read all of P0.0 from a device that changes its pace mid-run and sends a copy of an answer now
// and then: every row shows its register's own value or fails (or, where a copy of another row's
// answer fell on it within the times the device's answers swing across, shows that copy: no
// master tells it at that moment, and it costs that row alone), and only a row a copy fell on or
// was made of, or the row the device slowed down on, may fail. Each register holds its own
// address, so a row showing another's value shows whose it is.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/parameter_table.h"
#include "app/program_state.h"
#include "app/window_ids.h"
#include "description/description_store.h"
#include "link/link_sink.h"
#include "link/request_limits.h"
#include "tests/support/device_app_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PaceCase {
    const char* name;
    std::uint32_t baud;
    bool eachFrame;  // answers each frame its latency after it; otherwise one request at a time
    int waitTimerMs;
    int attempts;
    int promptMs;  // the device's pace at Connect and for the first promptAnswers requests of the reads
    int promptAnswers;
    int paceMs;   // ... and from then on, drawn at random within ± swingMs
    int swingMs;
    std::vector<int> copiedRows;  // in each read once the device is slow, each of these rows' first
    int copyGapMs;                // frame is answered twice, copyGapMs apart
    int reads;
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

// As the tester met them. A device answering each frame its latency after it, at 115200
// baud, time-out 100 ms and 3 attempts: a first read in 10 ms, then 120 ms, and in each read after
// it, P0.0.05's answer sent twice 50 ms apart (13 of 50 rows wrong). One that takes a request at a
// time, slowed to 90 ms, within the time-out. And one answering each frame its latency after it,
// 162 ± 32 ms (time-out 120 ms, 1 attempt), with copies 520 ms after five or six of its answers a
// read: after three prompt answers of 14 ms (5 to 7 rows in a row wrong), and without them (1-2
// wrong rows in half the reads).
const PaceCase paceCases[] = {
    {"each_frame_slowed_past_the_time_out", 115200, true, 100, 3, 10, 25, 120, 0, {5}, 50, 3},
    {"one_at_a_time_slowed_within_the_time_out", 115200, false, 100, 3, 10, 25, 90, 0, {5}, 50, 3},
    {"swing_after_prompt_answers", 115200, true, 120, 1, 14, 3, 162, 32, {4, 8, 12, 16, 20}, 520, 2},
    {"swing_without_prompt_answers", 115200, true, 120, 1, 162, 0, 162, 32, {1, 5, 9, 13, 17, 21}, 520, 6},
};

// One read's rows as the program showed them, and where the copies the device sent fell.
struct ReadSeen {
    std::vector<std::string> codes;
    std::vector<std::uint16_t> registers;
    std::vector<bool> good;
    std::vector<std::int32_t> values;
    std::map<int, std::string> mayFail;  // rows something went wrong on, and what
    // Rows a copy fell on within the times the device's answers swing across after their frame,
    // and the register whose answer it copied: taken for the row's own, it costs that row.
    std::map<int, std::uint16_t> copiedInSwing;
    std::string copies;                  // where each copy fell, for the message
    std::string trace;
};

std::string hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

class ChangingPace : public DeviceAppTest, public ::testing::WithParamInterface<PaceCase> {
protected:
    ChangingPace() : DeviceAppTest({.baud = GetParam().baud}) {}

    void SetUp() override
    {
        DeviceAppTest::SetUp();
        for (int address = 0x0400; address < 0x0500; ++address)
            device.setHoldingRegister(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(address));
        device.setHoldingRegister(0x5504, 18000);  // Zr12's identification
        setPace(GetParam().promptMs, 0);
        connectTo(0);
        ASSERT_NE(connectedPort, 0);
        selectTreeItem(4);  // P0.0
        ASSERT_EQ(gui::tableRowCount(ctl::table), 25);
        waitTimer = GetParam().waitTimerMs;
        repeatCount = GetParam().attempts;
        const LinkSink program = linkSink();
        installLinkSink({
            .traceLine =
                [this, program](std::string_view line) {
                    timedLines.emplace_back(line);
                    timedAt.push_back(Clock::now());
                    program.traceLine(line);
                },
            .portUnavailable = program.portUnavailable,
            .bufferNotAllocated = program.bufferNotAllocated,
        });
        device.clearRequests();
        if (GetParam().promptAnswers > 0)
            device.changePaceAfter(GetParam().promptAnswers, GetParam().paceMs, GetParam().swingMs);
        else
            setPace(GetParam().paceMs, GetParam().swingMs);
    }

    void setPace(int ms, int swingMs)
    {
        if (GetParam().eachFrame)
            device.setAnswerLatency(ms, swingMs);
        else
            device.setAnswerDelay(ms, swingMs);
    }

    // From now on the first frame asking for each of the copied rows is answered twice.
    void copyTheRows()
    {
        std::vector<std::uint16_t> registers;
        for (int row : GetParam().copiedRows)
            registers.push_back(parameterOf(row).address);
        auto copied = std::make_shared<std::set<std::uint16_t>>();
        device.setFaultFor([registers, copied, gap = GetParam().copyGapMs](const Bytes& frame) -> std::optional<Fault> {
            const auto asked = static_cast<std::uint16_t>(frame.size() >= 4 ? frame[2] << 8 | frame[3] : 0);
            const bool copiedRow = std::count(registers.begin(), registers.end(), asked) > 0;
            return copiedRow && copied->insert(asked).second ? std::optional<Fault>(Fault::doubled(gap)) : std::nullopt;
        });
    }

    static Parameter& parameterOf(int row) { return *findParameterByKey(RowToKey.read(row)); }

    static int rowWhere(const std::function<bool(const Parameter&)>& is)
    {
        for (int row = 0; row < 25; ++row)
            if (is(parameterOf(row)))
                return row;
        return -1;
    }

    static int rowAsked(const Bytes& frame)
    {
        return rowWhere(
            [&](const Parameter& p) { return frame.size() >= 4 && p.address == (frame[2] << 8 | frame[3]); });
    }

    // Where a line at `at` fell, by the program's own trace since `mark`: the row in hand (-1
    // before the first) and when its latest frame went out.
    std::pair<int, std::optional<Clock::time_point>> rowInHand(Clock::time_point at, std::size_t mark) const
    {
        int row = -1;
        std::optional<Clock::time_point> frame;
        for (std::size_t i = mark; i < timedLines.size() && timedAt[i] <= at; ++i) {
            if (timedLines[i].starts_with("Читаем параметр: ")) {
                row = rowWhere([&](const Parameter& p) { return timedLines[i].ends_with(": " + p.code); });
                frame.reset();
            }
            if (timedLines[i].starts_with("Запрос "))
                frame = timedAt[i];
        }
        return {row, frame};
    }

    // When the device took the latest frame asking for `row` before `at`, of the requests from `first` on.
    static std::optional<Clock::time_point> latestArrivalAsking(const std::vector<Bytes>& requests,
                                                                const std::vector<Clock::time_point>& arrived, int row,
                                                                Clock::time_point at, std::size_t first)
    {
        std::optional<Clock::time_point> latest;
        for (std::size_t i = first; i < requests.size() && i < arrived.size() && arrived[i] <= at; ++i)
            if (rowAsked(requests[i]) == row)
                latest = arrived[i];
        return latest;
    }

    ReadSeen readAll()
    {
        const std::size_t mark = timedLines.size();
        const std::size_t requestsBefore = device.requests().size();
        clickButton(ctl::readAllButton);
        ReadSeen seen;
        for (int row = 0; row < 25; ++row) {
            const Parameter& p = parameterOf(row);
            seen.codes.push_back(p.code);
            seen.registers.push_back(p.address);
            seen.good.push_back(gui::cellColour(ctl::table, row, column::code) == colourReadWritten);
            seen.values.push_back(p.readValue);
        }
        // Once the device has had every frame, what it copied is on the line.
        EXPECT_TRUE(device.waitForRequests(device.requests().size(), 10000));
        device.setFaultFor(nullptr);
        const std::vector<Bytes> requests = device.requests();
        const std::vector<Clock::time_point> arrived = device.requestTimes();
        using std::chrono::duration_cast, std::chrono::milliseconds;
        for (const SimulatedDevice::SentCopy& copy : device.copiesSent()) {
            if (copy.request < requestsBefore)
                continue;
            const int of = rowAsked(requests[copy.request]);
            if (of < 0)
                continue;
            const auto [fell, fellFrame] = rowInHand(copy.at, mark);
            seen.mayFail[of] = "a copy of its answer went out";
            seen.mayFail[fell] = "a copy fell on it";
            seen.copies += "\n  the answer to " + parameterOf(of).code + "'s frame, again " +
                           std::to_string(duration_cast<milliseconds>(copy.at - arrived[copy.request]).count()) +
                           " ms after that frame, ";
            if (fell < 0)
                seen.copies += "before the read";
            else if (fellFrame) {
                // Timed as the device saw it: the program's trace is written a few ms after its frame
                // goes out on a busy machine, which would move a copy the master heard as late as the
                // device's quickest answers out of the device's swing.
                const auto fellArrived = latestArrivalAsking(requests, arrived, fell, copy.at, requestsBefore);
                const auto afterFrameMs = duration_cast<milliseconds>(copy.at - fellArrived.value_or(*fellFrame)).count();
                seen.copies += std::to_string(afterFrameMs) + " ms after " + parameterOf(fell).code + "'s latest frame";
                if (afterFrameMs >= GetParam().paceMs - GetParam().swingMs - 2)
                    seen.copiedInSwing[fell] = parameterOf(of).address;
            }
            else
                seen.copies += "as " + parameterOf(fell).code + " began";
        }
        // A device whose latency leaps far past what it has shown can have that answer given up; one
        // that takes a request at a time is then still busy with it at the next row.
        const auto slowed = static_cast<std::size_t>(GetParam().promptAnswers);
        if (slowed > 0 && slowed >= requestsBefore && slowed < requests.size()) {
            const int row = rowAsked(requests[slowed]);
            seen.mayFail.emplace(row, "the device slowed down on it");
            if (!GetParam().eachFrame)
                seen.mayFail.emplace(row + 1, "the device slowed down on the row before");
        }
        for (std::size_t i = mark; i < timedLines.size(); ++i)
            seen.trace += "\n  " + timedLines[i];
        return seen;
    }

    // Every row shows its own register's value or failed, and only a row something went wrong on
    // failed.
    static void expectOwnValuesOrFailuresWhereSomethingWentWrong(const ReadSeen& seen, int read)
    {
        std::string rows;
        int wrong = 0;
        int failed = 0;
        int inSwing = 0;
        for (std::size_t row = 0; row < seen.codes.size(); ++row) {
            rows += "\n  " + seen.codes[row] + " (" + hex(seen.registers[row]) + "): ";
            if (!seen.good[row]) {
                const auto why = seen.mayFail.find(static_cast<int>(row));
                failed += why == seen.mayFail.end();
                rows += why != seen.mayFail.end() ? "failed: " + why->second : "FAILED with nothing gone wrong on it";
                continue;
            }
            const auto value = static_cast<unsigned>(seen.values[row]);
            if (value == seen.registers[row]) {
                rows += "its own value";
                continue;
            }
            if (const auto copied = seen.copiedInSwing.find(static_cast<int>(row));
                copied != seen.copiedInSwing.end() && copied->second == value) {
                ++inSwing;
                rows += "shows " + hex(value) + ", a copy that fell within the device's swing";
                continue;
            }
            ++wrong;
            rows += "SHOWS " + hex(value);
            for (std::size_t other = 0; other < seen.codes.size(); ++other)
                if (seen.registers[other] == value)
                    rows += ", " + seen.codes[other] + "'s value" + (other + 1 == row ? " (the row before's)" : "");
        }
        std::printf("read %d: %d of 25 rows show another's value (and %d a copy within the device's swing), %d failed "
                    "with nothing gone wrong on them\n",
                    read, wrong, inSwing, failed);
        EXPECT_TRUE(wrong == 0 && failed == 0)
            << "read " << read << ": " << wrong << " of 25 rows show another register's value, " << failed
            << " failed with nothing gone wrong on them; the rows:" << rows
            << "\nthe copies the device sent:" << seen.copies << "\nthe trace:" << seen.trace;
    }

    std::vector<std::string> timedLines;
    std::vector<Clock::time_point> timedAt;
};

TEST_P(ChangingPace, EveryRowShowsItsOwnValueOrFailsWhereSomethingWentWrong)
{
    for (int read = 1; read <= GetParam().reads; ++read) {
        device.drawSwingAtRandom(static_cast<unsigned>(read));
        if (read * 25 > GetParam().promptAnswers)
            copyTheRows();
        expectOwnValuesOrFailuresWhereSomethingWentWrong(readAll(), read);
    }
}

INSTANTIATE_TEST_SUITE_P(PaceChanges, ChangingPace, ::testing::ValuesIn(paceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
