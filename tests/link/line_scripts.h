#pragma once
// Scripts for the line simulation: a device, its line and its pace, the rows read and written as
// Read all and Write all do, and what goes wrong on the line. Two generations: the first, kept as it
// was so that the seeds it once failed on replay the same script, and the second, which goes past
// what the pairing rule assumes (pace changes at any frame, swings to twice the latency, spikes
// past every wait, copies at any gap, several anomalies at once, the program stopped or busy).

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/simulated_line.h"

struct Row {
    bool write = false;
    std::uint16_t reg = 0;
    int count = 1;
    std::vector<std::uint16_t> values;  // a write's
};

struct Script {
    int generation = 2;
    std::uint64_t seed = 0;
    LineSetup line;
    int waitTimerMs = 100;
    int attempts = 3;
    std::vector<Row> rows;
    std::vector<std::int64_t> busyUs;  // after each row: the program's own work and its pause
};

Script makeFirstGenerationScript(std::uint64_t seed);
Script makeScript(std::uint64_t seed);

// "<generation>:<seed>", as a failing script is named for its replay.
std::string scriptName(const Script& s);
