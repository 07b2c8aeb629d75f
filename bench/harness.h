#pragma once
// A small timing harness: repeated runs, the median, and one line per figure with its target.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The middle value (the upper of the two middle ones of an even count); 0 of none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median wall time in milliseconds of `runs` calls of `work` (after one warm-up call).
inline double medianMs(int runs, const std::function<void()>& work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return median(std::move(times));
}

struct Figure {
    std::string name;
    double value;
    std::string unit;
    double target;  // < 0: no target, the figure is for information
    bool lowerIsBetter = true;
};

inline std::vector<Figure>& figures()
{
    static std::vector<Figure> all;
    return all;
}

// Prints the figure on one line, its target beside it where it has one, and keeps it for the
// count of targets missed.
void report(const std::string& name, double value, const std::string& unit, double target = -1);

// A figure the run could not take: said on its line and counted as a target missed.
void notMeasured(const std::string& what);

inline void section(const char* title)
{
    std::printf("\n%s\n", title);
    std::fflush(stdout);
}

// Figures reported so far that missed their target.
int missedTargets();

// Resident memory of this process in MB.
double residentMegabytes();

// Lets the windows handle what is pending (layout, painting, the window manager) for `ms`, as the
// screen would have settled before the user starts the next command.
void settleScreen(int ms);

}  // namespace bench
