/*
 * Runs a serial line and the device at its far end on a virtual clock, all in the caller's thread.
 * A write works out at once when its frame ends, what the device answers and which scripted
 * anomalies fall on it, and puts the resulting bytes on the line with start times still ahead.
 * Waiting, sleeping or asking the time moves the clock forward, and reads then hand over the bytes
 * whose arrival time has passed. The clock, the ordered list of transmissions and the log of
 * frames and answers are shared by both sides. The same script and the same sequence of calls give
 * the same run.
 */
#include "tests/support/simulated_line.h"

#include <algorithm>

#include "link/ascii_framing.h"
#include "link/crc16.h"

namespace {

// A run that reaches this virtual time, or makes this many calls, has gone wrong: no script of
// tens of rows takes hours, whatever its anomalies.
constexpr std::int64_t runawayUs = 4LL * 3600 * 1'000'000;
constexpr long runawayCalls = 50'000'000;

// How late the program wakes after a byte came or a wait ran out: a little, and now and then more,
// as on a busy machine.
constexpr std::int64_t usualLatenessUs = 2'000;
constexpr int busyWakeShare = 50;  // one wake-up in so many
constexpr std::int64_t busyLatenessUs = 20'000;

}  // namespace

const char* anomalyKindName(LineAnomaly::Kind kind)
{
    switch (kind) {
    case LineAnomaly::Kind::lost:
        return "lost frame";
    case LineAnomaly::Kind::spike:
        return "late answer";
    case LineAnomaly::Kind::copy:
        return "copy of an answer";
    case LineAnomaly::Kind::noise:
        return "noise";
    case LineAnomaly::Kind::other:
        return "another address's frame";
    case LineAnomaly::Kind::stop:
        return "program stopped";
    case LineAnomaly::Kind::busy:
        return "program busy";
    }
    return "";
}

// The argument is moved into script, so the other members read script, which is declared first and
// so ready before them. The byte time is cut to whole microseconds: 10 bits at 9600 baud give
// 10,000,000 / 9600 = 1041. A baud of 0 counts as 1.
SimulatedLine::SimulatedLine(LineSetup setup)
    : script(std::move(setup)),
      machine(script.seed),
      byteTimeUs((script.parity ? 11 : 10) * 1'000'000 / static_cast<std::int64_t>(std::max<std::uint32_t>(script.baud, 1)))
{
}

