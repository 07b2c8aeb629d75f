#pragma once
// The judge of a simulated line: what the program showed each row, held against what the device
// really did (tests/support/simulated_line.h). It knows nothing of how the program pairs replies.
//
// - A read shows its register's own value or fails; a write is reported good only where the device
//   got it.
// - A wrong value is excused only where no master could have told the reply from the row's own:
//   a copy of an answer, or an answer later than each of the device's recent answers (no master
//   could still expect it: none waits after a read longer than those show, as the time below
//   allows), came after one of the row's frames no sooner than the device's quickest recent
//   answers took (as the program could see it: woken late to it by the machine, no sooner than it
//   woke), whole and while the program listened, before that frame's own answer.
// - A row may fail where the device let it down: it answered none of the row's frames within the
//   time-out, or, where its recent answers all came later than the time-out (a late device), within
//   the whole wait the program gives such devices, (2n + 1) time-outs.
// - Every other failed row, and every excused one, is the cost of an anomaly or a change of the
//   device's pace that touched it; each pays for one row at most.
// - Time: the rows take what the device's own answer times, the attempts and the program's own work
//   explain, with each read waiting at most the device's slowest recent answer, plus for each
//   anomaly its own length, the attempts and a few of the device's slowest answers.
// - The device's recent answers are its last 8, as a master sees them: an answer the script made
//   late counts as slow as it came, but not where it is the slowest and the next slowest is the
//   device's own (one odd answer sets no pace; two show the device may answer that late, and a
//   master may wait for them).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/link/line_scripts.h"
#include "tests/support/simulated_line.h"

struct RowOutcome {
    std::uint16_t status = 0;
    std::vector<std::uint16_t> values;
    std::int64_t startUs = 0;  // the virtual clock when the program began the row, and ended it
    std::int64_t endUs = 0;
    std::size_t traceFrom = 0;
    std::size_t traceTo = 0;
};

struct Verdict {
    std::vector<std::string> faults;
    std::vector<std::string> reasons;  // short, for the tally
    std::vector<int> rowsShown;        // rows whose trace tells what went wrong
    int excused = 0;                   // rows with a wrong value no master could have told
    std::int64_t budgetUs = 0;         // the time the device's record explains
};

Verdict judge(const Script& s, const SimulatedLine& line, const std::vector<RowOutcome>& outcomes);

// "read 1024: status 0, shows 1020"
std::string rowText(const Row& row, const RowOutcome& outcome);
