/*
 * Runs the program against a test device that records the requests it gets. SetUp offers the
 * device's port to the program and gives the link guarded buffers, which TearDown checks;
 * connectTo then opens the link through the settings window. Trace and log are read back as lines,
 * and framesAsked combines the recorded requests with the trace to drop the repeats marked there.
 */
#include "tests/support/device_app_harness.h"

#include <algorithm>

#include <QComboBox>


#include "app/comm_window.h"
#include "app/program_state.h"
#include "app/settings_file.h"
#include "app/window_ids.h"
#include "link/modbus_engine.h"
#include "link/port_scan.h"
#include "platform/serial/lock_files.h"
#include "tests/link/link_test_buffers.h"
#include "tests/support/trace_text.h"

namespace {

// A frame as a "Запрос N: " line shows it: RTU bytes in hex, ASCII text without its line end.
std::string tracedFrame(const Bytes& frame, bool ascii)
{
    if (!ascii)
        return traced(frame);
    std::string text;
    for (std::uint8_t c : frame)
        if (c != '\r' && c != '\n')
            text.push_back(static_cast<char>(c));
    return text;
}

// Every piece between separators, the last one too, even when it is empty.
std::vector<std::string> splitLines(const std::string& text, const std::string& separator)
{
    // Text that ends in a separator yields an empty last piece: "a\nb\n" gives "a", "b" and "".
    // The result always holds at least one piece, which logLines relies on.
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

}  // namespace

void DeviceAppTest::SetUp()
{
    // The device starts first because its path is needed for the port candidates, which are set
    // before the program starts.
    ASSERT_TRUE(device.start());
    setExtraPortCandidates({device.path()}, true);
    AppTest::SetUp();
    // The link buffers are replaced by ones from allocateGuarded, so that TearDown can tell
    // whether anything wrote outside them.
    releaseLinkBuffers();
    allocateLinkBuffers(allocateGuarded);
    // These settings come after AppTest::SetUp, whose settings file carries logOut 0 and waitTimer
    // 100.
    logOut = 1;
    // The device answers at once, and however busy the machine, no attempt may time out unless a
    // test makes the device silent; such a test sets a short time-out for itself.
    waitTimer = 5000;
    repeatCount = 3;
}

void DeviceAppTest::TearDown()
{
    // The guards are part of the buffers, so they are checked before releaseLinkBuffers lets them
    // go.
    EXPECT_TRUE(guardsIntact(outgoingBuffer));
    EXPECT_TRUE(guardsIntact(incomingBuffer));
    AppTest::TearDown();
    releaseLinkBuffers();
    setExtraPortCandidates({}, false);
    serial::setLockFolders({});
    device.stop();
}

void DeviceAppTest::connectTo(int modelPosition, int modePosition)
{
    triggerMenu(cmd::commSettings);
    const int port = entryOf(commctl::portList, device.path());
    ASSERT_GE(port, 0) << "the device's port is not listed";
    gui::setState(commctl::portList, port);
    gui::setState(commctl::baudList, 7);
    gui::setState(commctl::modelList, modelPosition);
    gui::setState(commctl::modeList, modePosition);
    clickButton(commctl::connectButton);
}

// Connects again while the first reply came late, up to five openings. It stops at once when no
// connection was made, and a fifth opening stays connected even if its reply was late. The mark is
// taken anew each time, so only the current opening's trace is judged.
void DeviceAppTest::connectAtTheDevicesPace(int modelPosition, int modePosition)
{
    for (int opening = 1;; ++opening) {
        const std::size_t mark = traceLines().size();
        connectTo(modelPosition, modePosition);
        if (connectedPort == 0 || !firstReplyCameLate(traceSince(mark)) || opening == 5)
            return;
        triggerMenu(cmd::disconnect);
    }
}

void DeviceAppTest::pickEntry(int comboId, int position)
{
    auto* combo = qobject_cast<QComboBox*>(gui::widgetOf(comboId));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(position);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is raised by hand.
    emit combo->activated(position);
    pump();
}

int DeviceAppTest::entryOf(int comboId, const std::string& text)
{
    for (int i = 0; i < gui::itemCount(comboId); ++i)
        if (gui::itemText(comboId, i) == text)
            return i;
    return -1;
}

std::vector<std::string> DeviceAppTest::traceLines() const
{
    const std::string text = gui::text(ctl::traceText);
    // splitLines would turn an empty trace into one empty line, and marks taken from the line
    // count would then be off by one.
    return text.empty() ? std::vector<std::string>{} : splitLines(text, "\n");
}

std::vector<std::string> DeviceAppTest::traceSince(std::size_t mark) const
{
    return linesSince(traceLines(), mark);
}

std::vector<std::string> DeviceAppTest::logLines() const
{
    std::vector<std::string> lines;
    std::vector<std::string> raw = splitLines(readFileBytes("Paramora.log"), "\r\n");
    raw.pop_back();  // after the last line end
    for (const std::string& line : raw)
        lines.push_back(line.size() >= 20 ? line.substr(20) : line);  // "dd/mm/yy hh:mm:ss = "
    return lines;
}

// Both starting points move together, because framesAsked matches the device's requests with trace
// lines from the same span.
void DeviceAppTest::forgetRequests()
{
    device.clearRequests();
    requestsMark = traceLines().size();
}

std::vector<Bytes> DeviceAppTest::framesAsked() const
{
    return framesLessMarkedRepeats(device.requests(), traceSince(requestsMark), device.options().ascii);
}

std::vector<Bytes> framesLessMarkedRepeats(const std::vector<Bytes>& requests, const std::vector<std::string>& trace,
                                           bool ascii)
{
    // The frame of each request line that follows a mark, as the trace writes it.
    std::vector<std::string> marked;
    bool markSeen = false;
    for (const std::string& line : trace) {
        if (line == askedAgainText) {
            markSeen = true;
        } else if (markSeen && line.starts_with("Запрос ")) {
            // The frame is what follows the first ": ", so the attempt number does not matter when
            // it is compared with a request.
            marked.push_back(line.substr(line.find(": ") + 2));
            markSeen = false;
        }
    }
    std::vector<Bytes> frames;
    for (const Bytes& request : requests) {
        const auto mark = std::find(marked.begin(), marked.end(), tracedFrame(request, ascii));
        // A request is dropped only if an equal one is already kept and a mark is left for it, and
        // each mark serves once. With requests A, A, A and one marked A, the first stays, the
        // second uses up the mark and goes, and the third stays as a request of its own.
        if (mark != marked.end() && std::find(frames.begin(), frames.end(), request) != frames.end()) {
            marked.erase(mark);
            continue;
        }
        frames.push_back(request);
    }
    return frames;
}

// In an RTU frame the device address comes first and the function code second. Frames too short to
// hold one are not counted. ASCII frames carry hex characters there, so the count is meant for RTU
// requests.
int requestsWithFunction(const std::vector<Bytes>& requests, int function)
{
    int count = 0;
    for (const Bytes& request : requests)
        if (request.size() > 1 && request[1] == function)
            ++count;
    return count;
}
