#pragma once
// The whole program (AppTest) with a simulated device on a pseudo-terminal as its only serial
// port. The link buffers carry guard bytes, checked after every test; trace and log lines are
// read back without their time stamps.

#include <string>
#include <vector>

#include "tests/support/app_harness.h"
#include "tests/support/simulated_device.h"

class DeviceAppTest : public AppTest {
protected:
    explicit DeviceAppTest(DeviceOptions options = {.baud = 115200}) : device(options) {}
    void SetUp() override;
    void TearDown() override;

    // "Настройки связи", the device's port at 115200 baud, the model at this position of the
    // model list and the mode at this one (0 RTU, 1 ASCII), then a click on "Подключить".
    void connectTo(int modelPosition, int modePosition = 0);
    // connectTo, once more on a new opening where the device's answer at Connect came later than
    // the device answers (up to five times). The device runs in the test's own process: a busy
    // machine can hold that answer up, and the program rightly takes it for the device's pace and
    // puts its prompt answers after it in doubt. For tests that compare the exchanges after it.
    void connectAtTheDevicesPace(int modelPosition, int modePosition = 0);
    // Picks a list entry as the user does (the list raises its event).
    void pickEntry(int comboId, int position);
    int entryOf(int comboId, const std::string& text);

    // The Monitor Window's trace, line by line, and the lines after the first `mark` of them
    // (mark = traceLines().size() before an action gives that action's lines).
    std::vector<std::string> traceLines() const;
    std::vector<std::string> traceSince(std::size_t mark) const;
    // Paramora.log's lines without their time stamps (logging is on in these tests).
    std::vector<std::string> logLines() const;

    // Forgets the device's requests and notes where the trace stands, so that framesAsked() reads
    // the two over the same exchanges.
    void forgetRequests();
    // The frames the device got since forgetRequests(), with the repeats the trace marks taken out
    // (framesLessMarkedRepeats).
    std::vector<Bytes> framesAsked() const;

    SimulatedDevice device;

private:
    std::size_t requestsMark = 0;
};

// Request frames the device received, by function code.
int requestsWithFunction(const std::vector<Bytes>& requests, int function);
// Every frame of `requests` (as the device got them, ASCII text in ASCII mode), less one copy of a
// frame for each time `trace` shows that request asked again after a reply in doubt (askedAgainText,
// then its "Запрос N: " line with the same frame) and an earlier copy came. A frame sent twice with
// no such mark stays twice: a count of the result catches a program that repeats itself unasked.
std::vector<Bytes> framesLessMarkedRepeats(const std::vector<Bytes>& requests, const std::vector<std::string>& trace,
                                           bool ascii);
