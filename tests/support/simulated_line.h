#pragma once
// A serial line on a virtual clock, with a scripted Modbus device at address 1 on its far end: the
// request engine runs against it in the test's own thread, with no terminal, no thread and no
// sleep. Time moves only when the engine waits, sleeps or reads the clock (a few µs a read, so that
// no loop polling the clock spins for ever), or when the test lets the program be busy. Bytes take
// their time on the line at the baud rate both ways; the device takes a frame once it has arrived.
//
// The device answers reads of holding registers (function 3) with each register's own address as
// its value, so that a value shown on the wrong row shows, one-register writes (6) with their echo
// and multi writes (16) with their reply. It either answers each frame its latency after that frame,
// or takes one frame at a time (a frame waits in it until the one before is answered); its pace may
// change at any frame. Anomalies fall on the frame of a given number, counted from 0 over every
// frame the program sends. What it did (each frame, each answer and copy) is kept for the judge.

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "link/line_port.h"

struct LineAnomaly {
    enum class Kind {
        lost,   // the frame never reaches the device
        spike,  // its answer comes amountUs later than the device's latency says
        copy,   // its answer is sent again, amountUs after the first one ended
        noise,  // `length` random bytes, amountUs after the frame
        other,  // another address's whole frame, amountUs after the frame
        stop,   // the program does not run for lengthUs, from amountUs after the frame
        busy,   // the program is busy lengthUs after the row of that number (the test applies it)
    };
    Kind kind = Kind::lost;
    int frame = 0;  // the frame it falls on (for busy: the row)
    std::int64_t amountUs = 0;
    std::int64_t lengthUs = 0;
    int length = 0;
    // What happened: whether it fell within the run, and when (the virtual clock).
    bool fired = false;
    std::int64_t firedUs = 0;
};

const char* anomalyKindName(LineAnomaly::Kind kind);

// From frame `fromFrame` on, the device answers in `latencyUs` ± up to `jitterUs`: a drive that
// started working, a gateway that took on more devices, or one that got quicker again.
struct PaceChange {
    int fromFrame = 0;
    std::int64_t latencyUs = 0;
    std::int64_t jitterUs = 0;
};

struct LineSetup {
    std::uint32_t baud = 9600;
    bool parity = false;  // 11 bits a byte instead of 10
    bool ascii = false;
    bool oneAtATime = false;
    std::int64_t latencyUs = 10'000;
    std::int64_t jitterUs = 0;  // each answer takes latency ± up to this
    std::vector<PaceChange> paceChanges;  // in frame order
    std::vector<LineAnomaly> anomalies;
    // Registers the device never answers, as a drive with registers it does not serve.
    std::set<std::uint16_t> silentRegisters;
    std::uint64_t seed = 1;  // jitter, noise bytes, wake-up lateness
    // The program wakes on time, as on a quiet machine: only a stop keeps it from running.
    bool punctualMachine = false;
};

// What went over the line, for the judge.
struct SentFrame {
    int row = 0;
    std::int64_t endUs = 0;          // when its last byte reached the device
    std::vector<std::uint8_t> body;  // address, function, data: without CRC or ASCII framing
    bool lost = false;
};

struct DeviceReply {
    int frame = 0;  // the frame it answers
    bool copy = false;
    std::int64_t firstByteUs = 0;  // when its first byte reached the program's side
    std::int64_t lastByteUs = 0;   // ... and its last
    std::int64_t latencyUs = 0;    // from the end of its frame to its first byte
    std::int64_t paceUs = 0;       // the device's own answer time for it: no late answer's delay, no wait in turn
    std::vector<std::uint8_t> body;
};

// Thrown from the line when the run has gone on far longer than any script may: the engine would
// otherwise wait (or spin) for ever.
struct LineRunaway : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SimulatedLine final : public LinePort {
public:
    explicit SimulatedLine(LineSetup setup);

    std::int64_t nowUs() override;
    void sleepUs(std::int64_t us) override;
    bool isOpen() override { return true; }
    bool checkForLoss() override { return false; }
    bool lost() override { return false; }
    int bytesWaitingIn() override;
    int bytesWaitingOut() override;
    int read(std::uint8_t* into, std::size_t capacity) override;
    int write(const std::uint8_t* bytes, std::size_t length) override;
    bool waitForAnyInput(std::int64_t us) override;

