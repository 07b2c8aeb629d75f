#include "link/quiet_wait_trace.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "link/line_port.h"
#include "link/request_limits.h"
#include "link/trace.h"

QuietWaitShown::QuietWaitShown(Shown when) : startUs(linePort().nowUs()), whereLong(when == Shown::WhereLong)
{
    if (depth++ == 0)
        plannedEndUs = std::numeric_limits<std::int64_t>::max();
}

std::int64_t QuietWaitShown::runsUntil(std::int64_t deadlineUs) const
{
    plannedEndUs = deadlineUs;
    return deadlineUs;
}

QuietWaitShown::~QuietWaitShown()
{
    if (--depth > 0)
        return;
    // Left by an exception (a simulated line that ran away): the line is not to be asked again.
    if (std::uncaught_exceptions() > 0)
        return;
    const std::int64_t endUs = linePort().nowUs();
    const std::int64_t waitedUs = endUs - startUs;
    // A wait that ended before its planned end (an answer came) was what the program meant it to be.
    const std::int64_t plannedUs = std::max<std::int64_t>(std::min(endUs, plannedEndUs) - startUs, 0);
    const std::int64_t waitedMs = waitedUs / 1000;
    if (waitedMs <= 0 || (whereLong && 2 * waitedMs < waitTimer) || linePort().lost())
        return;
    std::string line = std::string(quietWaitText) + std::to_string(waitedMs) + " мс";
    if (waitedUs - plannedUs >= 1000)
        line += " (" + std::string(quietWaitPlanText) + std::to_string(plannedUs / 1000) + " мс)";
    traceLine(line);
}
