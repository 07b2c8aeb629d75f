// A device whose answer at Connect comes late (busy as it wakes, or held up on a busy machine) and
// that answers promptly from then on. The program learns the device's pace from that first answer,
// and must follow the prompt one within a few answers: the first read of a group after it shows
// every row its own value, at the cost of a few re-asks at its start.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/parameter_table.h"
#include "app/program_state.h"
#include "app/window_ids.h"
#include "description/description_store.h"
#include "link/modbus_engine.h"
#include "link/owed_answers.h"
#include "link/request_limits.h"
#include "tests/support/device_app_harness.h"
#include "tests/support/trace_text.h"

namespace {

// What following the device's pace may cost: a few re-asks, each with a wait for the line's quiet
// before it and one that confirms its answer, each as long as twice the slowest answer the device
// gave (an answer that late may still come, and a busy machine may hold it up as long again).
constexpr int mostReAsks = 3;
constexpr int mostWaits = 2 * mostReAsks;

// The program's own work between an answer and its next frame, which a busy machine (sanitizers,
// other tests) stretches: allowed this much a gap.
constexpr std::chrono::milliseconds ownTurn{50};

// How long the line stood idle between the device's answers (or frames it left unanswered) and the
// frames after them, by the device's record, beyond the program's own turn: what its waits cost.
std::chrono::milliseconds idleBeyondOwnTurn(const SimulatedDevice& device)
{
    const auto sent = device.requestTimes();
    const auto answered = device.answerTimesByRequest();
    std::chrono::steady_clock::duration idle{};
    for (std::size_t i = 1; i < sent.size() && i <= answered.size(); ++i)
        idle += std::max(sent[i] - answered[i - 1].value_or(sent[i - 1]) - ownTurn,
                         std::chrono::steady_clock::duration{});
    return std::chrono::duration_cast<std::chrono::milliseconds>(idle);
}

class SlowFirstAnswer : public DeviceAppTest, public ::testing::WithParamInterface<int> {
protected:
    static const Parameter& parameterOf(int row) { return *findParameterByKey(RowToKey.read(row)); }
};

TEST_P(SlowFirstAnswer, TheFirstReadOfAGroupCostsAFewReAsksAndNoRow)
{
    const int heldMs = GetParam();
    device.setHoldingRegister(0x5504, 18000);
    device.queueFault(Fault::delayed(heldMs));  // the answer at Connect only; the harness's time-out lets it in
    std::size_t mark = traceLines().size();
    connectTo(0);
    ASSERT_NE(connectedPort, 0);
    // Taken, and late: the program times it from when it saw its frame gone, which a busy machine
    // may see some way into the hold.
    const int connectAnswerMs = firstReplyMs(traceSince(mark)).value_or(0);
    ASSERT_GE(connectAnswerMs, heldMs / 2);
    // A busy machine that broke the program's listening while it waited for that answer left the
    // device's pace unknown: the first reply of the read is then awaited for its whole wait.
    const bool paceFromConnect = lineAnswers.paceKnown();
    const std::chrono::milliseconds unknownPaceCosts{paceFromConnect ? 0 : (2 * repeatCount + 1) * waitTimer};

    selectTreeItem(4);  // P0.0
    const int rows = gui::tableRowCount(ctl::table);
    ASSERT_EQ(rows, 25);
    for (int row = 0; row < rows; ++row)
        device.setHoldingRegister(parameterOf(row).address, static_cast<std::uint16_t>(row + 1));
    forgetRequests();
    mark = traceLines().size();
    const auto start = std::chrono::steady_clock::now();
    clickButton(ctl::readAllButton);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

    int wrong = 0, failed = 0;
    for (int row = 0; row < rows; ++row) {
        const bool read = gui::cellColour(ctl::table, row, column::code) == colourReadWritten;
        failed += !read;
        wrong += read && parameterOf(row).readValue != row + 1;
    }
    // The extra exchanges, the row each fell on, and the waits long enough to be traced.
    int reAsks = 0, waits = 0, waitedMs = 0, row = -1;
    std::string where;
    for (const std::string& line : traceSince(mark)) {
        row += line.starts_with("Читаем параметр: ");
        if (line == askedAgainText) {
            ++reAsks;
            where += " re-ask in row " + std::to_string(row);
        } else if (line.starts_with(quietWaitText)) {
            ++waits;
            waitedMs += std::stoi(line.substr(quietWaitText.size()));
            where += " wait in row " + std::to_string(row);
        }
    }
    ASSERT_TRUE(device.waitForRequests(device.requests().size(), 5000));
    const std::chrono::milliseconds idle = idleBeyondOwnTurn(device);
    std::cout << "answer at Connect " << connectAnswerMs << " ms" << (paceFromConnect ? "" : ", untimed")
              << "; read of " << rows << " rows took " << took.count() << " ms, the line idle " << idle.count()
              << " ms beyond its own turn: " << reAsks << " re-asks, " << waits << " traced waits (" << waitedMs
              << " ms):" << where << "; " << failed << " rows failed, " << wrong << " show another value\n";
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_LE(reAsks, mostReAsks);
    EXPECT_LE(idle, std::chrono::milliseconds(mostWaits * 2 * connectAnswerMs) + unknownPaceCosts);
    EXPECT_EQ(static_cast<int>(framesAsked().size()), rows);
    if (HasFailure()) {
        // The read's exchanges as the program traced them, and when the device heard and answered.
        for (const std::string& line : traceSince(mark))
            std::cout << "  " << line << '\n';
        const auto sent = device.requestTimes();
        const auto answered = device.answerTimesByRequest();
        const auto at = [&](auto t) { return std::chrono::duration_cast<std::chrono::milliseconds>(t - sent[0]).count(); };
        for (std::size_t i = 0; i < sent.size(); ++i) {
            std::cout << "  device: request " << i << " at " << at(sent[i]) << " ms, answered "
                      << (i < answered.size() && answered[i] ? std::to_string(at(*answered[i])) + " ms" : "never") << '\n';
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HeldAtConnect, SlowFirstAnswer, ::testing::Values(150, 250),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
