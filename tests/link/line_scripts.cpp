/*
 * Turns a seed into a random scenario for the simulated line: its settings, the device's pace,
 * rows of reads and writes, the busy time that goes with each row, and the anomalies to inject.
 * Two generators share the small draw helpers but differ in ranges and in how the pace may change.
 * Each takes its draws from one engine in sequence, so the order, number and conditions of the
 * draws are part of what a seed means: adding, dropping or moving one changes what is drawn after
 * it.
 */
#include "tests/link/line_scripts.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Both ends are included, and a high below low is lifted to low because the distribution requires
// an ordered range. How engine output maps to results is left to the standard library, so a seed
// repeats its script only with the same implementation.
std::int64_t uniform(std::mt19937_64& random, std::int64_t low, std::int64_t high)
{
    return std::uniform_int_distribution<std::int64_t>(low, std::max(low, high))(random);
}

// Spread evenly over the orders of magnitude between low and high.
std::int64_t logUniform(std::mt19937_64& random, std::int64_t low, std::int64_t high)
{
    // The logarithm needs a positive argument, hence the floor of 1. Between 100 and 10'000, half
    // the draws fall below 1'000.
    const double l = std::log(static_cast<double>(std::max<std::int64_t>(low, 1)));
    const double h = std::log(static_cast<double>(std::max(low + 1, high)));
    return static_cast<std::int64_t>(std::exp(std::uniform_real_distribution<double>(l, h)(random)));
}

// Draws 0 to 99, so 30 passes for 0 to 29. It spends a draw even when the percentage is 0 or 100.
bool chance(std::mt19937_64& random, int percent) { return uniform(random, 0, 99) < percent; }

// The draws both generations make alike: noise, another address's frame, the program stopped.
void drawNoiseOtherOrStop(std::mt19937_64& random, LineAnomaly& anomaly, std::int64_t latencyUs, std::int64_t waitUs)
{
    // Counted in byte times. It is drawn before the offset below, and only for noise.
    if (anomaly.kind == LineAnomaly::Kind::noise)
        anomaly.length = static_cast<int>(uniform(random, 1, 200));
    if (anomaly.kind == LineAnomaly::Kind::stop) {
        anomaly.amountUs = uniform(random, 0, 2 * std::max(latencyUs, waitUs));
        anomaly.lengthUs = logUniform(random, 20'000, 60'000'000);
    } else {
        anomaly.amountUs = uniform(random, 0, 2 * latencyUs + waitUs);
    }
}

}  // namespace

