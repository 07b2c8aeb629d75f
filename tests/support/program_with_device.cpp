// The program as the user runs it, with a simulated Zr12 on a pseudo-terminal as its only serial
// port, for real-X checks of what the user does during a long exchange. The device answers at
// 9600 baud (the Comm Window's first choice), each answer late by PARAMORA_DEVICE_DELAY_MS
// (default 10 ms), or by the number of milliseconds the file PARAMORA_DEVICE_DELAY_FILE names
// holds whenever it is there (a check slows the device while it gives input during a read, and
// lets it hurry once the input is given). Where PARAMORA_DEVICE_ANSWERS is set, the device answers
// that many requests and then falls silent, as one powered off or with its cable pulled.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include "app/program_shell.h"
#include "link/port_scan.h"
#include "tests/support/simulated_device.h"

int main()
{
    SimulatedDevice device({.baud = 9600});
    if (!device.start())
        return 1;
    device.setHoldingRegister(0x5504, 18000);  // Zr12's identification
    const char* delay = std::getenv("PARAMORA_DEVICE_DELAY_MS");
    device.setAnswerDelay(delay ? std::atoi(delay) : 10);
    if (const char* answers = std::getenv("PARAMORA_DEVICE_ANSWERS")) {
        device.queueFault(Fault{}, std::atoi(answers));
        device.queueFault(Fault::noReply(), std::numeric_limits<int>::max());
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
    setExtraPortCandidates({device.path()}, true);
    return programMain();
}