    // The program does something else for `us` (between rows): nobody listens to the line.
    void programBusy(std::int64_t us);
    std::int64_t clockUs() const { return now; }
    // The spans the program was stopped, as they fell.
    std::vector<std::pair<std::int64_t, std::int64_t>> programStops() const;
    std::int64_t byteUs() const { return byteTimeUs; }

    // The row the program is working on: the frames it sends are marked with it.
    int row = 0;
    // What the machine added to the program's time in each row: its wake-ups came late, and every
    // look at the clock costs a little.
    std::int64_t lostToTheMachineUs(int r) const { return r < static_cast<int>(machineUs.size()) ? machineUs[static_cast<std::size_t>(r)] : 0; }
    // How late the machine woke the program to bytes that began arriving at `arrivalUs`, where it was
    // waiting for them then: it cannot tell they came any sooner than it saw them.
    std::int64_t wokenLateToUs(std::int64_t arrivalUs) const
    {
        const auto late = lateWakes.find(arrivalUs);
        return late == lateWakes.end() ? 0 : late->second;
    }

    const LineSetup& setup() const { return script; }
    std::vector<LineAnomaly>& anomalies() { return script.anomalies; }
    const std::vector<LineAnomaly>& anomalies() const { return script.anomalies; }
    const std::vector<SentFrame>& frames() const { return sent; }
    const std::vector<DeviceReply>& replies() const { return answered; }
    // Every (register, value) the device was given by a write frame.
    bool deviceGot(std::uint16_t reg, std::uint16_t value) const { return written.count({reg, value}) > 0; }

private:
    struct Transmission {
        std::int64_t startUs = 0;
        std::vector<std::uint8_t> bytes;
        std::size_t taken = 0;  // read by the program
    };

    // Moves the clock to `wakeUs`, or to the end of a stop of the program it crosses.
    void land(std::int64_t wakeUs);
    // ... where `lateUs` of it is the machine's, not the program's asking.
    void landLate(std::int64_t wakeUs, std::int64_t lateUs);
    std::int64_t wakeUpLatenessUs();
    std::int64_t arrivalUs(const Transmission& t, std::size_t index) const;
    std::int64_t nextArrivalUs() const;
    // Puts bytes on the device's side of the line from `desiredUs` on, or once the line is free.
    // Returns when they start.
    std::int64_t transmit(std::int64_t desiredUs, std::vector<std::uint8_t> bytes);
    std::vector<std::uint8_t> framed(const std::vector<std::uint8_t>& body) const;
    std::vector<std::uint8_t> bodyOf(const std::uint8_t* bytes, std::size_t length) const;
    std::vector<std::uint8_t> answerTo(const std::vector<std::uint8_t>& request);
    void deviceTakes(int index);
    // The device's own answer time for frame `index`: its pace then, and a draw of its swing.
    std::int64_t answerLatencyUs(int index);

    LineSetup script;
    // The machine's draws (wake-ups, the clock's own steps) come in the order the program calls;
    // the device's are drawn for each frame from the seed alone, so that a program that reads the
    // clock more or less often meets the same device.
    std::mt19937_64 machine;
    struct Draws {  // splitmix64: cheap to start afresh for every frame
        std::uint64_t state;
        std::uint64_t operator()();
    };
    Draws deviceDrawsFor(int index) const;
    std::int64_t byteTimeUs;
    std::int64_t now = 0;
    long calls = 0;
    std::int64_t outFreeUs = 0;
    std::int64_t deviceFreeUs = 0;
    std::vector<Transmission> line;  // the device's side, in the order they start, never overlapping
    std::size_t readFrom = 0;        // the first transmission not wholly read
    std::vector<SentFrame> sent;
    std::vector<DeviceReply> answered;
    std::set<std::pair<std::uint16_t, std::uint16_t>> written;
    std::vector<std::int64_t> machineUs;  // by row
    std::map<std::int64_t, std::int64_t> lateWakes;  // by the arrival that woke the program
};
