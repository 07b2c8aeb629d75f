// The program as the user runs it, with a simulated Zr12 on a pseudo-terminal as its only serial
// port, for real-X checks of what the user does during a long exchange. The device answers at
// 9600 baud (the Comm Window's first choice), one request at a time, each answer late by
// PARAMORA_DEVICE_DELAY_MS (default 10 ms), or by the number of milliseconds the file
// PARAMORA_DEVICE_DELAY_FILE names holds whenever it is there (a check slows the device while it
// gives input during a read, and lets it hurry once the input is given). Where
// PARAMORA_DEVICE_ANSWERS is set, the device answers that many requests and then falls silent, as
// one powered off or with its cable pulled.
//
// For checks of which answer a row takes (each R:K... setting may list several, comma-separated):
//   PARAMORA_DEVICE_OWN_VALUES=1      every register holds its own address (the identification
//                                     excepted), so that a row showing another's value shows it
//   PARAMORA_DEVICE_LATE_AT=R:K:MS    the Kth request (from 1) for register R (decimal or 0x-hex)
//                                     is answered MS later than the others
//   PARAMORA_DEVICE_COPY_AT=R:K:GAP   the answer to the Kth request for register R goes out
//                                     twice, GAP ms apart
//   PARAMORA_DEVICE_LOST_AT=R:K       the Kth request for register R is lost: no answer
//   PARAMORA_DEVICE_STOP_AT=R:K:MS    the whole process, program and device, stops (SIGSTOP) MS ms
//                                     after the Kth request for register R came, at a moment no
//                                     check could hit from outside; the check continues it
//   PARAMORA_DEVICE_SILENT_REGISTERS=R,R,...
//                                     requests for these registers go unanswered
// And for a check that stops the program while its device goes on, the two apart:
//   PARAMORA_DEVICE_ONLY=FILE         only the device runs, its terminal's path written to FILE,
//                                     until the process is ended
//   PARAMORA_DEVICE_PORT=PATH         only the program runs, with the device at PATH as its port

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "app/program_shell.h"
#include "link/port_scan.h"
#include "tests/support/simulated_device.h"

namespace {

// A register's number, decimal or 0x-hex, and where its text ends.
long registerOf(const char* text, char** end = nullptr) { return std::strtol(text, end, 0); }

bool asksFor(const Bytes& rtuRequest, long registerNumber)
{
    return rtuRequest.size() >= 4 && (rtuRequest[2] << 8 | rtuRequest[3]) == registerNumber;
}

// A setting "R:K:MS,R:K:MS,..." (":MS" left out where it needs no time): each marks the Kth
// request (from 1) for register R.
struct RequestMark {
    long registerNumber = -1;
    long which = 0;
    int ms = 0;
    long asked = 0;
    // Whether `request` is the one marked; every request is asked in turn, so that each is counted.
    bool meets(const Bytes& request) { return asksFor(request, registerNumber) && ++asked == which; }
};

std::vector<RequestMark> requestMarks(const char* setting)
{
    std::vector<RequestMark> marks;
    for (char* rest = const_cast<char*>(setting); rest && *rest; ++rest) {
        RequestMark mark;
        mark.registerNumber = registerOf(rest, &rest);
        if (*rest != ':')
            break;
        mark.which = std::strtol(rest + 1, &rest, 10);
        if (*rest == ':')
            mark.ms = static_cast<int>(std::strtol(rest + 1, &rest, 10));
        marks.push_back(mark);
        if (*rest != ',')
            break;
    }
    return marks;
}

struct MarkedFault {
    RequestMark mark;
    Fault fault;
};

}  // namespace

int main()
{
    if (const char* port = std::getenv("PARAMORA_DEVICE_PORT")) {
        setExtraPortCandidates({port}, true);
        return programMain();
    }
    SimulatedDevice device({.baud = 9600});
    if (!device.start())
        return 1;
    if (std::getenv("PARAMORA_DEVICE_OWN_VALUES"))
        for (int address = 0; address <= 0xFFFF; ++address) {
            device.setHoldingRegister(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(address));
            device.setInputRegister(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(address));
        }
    device.setHoldingRegister(0x5504, 18000);  // Zr12's identification
    const char* delay = std::getenv("PARAMORA_DEVICE_DELAY_MS");
    device.setAnswerDelay(delay ? std::atoi(delay) : 10);
    std::vector<MarkedFault> marked;
    auto markFaults = [&marked](const char* setting, Fault (*make)(int ms)) {
        for (const RequestMark& mark : requestMarks(std::getenv(setting)))
            marked.push_back({mark, make(mark.ms)});
    };
    markFaults("PARAMORA_DEVICE_LATE_AT", Fault::delayed);
    markFaults("PARAMORA_DEVICE_COPY_AT", Fault::doubled);
    markFaults("PARAMORA_DEVICE_LOST_AT", [](int) { return Fault::noReply(); });
    std::vector<RequestMark> stops = requestMarks(std::getenv("PARAMORA_DEVICE_STOP_AT"));
    device.setFaultFor([marked, stops](const Bytes& request) mutable {
        for (RequestMark& stop : stops)
            if (stop.meets(request))
                std::thread([ms = stop.ms] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    kill(getpid(), SIGSTOP);
                }).detach();
        std::optional<Fault> fault;
        for (MarkedFault& at : marked)
            if (at.mark.meets(request) && !fault)
                fault = at.fault;
        return fault;
    });
    if (const char* answers = std::getenv("PARAMORA_DEVICE_ANSWERS")) {
        device.queueFault(Fault{}, std::atoi(answers));
        device.queueFault(Fault::noReply(), std::numeric_limits<int>::max());
    }
    if (const char* silent = std::getenv("PARAMORA_DEVICE_SILENT_REGISTERS")) {
        std::vector<long> registers;
        for (char* rest = const_cast<char*>(silent); *rest; rest += *rest == ',')
            registers.push_back(registerOf(rest, &rest));
        device.leaveUnanswered([registers](const Bytes& request) {
            return std::any_of(registers.begin(), registers.end(), [&](long r) { return asksFor(request, r); });
        });
    }
    if (const char* file = std::getenv("PARAMORA_DEVICE_DELAY_FILE"))
        std::thread([&device, path = std::string(file)] {
            for (int set = -1;; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
                std::ifstream given(path);
                int ms = -1;
                if (given >> ms && ms >= 0 && ms != set)
                    device.setAnswerDelay(set = ms);
            }
        }).detach();
    if (const char* file = std::getenv("PARAMORA_DEVICE_ONLY")) {
        const std::string written = std::string(file) + ".new";
        if (!(std::ofstream(written) << device.path() << '\n') || std::rename(written.c_str(), file) != 0)
            return 1;
        for (;;)
            pause();
    }
    setExtraPortCandidates({device.path()}, true);
    return programMain();
}