// The time-out, attempts and latency come first because the ranges of the later draws are computed
// from them.
Script makeFirstGenerationScript(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    Script s;
    s.generation = 1;
    s.seed = seed;
    s.line.seed = seed * 7919 + 1;
    s.line.ascii = chance(random, 30);
    s.line.baud = chance(random, 50) ? 9600 : 115200;
    s.line.parity = chance(random, 50);
    s.line.oneAtATime = chance(random, 50);
    s.waitTimerMs = static_cast<int>(uniform(random, 5, 50) * 10);
    s.attempts = static_cast<int>(uniform(random, 1, 3));
    const std::int64_t waitUs = s.waitTimerMs * 1000LL;
    // Late devices: up to what the wait after the attempts covers, as the terminal tests have them.
    const std::int64_t latestUs = (2 * s.attempts + 1) * waitUs * 85 / 100;
    // With a time-out of 100 ms and 2 attempts, a prompt device takes 1 to 80 ms and a late one
    // 100 to 425 ms.
    s.line.latencyUs = chance(random, 60) ? logUniform(random, 1000, waitUs * 8 / 10) : uniform(random, waitUs, latestUs);
    // Steady, swinging by a tenth or a fifth, or (a prompt device, as a slave on a busy computer)
    // anywhere from a tenth of its latency to nearly twice it, somewhat past the time-out.
    const int jitter = static_cast<int>(uniform(random, 0, 9));
    // With a 100 ms time-out this admits latencies up to about 65 ms. A draw of 8 or 9 on a slower
    // device falls through to a swing of a fifth.
    const bool wide = jitter >= 8 && s.line.latencyUs * 19 / 10 <= waitUs * 5 / 4;
    s.line.jitterUs = jitter < 4 ? 0 : wide ? s.line.latencyUs * 9 / 10 : s.line.latencyUs * (jitter < 6 ? 1 : 2) / 10;
    // The value clamped is the room left below latestUs, with the drawn swing as its ceiling: at
    // 400 ms of 425, a swing of 80 ms is cut to 25.
    s.line.jitterUs = std::clamp<std::int64_t>(latestUs - s.line.latencyUs, 0, s.line.jitterUs);

    const int rowCount = static_cast<int>(uniform(random, 20, 40));
    // Both 0 and 3 give reads only, so about half of these scripts hold no writes.
    const int mix = static_cast<int>(uniform(random, 0, 3));  // reads, writes, mixed
    const std::uint16_t firstRegister = static_cast<std::uint16_t>(uniform(random, 0, 0x3000));
    // Registers end below 0x30A0 and values start at 0x4000, so a written value can't be mistaken
    // for a register number, which is what a read is expected to show.
    const std::uint16_t firstValue = static_cast<std::uint16_t>(uniform(random, 0x4000, 0x8000));
    for (int r = 0; r < rowCount; ++r) {
        Row row;
        // Short-circuiting decides whether chance() draws at all: here only in a mixed script, and
        // for the count only in a write.
        row.write = mix == 1 || (mix == 2 && chance(random, 50));
        // Steps of 4 for registers and 3 for values leave room for a two-register write, so no two
        // rows share a register or a written value.
        row.reg = static_cast<std::uint16_t>(firstRegister + 4 * r);
        row.count = row.write && chance(random, 20) ? 2 : 1;
        for (int i = 0; row.write && i < row.count; ++i)
            row.values.push_back(static_cast<std::uint16_t>(firstValue + 3 * r + i));
        s.rows.push_back(row);
        // 12 ms at 9600 baud and 1 ms at 115200, before the random part.
        const std::int64_t pauseUs = 1000LL * (115200 / s.line.baud);
        s.busyUs.push_back(pauseUs + uniform(random, 0, 5000));
    }

    const std::int64_t latencyUs = s.line.latencyUs;
    const int anomalies = chance(random, 25) ? 0 : static_cast<int>(uniform(random, 1, 3));
    for (int a = 0; a < anomalies; ++a) {
        LineAnomaly anomaly;
        // The cast needs the kinds to be numbered 0 to 6; renumbering them would change what
        // existing seeds produce.
        anomaly.kind = static_cast<LineAnomaly::Kind>(uniform(random, 0, 6));
        anomaly.frame = static_cast<int>(uniform(random, 0, rowCount - 1));
        switch (anomaly.kind) {
        case LineAnomaly::Kind::lost:
            break;
        case LineAnomaly::Kind::spike:
            // A quarter of the spikes last from one time-out to the whole wait. The others are 0.2
            // to 4 times the latency, but at least 2 ms: a 5 ms device drawing 2 gets 2 ms, not 1.
            anomaly.amountUs = chance(random, 25) ? uniform(random, waitUs, (2 * s.attempts + 1) * waitUs)
                                                  : std::max<std::int64_t>(2000, latencyUs * uniform(random, 2, 40) / 10);
            break;
        case LineAnomaly::Kind::copy:
            anomaly.amountUs = chance(random, 15) ? 0 : logUniform(random, 100, 3 * (latencyUs + waitUs));
            break;
        case LineAnomaly::Kind::noise:
        case LineAnomaly::Kind::other:
        case LineAnomaly::Kind::stop:
            drawNoiseOtherOrStop(random, anomaly, latencyUs, waitUs);
            break;
        case LineAnomaly::Kind::busy:
            // Replaces the frame drawn above with a row number, stopping at the last but one so
            // that a row follows.
            anomaly.frame = static_cast<int>(uniform(random, 0, rowCount - 2));  // the row after which
            anomaly.lengthUs = uniform(random, 50'000, 300'000);
            break;
        }
        s.line.anomalies.push_back(anomaly);
    }
    // Prompt for its first few frames and slower ever after.
    if (chance(random, 10)) {
        const int promptFrames = static_cast<int>(uniform(random, 1, 3));
        const std::int64_t promptUs = uniform(random, 500, std::max<std::int64_t>(s.line.latencyUs / 4, 1000));
        // Each entry holds the first frame, latency and jitter. The second restores the ordinary
        // pace, from which the anomalies above were sized.
        s.line.paceChanges = {{0, promptUs, 0}, {promptFrames, s.line.latencyUs, s.line.jitterUs}};
    }
    return s;
}


namespace {

// A pace a device may keep: prompt, or later than the time-out; steady, swinging by a tenth or a
// fifth, or from next to nothing to twice its latency. Never later than the whole wait the program
// gives an answer: beyond it no master can pair answers (late answers past it are spikes).
PaceChange drawPace(std::mt19937_64& random, std::int64_t waitUs, int attempts)
{
    const std::int64_t wholeWaitUs = (2 * attempts + 1) * waitUs;
    PaceChange pace;
    pace.latencyUs = chance(random, 60) ? logUniform(random, 300, waitUs * 8 / 10) : uniform(random, waitUs, wholeWaitUs * 85 / 100);
    const int swing = static_cast<int>(uniform(random, 0, 9));
    pace.jitterUs = swing < 4   ? 0
                    : swing < 6 ? pace.latencyUs / 10
                    : swing < 8 ? pace.latencyUs / 5
                                : pace.latencyUs * uniform(random, 50, 100) / 100;
    // The ceiling here is the whole wait, not 85 percent of it: with 3 attempts of 100 ms, a
    // latency of 595 ms leaves at most 105 ms of swing.
    pace.jitterUs = std::clamp<std::int64_t>(wholeWaitUs - pace.latencyUs, 0, pace.jitterUs);
    return pace;
}

}  // namespace

