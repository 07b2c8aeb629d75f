/*
 * Sets up and takes down the link around a simulated device, sharing the program's global port,
 * buffers, request and settings. SetUp starts the device, installs the sink, allocates the
 * buffers, loads the description, and opens the port last, once the line settings are in place.
 * TearDown undoes this.
 */
#include "tests/link/link_device_test.h"

#include "description/description_store.h"
#include "devices/zr12/loaders.h"
#include "link/line_settings.h"
#include "link/link_sink.h"
#include "link/modbus_engine.h"
#include "link/modbus_request.h"
#include "link/request_limits.h"
#include "link/serial_link.h"
#include "tests/link/link_test_buffers.h"
#include "tests/support/trace_text.h"

void LinkDeviceTest::SetUp()
{
    ASSERT_TRUE(device.start());
    installLinkSink({
        .traceLine =
            [this](std::string_view line) {
                trace.emplace_back(line);
                traceTimes.push_back(std::chrono::steady_clock::now());
            },
        .portUnavailable = [this](std::string_view text) { unavailablePortTexts.emplace_back(text); },
        .bufferNotAllocated = {},
    });
    releaseLinkBuffers();
    allocateLinkBuffers(allocateGuarded);
    clearDeviceDescription();
    loadDescriptionZr12();
    // The device answers at once, and however busy the machine, no attempt may time out unless a
    // test makes the device silent; such a test sets a short time-out for itself.
    waitTimer = 5000;
    repeatCount = 3;
    portBaud = 115200;
    portParity = 0;
    portDataBits = 8;
    portStopBits = 1.0f;
    openDevicePort();
}

void LinkDeviceTest::TearDown()
{
    // The guards lie inside the blocks, so they must be read before the buffers are released.
    EXPECT_TRUE(guardsIntact(outgoingBuffer));
    EXPECT_TRUE(guardsIntact(incomingBuffer));
    closeSerialPort();
    releaseLinkBuffers();
    // The sink's callbacks write to this fixture's vectors, so they must be gone before it is
    // destroyed.
    installLinkSink({});
    clearDeviceDescription();
    device.stop();
}

void LinkDeviceTest::openDevicePort(const char* mode)
{
    closeSerialPort();
    // A failed ASSERT returns from this function alone: the mode then keeps its old value and the
    // caller runs on.
    ASSERT_TRUE(serial::open(serialPort, device.path(), currentLineSettings()));
    modbusRequest.mode = mode;
}

void LinkDeviceTest::answerOnceAtTheDevicesPace(const char* mode)
{
    for (int opening = 1;; ++opening) {
        // Marks the trace length so that the lateness check sees the lines of this read and none
        // from earlier openings.
        const std::size_t mark = trace.size();
        modbusRequest.deviceAddress = 1;
        modbusRequest.registerTable = 4;
        modbusRequest.startRegister = 0x000A;
        modbusRequest.count = 1;
        modbusRead();
        // The fifth opening is kept even if its reply was late, and the loop ends with the port
        // still open.
        if (!firstReplyCameLate(traceSince(mark)) || opening == 5)
            break;
        openDevicePort(mode);
    }
    ASSERT_TRUE(device.waitForRequests(device.requests().size(), 5000));
    device.clearRequests();
    device.setAnswerDelay(15);
}

std::vector<std::string> LinkDeviceTest::traceSince(std::size_t mark) const { return linesSince(trace, mark); }
