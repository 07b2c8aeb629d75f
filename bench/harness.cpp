#include "bench/harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/clock/clock.h"
#include "platform/gui/gui.h"

namespace bench {

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

namespace {
// Wide enough for the longest name.
constexpr std::size_t nameColumns = 62;

// Columns a UTF-8 text takes on a terminal: one per character, as Latin and Cyrillic take. A name
// padded by its bytes would stand a column short for every Cyrillic letter.
std::size_t displayWidth(const std::string& text)
{
    std::size_t columns = 0;
    for (const char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a UTF-8 continuation byte
    return columns;
}
}  // namespace

void report(const std::string& name, double value, const std::string& unit, double target)
{
    figures().push_back({name, value, unit, target});
    std::string line = "  " + name + std::string(nameColumns - std::min(nameColumns, displayWidth(name)), ' ');
    char figure[96];
    std::snprintf(figure, sizeof figure, " %10.2f %-2s", value, unit.c_str());
    line += figure;
    if (target >= 0) {
        std::snprintf(figure, sizeof figure, "   target <= %7.2f %-2s   %s", target, unit.c_str(),
                      value <= target ? "met" : "MISSED");
        line += figure;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void notMeasured(const std::string& what)
{
    figures().push_back({what, 1, "", 0});
    std::printf("  %s: not measured, counted as a target missed\n", what.c_str());
    std::fflush(stdout);
}

int missedTargets()
{
    int missed = 0;
    for (const auto& figure : figures())
        missed += figure.target >= 0 && figure.value > figure.target;
    return missed;
}

void settleScreen(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        gui::pollEvent();
        sysclock::sleep(1);
    }
}

}  // namespace bench
