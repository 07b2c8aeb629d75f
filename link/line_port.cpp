/*
 * Forwards the engine's line and clock calls to the serial port and the system clock. Callers
 * reach the line through one shared pointer, so a replacement takes effect at the next linePort()
 * call.
 */
#include "link/line_port.h"

#include "link/serial_link.h"
#include "platform/clock/clock.h"

namespace {

class ProgramPort final : public LinePort {
public:
    std::int64_t nowUs() override { return sysclock::microseconds(); }
    void sleepUs(std::int64_t us) override { sysclock::sleepMicroseconds(us); }
    bool isOpen() override { return serial::isOpen(serialPort); }
    bool checkForLoss() override { return serial::checkForLoss(serialPort); }
    bool lost() override { return serial::portLost(serialPort); }
    int bytesWaitingIn() override { return serial::bytesWaitingIn(serialPort); }
    int bytesWaitingOut() override { return serial::bytesWaitingOut(serialPort); }
    int read(std::uint8_t* into, std::size_t capacity) override { return serial::read(serialPort, into, capacity); }
    int write(const std::uint8_t* bytes, std::size_t length) override { return serial::write(serialPort, bytes, length); }
    bool waitForAnyInput(std::int64_t us) override { return serial::waitForAnyInput(serialPort, us); }
};

ProgramPort programPort;
// Never null: it starts at the program's port and useLinePort turns nullptr back into it, so
// linePort() dereferences without a check.
LinePort* installed = &programPort;

}  // namespace

LinePort& linePort() { return *installed; }

// Only the pointer is kept, so a replacement must outlive its time installed.
void useLinePort(LinePort* port) { installed = port ? port : &programPort; }