// Follows the same sequence as the first generation, but settles the pace changes before the rows
// and lets spikes, copies and busy spells run much longer. Anomalies are sized from the base
// latency even where a pace change is in force.
Script makeScript(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    Script s;
    s.seed = seed;
    s.line.seed = seed * 7919 + 1;
    s.line.ascii = chance(random, 30);
    const std::uint32_t bauds[] = {9600, 19200, 115200};
    s.line.baud = bauds[uniform(random, 0, 2)];
    s.line.parity = chance(random, 50);
    s.line.oneAtATime = chance(random, 50);
    s.waitTimerMs = static_cast<int>(uniform(random, 5, 50) * 10);
    s.attempts = static_cast<int>(uniform(random, 1, 3));
    const std::int64_t waitUs = s.waitTimerMs * 1000LL;
    const PaceChange base = drawPace(random, waitUs, s.attempts);
    s.line.latencyUs = base.latencyUs;
    s.line.jitterUs = base.jitterUs;

    const int rowCount = static_cast<int>(uniform(random, 20, 40));
    // Quicker or slower at any frame, any number of times; now and then prompt for the first few.
    if (chance(random, 35))
        for (int c = static_cast<int>(uniform(random, 1, 4)); c > 0; --c) {
            PaceChange change = drawPace(random, waitUs, s.attempts);
            // Reaches past the row count because repeated attempts can send more frames than there
            // are rows; a change beyond the last frame sent has no effect on the judgement.
            change.fromFrame = static_cast<int>(uniform(random, 1, 2 * rowCount));
            s.line.paceChanges.push_back(change);
        }
    if (chance(random, 10)) {
        s.line.paceChanges.push_back({0, uniform(random, 300, std::max<std::int64_t>(base.latencyUs / 4, 1000)), 0});
        s.line.paceChanges.push_back({static_cast<int>(uniform(random, 1, 3)), base.latencyUs, base.jitterUs});
    }
    // The changes were drawn in no frame order. A stable sort keeps those for the same frame in
    // the order they were added, so the result is fixed by the seed.
    std::stable_sort(s.line.paceChanges.begin(), s.line.paceChanges.end(),
                     [](const PaceChange& a, const PaceChange& b) { return a.fromFrame < b.fromFrame; });

    const int mix = static_cast<int>(uniform(random, 0, 2));  // reads, writes, mixed
    const std::uint16_t firstRegister = static_cast<std::uint16_t>(uniform(random, 0, 0x3000));
    const std::uint16_t firstValue = static_cast<std::uint16_t>(uniform(random, 0x4000, 0x8000));
    for (int r = 0; r < rowCount; ++r) {
        Row row;
        row.write = mix == 1 || (mix == 2 && chance(random, 50));
        row.reg = static_cast<std::uint16_t>(firstRegister + 4 * r);
        row.count = row.write && chance(random, 20) ? 2 : 1;
        for (int i = 0; row.write && i < row.count; ++i)
            row.values.push_back(static_cast<std::uint16_t>(firstValue + 3 * r + i));
        s.rows.push_back(row);
        s.busyUs.push_back(1000LL * (115200 / s.line.baud) + uniform(random, 0, 5000));
    }

    const std::int64_t latencyUs = base.latencyUs;
    const std::int64_t wholeWaitUs = (2 * s.attempts + 1) * waitUs;
    const int anomalies = chance(random, 20) ? 0 : static_cast<int>(uniform(random, 1, 4));
    for (int a = 0; a < anomalies; ++a) {
        LineAnomaly anomaly;
        anomaly.kind = static_cast<LineAnomaly::Kind>(uniform(random, 0, 6));
        // For 30 rows this gives frames 0 to 39, so an anomaly may name a frame that is not sent.
        anomaly.frame = static_cast<int>(uniform(random, 0, rowCount * 13 / 10));
        switch (anomaly.kind) {
        case LineAnomaly::Kind::lost:
            break;
        case LineAnomaly::Kind::spike:
            // Up to three whole waits, so some answers arrive long after any attempt could still
            // use them.
            anomaly.amountUs = chance(random, 30) ? uniform(random, waitUs, 3 * wholeWaitUs)
                                                  : std::max<std::int64_t>(2000, latencyUs * uniform(random, 2, 40) / 10);
            break;
        case LineAnomaly::Kind::copy:
            anomaly.amountUs = chance(random, 15) ? 0 : logUniform(random, 100, 20 * (latencyUs + waitUs));
            break;
        case LineAnomaly::Kind::noise:
        case LineAnomaly::Kind::other:
        case LineAnomaly::Kind::stop:
            drawNoiseOtherOrStop(random, anomaly, latencyUs, waitUs);
            break;
        case LineAnomaly::Kind::busy:
            anomaly.frame = static_cast<int>(uniform(random, 0, rowCount - 2));  // the row after which
            anomaly.lengthUs = logUniform(random, 20'000, 5'000'000);
            break;
        }
        s.line.anomalies.push_back(anomaly);
    }
    return s;
}

// Generation 1 with seed 42 gives "1:42". The seed alone would not do, as the two generators make
// different scripts from it.
std::string scriptName(const Script& s) { return std::to_string(s.generation) + ":" + std::to_string(s.seed); }
