#pragma once
// The link alone against the simulated device on a pseudo-terminal: no window, no document. The
// program's port is opened as Connect opens it (115200 baud unless a test changes it), the link
// buffers carry guard bytes checked after every test, the Zr12 description gives the error rows,
// and a sink keeps what the link reports.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/simulated_device.h"

class LinkDeviceTest : public ::testing::Test {
protected:
    explicit LinkDeviceTest(DeviceOptions options = {.baud = 115200}) : device(options) {}
    void SetUp() override;
    void TearDown() override;

    // Opens the program's port on the device with the current line settings and sets the
    // request's mode ("RTU" or "ASCII"), as a successful Connect leaves them.
    void openDevicePort(const char* mode = "RTU");

    // Reads holding register 0x000A of device 1 once and, where its answer came later than the
    // device answers, opens the port again and reads it again (up to five openings): a busy machine
    // can hold the device up, and the program rightly takes its first answer for the device's pace
    // and puts prompt answers after it in doubt. For tests that compare the exchanges after it;
    // the request's own fields are left as the read set them. The device then answers 15 ms after
    // each frame: within the pace a prompt first answer sets, and no sooner than one held up under
    // 20 ms sets, should all five openings be held up.
    void answerOnceAtTheDevicesPace(const char* mode = "RTU");

    // The trace lines the link has reported, and those after the first `mark` of them.
    const std::vector<std::string>& traceLines() const { return trace; }
    std::vector<std::string> traceSince(std::size_t mark) const;

    SimulatedDevice device;
    std::vector<std::string> trace;
    std::vector<std::chrono::steady_clock::time_point> traceTimes;  // when each line was traced
    std::vector<std::string> unavailablePortTexts;  // what portUnavailable was told, in order
};