// The one place where the clock moves, and never backwards.
void SimulatedLine::land(std::int64_t wakeUs)
{
    if (++calls > runawayCalls)
        throw LineRunaway("the engine called the line " + std::to_string(calls) + " times");
    for (LineAnomaly& anomaly : script.anomalies) {
        if (anomaly.kind != LineAnomaly::Kind::stop || !anomaly.fired)
            continue;
        // firedUs is when the stop begins; a stop is crossed once.
        const std::int64_t start = anomaly.firedUs;
        // Once now has reached the start, this no longer holds, so a stop delays the program once.
        // With now 1000, a wake at 1500 and a stop of 5000 from 1200, the program wakes at 6200.
        if (now < start && wakeUs >= start)
            wakeUs = std::max(wakeUs, start + anomaly.lengthUs);
    }
    now = std::max(now, wakeUs);
    if (now > runawayUs)
        throw LineRunaway("the virtual clock passed " + std::to_string(runawayUs / 3'600'000'000) + " hours");
}

void SimulatedLine::landLate(std::int64_t wakeUs, std::int64_t lateUs)
{
    if (machineUs.size() <= static_cast<std::size_t>(row))
        machineUs.resize(static_cast<std::size_t>(row) + 1);
    // Only the machine's share is booked to the row; time lost to a stop crossed in land() is not.
    machineUs[static_cast<std::size_t>(row)] += lateUs;
    land(wakeUs + lateUs);
}

std::int64_t SimulatedLine::wakeUpLatenessUs()
{
    if (script.punctualMachine)
        return 0;
    // One draw picks the kind of wake-up and a second its length: up to 19,999 µs for the rare
    // kind, up to 1,999 µs otherwise.
    if (machine() % busyWakeShare == 0)
        return static_cast<std::int64_t>(machine() % busyLatenessUs);
    return static_cast<std::int64_t>(machine() % usualLatenessUs);
}

// Each look costs 1 to 5 µs, on a punctual machine too, so two looks never give the same time and
// a polling loop gets to its deadline.
std::int64_t SimulatedLine::nowUs()
{
    landLate(now, 1 + static_cast<std::int64_t>(machine() % 5));
    return now;
}

void SimulatedLine::sleepUs(std::int64_t us) { landLate(now + std::max<std::int64_t>(us, 0), static_cast<std::int64_t>(machine() % 50)); }

// Goes straight to land(), so this time is not counted as the machine's.
void SimulatedLine::programBusy(std::int64_t us) { land(now + std::max<std::int64_t>(us, 0)); }

// A byte counts as arrived when its last bit is in, hence index + 1: byte 0 of a transmission
// starting at 10,000 arrives at 11,041 with a byte time of 1041.
std::int64_t SimulatedLine::arrivalUs(const Transmission& t, std::size_t index) const
{
    return t.startUs + static_cast<std::int64_t>(index + 1) * byteTimeUs;
}

int SimulatedLine::bytesWaitingIn()
{
    std::size_t waiting = 0;
    // Transmissions are kept in order of start, so the first one still ahead ends the search.
    for (std::size_t i = readFrom; i < line.size() && line[i].startUs < now; ++i) {
        const std::size_t arrived =
            std::min<std::size_t>(line[i].bytes.size(), static_cast<std::size_t>((now - line[i].startUs) / byteTimeUs));
        waiting += arrived - std::min(arrived, line[i].taken);
    }
    return static_cast<int>(waiting);
}

// Takes what has arrived and returns at once, with 0 if there is nothing; the clock stands still.
int SimulatedLine::read(std::uint8_t* into, std::size_t capacity)
{
    std::size_t got = 0;
    for (std::size_t i = readFrom; i < line.size() && got < capacity && line[i].startUs < now; ++i) {
        Transmission& t = line[i];
        while (got < capacity && t.taken < t.bytes.size() && arrivalUs(t, t.taken) <= now)
            into[got++] = t.bytes[t.taken++];
        // The rest of this transmission is still on its way or the buffer is full; going on would
        // hand over later bytes before earlier ones.
        if (t.taken < t.bytes.size())
            break;
    }
    while (readFrom < line.size() && line[readFrom].taken == line[readFrom].bytes.size())
        ++readFrom;
    return static_cast<int>(got);
}

std::int64_t SimulatedLine::nextArrivalUs() const
{
    for (std::size_t i = readFrom; i < line.size(); ++i)
        if (line[i].taken < line[i].bytes.size())
            return arrivalUs(line[i], line[i].taken);
    return INT64_MAX;
}

bool SimulatedLine::waitForAnyInput(std::int64_t us)
{
    if (bytesWaitingIn() > 0)
        return true;
    const std::int64_t limit = now + std::max<std::int64_t>(us, 0);
    const std::int64_t next = nextArrivalUs();
    // Lateness is added to either outcome. With now 0, a limit of 5000, a byte due at 4000 and
    // 1500 of lateness, the program wakes at 5500 and lateWakes[4000] is 1500.
    const std::int64_t wakeUs = next <= limit ? next : limit;
    const std::int64_t lateUs = wakeUpLatenessUs();
    if (next <= limit && lateUs > 0)
        lateWakes[next] = lateUs;
    landLate(wakeUs, lateUs);
    // Counted afresh, since a byte may land during the lateness or a stop even where the wait
    // itself ran out.
    return bytesWaitingIn() > 0;
}

int SimulatedLine::bytesWaitingOut()
{
    // Rounded up, so a byte partly sent still counts: 1500 µs left at 1041 a byte is 2 bytes.
    return now >= outFreeUs ? 0 : static_cast<int>((outFreeUs - now + byteTimeUs - 1) / byteTimeUs);
}

// Does not wait for the line: a frame written while another goes out is queued behind it. The
// frame must be in sent before deviceTakes() looks it up, and the device's part comes before any
// delay below, so that a stop set by this frame is known when the clock moves.
int SimulatedLine::write(const std::uint8_t* bytes, std::size_t length)
{
    const std::int64_t start = std::max(now, outFreeUs);
    outFreeUs = start + static_cast<std::int64_t>(length) * byteTimeUs;
    sent.push_back({row, outFreeUs, bodyOf(bytes, length), false});
    deviceTakes(static_cast<int>(sent.size()) - 1);
    // Now and then the program is kept from running as its frame goes out.
    if (!script.punctualMachine && machine() % busyWakeShare == 0)
        landLate(now, static_cast<std::int64_t>(machine() % busyLatenessUs));
    return static_cast<int>(length);
}

std::vector<std::uint8_t> SimulatedLine::bodyOf(const std::uint8_t* bytes, std::size_t length) const
{
    // The two CRC bytes are dropped unchecked. A frame too short for them, or ASCII text that does
    // not decode, gives an empty body, which the device leaves unanswered.
    if (!script.ascii)
        return {bytes, bytes + (length >= 2 ? length - 2 : 0)};
    std::vector<std::uint8_t> body(256);
    const AsciiDecodeResult decoded = asciiDecode(bytes, length, body.data(), body.size());
    body.resize(decoded.status == AsciiDecodeStatus::Ok ? decoded.length : 0);
    return body;
}

std::vector<std::uint8_t> SimulatedLine::framed(const std::vector<std::uint8_t>& body) const
{
    if (script.ascii) {
        std::vector<std::uint8_t> text(asciiFrameLength(body.size()));
        text.resize(asciiEncode(body.data(), body.size(), text.data(), text.size()));
        return text;
    }
    std::vector<std::uint8_t> frame = body;
    const std::uint16_t crc = crc16Modbus(body.data(), body.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// Reads answer each register's own address; writes are kept, so that the judge can tell a write
// the device really got.
std::vector<std::uint8_t> SimulatedLine::answerTo(const std::vector<std::uint8_t>& request)
{
    // An empty result means silence. Past this check the first six bytes are sure to be there,
    // which the write replies below rely on.
    if (request.size() < 6 || request[0] != 1)
        return {};
    const std::uint16_t start = static_cast<std::uint16_t>(request[2] << 8 | request[3]);
    const std::uint16_t count = static_cast<std::uint16_t>(request[4] << 8 | request[5]);
    switch (request[1]) {
    case 3: {
        std::vector<std::uint8_t> reply{1, 3, static_cast<std::uint8_t>(2 * count)};
        // A read of 2 registers from 0x0102 gives 01 03 04 01 02 01 03.
        for (std::uint16_t i = 0; i < count; ++i) {
            reply.push_back(static_cast<std::uint8_t>((start + i) >> 8));
            reply.push_back(static_cast<std::uint8_t>((start + i) & 0xFF));
        }
        return reply;
    }
    case 6:
        written.insert({start, count});  // a one-register write carries its value where a count would be
        return std::vector<std::uint8_t>(request.begin(), request.begin() + 6);
    case 16:
        // Values begin at byte 7, after the byte count; the second bound ends the loop at the last
        // whole value of a short request.
        for (std::uint16_t i = 0; i < count && 7 + 2 * i + 1 < static_cast<int>(request.size()); ++i)
            written.insert({static_cast<std::uint16_t>(start + i),
                            static_cast<std::uint16_t>(request[7 + 2 * i] << 8 | request[8 + 2 * i])});
        return std::vector<std::uint8_t>(request.begin(), request.begin() + 6);
    default:
        return {};
    }
}

std::uint64_t SimulatedLine::Draws::operator()()
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Starts a fresh generator from the seed and index alone, so no draw depends on how many came
// before. The seed is mixed before the index goes in, to keep neighbouring frames from getting
// related draws.
SimulatedLine::Draws SimulatedLine::deviceDrawsFor(int index) const
{
    Draws mix{script.seed};
    Draws draws{mix() ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(index))};
    draws();
    return draws;
}

std::int64_t SimulatedLine::answerLatencyUs(int index)
{
    std::int64_t latencyUs = script.latencyUs;
    std::int64_t jitterUs = script.jitterUs;
    // The last change that applies wins, which is why the list must be in frame order.
    for (const PaceChange& change : script.paceChanges)
        if (change.fromFrame <= index) {
            latencyUs = change.latencyUs;
            jitterUs = change.jitterUs;
        }
    if (jitterUs <= 0)
        return latencyUs;
    Draws draws = deviceDrawsFor(index);
    // A jitter of 3000 draws 0 to 6000 and takes off 3000, so both ends can occur. The floor of
    // 500 µs holds only where there is jitter; a fixed latency is returned as it is.
    const std::int64_t swing = static_cast<std::int64_t>(draws() % static_cast<std::uint64_t>(2 * jitterUs + 1)) - jitterUs;
    return std::max<std::int64_t>(latencyUs + swing, 500);
}

std::vector<std::pair<std::int64_t, std::int64_t>> SimulatedLine::programStops() const
{
    std::vector<std::pair<std::int64_t, std::int64_t>> stops;
    for (const LineAnomaly& anomaly : script.anomalies)
        if (anomaly.kind == LineAnomaly::Kind::stop && anomaly.fired)
            stops.emplace_back(anomaly.firedUs, anomaly.firedUs + anomaly.lengthUs);
    std::sort(stops.begin(), stops.end());
    return stops;
}

// Looks for the first gap that holds all the bytes. With the line taken from 5000 to 9000, 2000 µs
// of bytes wanted at 4000 would run into it, so they start at 9000, provided the next transmission
// begins at 11,000 or later. Inserting at that place keeps the list ordered, and never before
// readFrom, so that index stays valid.
std::int64_t SimulatedLine::transmit(std::int64_t desiredUs, std::vector<std::uint8_t> bytes)
{
    const std::int64_t duration = static_cast<std::int64_t>(bytes.size()) * byteTimeUs;
    std::int64_t start = desiredUs;
    std::size_t at = readFrom;
    for (; at < line.size(); ++at) {
        const std::int64_t end = line[at].startUs + static_cast<std::int64_t>(line[at].bytes.size()) * byteTimeUs;
        if (end <= start)
            continue;
        if (line[at].startUs >= start + duration)
            break;
        start = end;
    }
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), Transmission{start, std::move(bytes), 0});
    return start;
}

void SimulatedLine::deviceTakes(int index)
{
    SentFrame& frame = sent[static_cast<std::size_t>(index)];
    // Negative indexes keep these draws apart from those of answerLatencyUs(), which uses the
    // frame's own number.
    Draws random = deviceDrawsFor(-1 - index);  // its noise and other addresses' frames
    std::int64_t extraUs = 0;
    std::vector<LineAnomaly*> copies;
    for (LineAnomaly& anomaly : script.anomalies) {
        if (anomaly.frame != index || anomaly.kind == LineAnomaly::Kind::busy)
            continue;
        anomaly.fired = anomaly.kind != LineAnomaly::Kind::copy;  // a copy only where there is an answer
        // Stands for a stop; the other kinds put their own time in its place.
        anomaly.firedUs = frame.endUs + anomaly.amountUs;
        switch (anomaly.kind) {
        case LineAnomaly::Kind::lost:
            frame.lost = true;
            anomaly.firedUs = frame.endUs;
            break;
        case LineAnomaly::Kind::spike:
            // Several late answers on one frame add up. The sum stays out of paceUs, which records
            // the device's own time.
            extraUs += anomaly.amountUs;
            anomaly.firedUs = frame.endUs;
            break;
        case LineAnomaly::Kind::copy:
            copies.push_back(&anomaly);
            break;
        case LineAnomaly::Kind::noise: {
            std::vector<std::uint8_t> noise(static_cast<std::size_t>(anomaly.length));
            for (std::uint8_t& byte : noise)
                byte = static_cast<std::uint8_t>(random());
            // transmit() may start later than asked on a taken line, so the real start is kept.
            // Noise and foreign frames are placed before the answer, which then has to fit around
            // them.
            anomaly.firedUs = transmit(anomaly.firedUs, std::move(noise));
            break;
        }
        case LineAnomaly::Kind::other: {
            // Gives 2 to 247, never the device's own address 1.
            const std::uint8_t address = static_cast<std::uint8_t>(2 + random() % 246);
            anomaly.firedUs = transmit(anomaly.firedUs, framed({address, 3, 2, 0x12, 0x34}));
            break;
        }
        case LineAnomaly::Kind::stop:
        case LineAnomaly::Kind::busy:
            break;
        }
    }
    // The anomalies above have happened by now even if no answer follows. A write to a silent
    // register is not kept either, as answerTo() is not reached; only the first register of a
    // request is looked up.
    if (frame.lost || (frame.body.size() >= 4 && script.silentRegisters.count(static_cast<std::uint16_t>(frame.body[2] << 8 | frame.body[3]))))
        return;
    const std::vector<std::uint8_t> reply = answerTo(frame.body);
    if (reply.empty())
        return;
    // One at a time: the frame waits in the device until its answer to the one before has gone.
    const std::int64_t begin = script.oneAtATime ? std::max(frame.endUs, deviceFreeUs) : frame.endUs;
    const std::vector<std::uint8_t> bytes = framed(reply);
    const std::int64_t duration = static_cast<std::int64_t>(bytes.size()) * byteTimeUs;
    const std::int64_t paceUs = answerLatencyUs(index);
    // With one frame at a time, a frame ending at 10,000 while the device is taken until 14,000
    // and a pace of 10,000 gives an answer wanted at 24,000 instead of 20,000.
    const std::int64_t start = transmit(begin + paceUs + extraUs, bytes);
    deviceFreeUs = start + duration;
    const auto sentAt = [&](std::int64_t startUs, bool copy) {
        answered.push_back({index, copy, startUs + byteTimeUs, startUs + duration, startUs + byteTimeUs - frame.endUs, paceUs, reply});
    };
    sentAt(start, false);
    for (LineAnomaly* copy : copies) {
        // Each copy is timed from the end of the first answer, so two copies with the same amount
        // follow one another as the line comes free.
        const std::int64_t copyStart = transmit(start + duration + copy->amountUs, bytes);
        copy->fired = true;
        copy->firedUs = copyStart;
        sentAt(copyStart, true);
    }
}
