#pragma once
// What the request engine needs of its line and of time. The program's is its serial port and the
// monotonic clock; a simulation of the line installs its own (a scripted device on a virtual
// clock), so that the engine's pairing of replies can be tried on thousands of lines without a
// terminal or a sleep.

#include <cstddef>
#include <cstdint>

class LinePort {
public:
    virtual ~LinePort() = default;

    virtual std::int64_t nowUs() = 0;
    virtual void sleepUs(std::int64_t us) = 0;

    virtual bool isOpen() = 0;
    // Looks whether the port has gone (unplugged) and says so; lost() then stays true.
    virtual bool checkForLoss() = 0;
    virtual bool lost() = 0;

    virtual int bytesWaitingIn() = 0;
    virtual int bytesWaitingOut() = 0;
    virtual int read(std::uint8_t* into, std::size_t capacity) = 0;
    virtual int write(const std::uint8_t* bytes, std::size_t length) = 0;
    // Blocks until a byte is waiting or `us` have passed; true when a byte is waiting.
    virtual bool waitForAnyInput(std::int64_t us) = 0;
};

// The line the engine works on: the program's port unless a simulation installed another.
LinePort& linePort();
// Puts `port` in the program's port's place; nullptr puts the program's back.
void useLinePort(LinePort* port);
