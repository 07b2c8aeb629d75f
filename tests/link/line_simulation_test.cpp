// The request engine's pairing of replies tried on thousands of random lines on a virtual clock
// (tests/support/simulated_line.h, scripts in line_scripts.h): rows read and written as Read all and
// Write all do, against devices prompt and late, steady and swinging, that change their pace, with
// lost frames, late answers, copies of answers at any gap, noise, other addresses' frames and the
// program stopped or busy. Each script is judged by what the device really did (line_judge.h).
//
// The fixed scripts are those that once failed; fresh ones (a new first seed every run, or
// PARAMORA_SIM_FRESH=<n>; PARAMORA_SIM_SCRIPTS=<n> of them) are run by tools/line-simulation.sh over
// the processors. A failing script is named "<generation>:<seed>" and replayed whole with
// PARAMORA_SIM_SEED=<name> (PARAMORA_SIM_TIMELINE=1 adds what went over the line, PARAMORA_SIM_TRACE=1
// every row's trace and the record's limits before it).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/line_io.h"
#include "link/line_settings.h"
#include "link/link_buffers.h"
#include "link/link_sink.h"
#include "link/modbus_engine.h"
#include "link/modbus_request.h"
#include "link/modbus_status.h"
#include "link/owed_answers.h"
#include "link/request_limits.h"
#include "tests/link/line_judge.h"
#include "tests/link/line_scripts.h"
#include "tests/support/simulated_line.h"
#include "tests/support/trace_text.h"

namespace {

constexpr long defaultFreshScripts = 3000;
// Failing scripts shown in full in a run of many; a replayed one is always shown.
constexpr int scriptsShown = 3;

// Scripts that once failed: the first generation's as the generator made them then, the second's
// since. Each stays here for good.
const std::vector<std::uint64_t> firstGenerationFailures = {
    3221,  3720,  4037,  4249,  4272,  4292,  4748,  5379,  5641,  6733,  6746,  6837,  8370,  8589,  10028,
    10262, 10526, 10718, 10778, 10884, 11168, 11810, 13000, 14268, 14370, 14383, 14800, 15013, 16473, 16844,
    17165, 17973, 18220, 18414, 18749, 19456, 20549, 20892, 21500, 21668, 21886, 22677, 23210, 23709, 24886,
    25600, 25637, 26606, 27788, 27837, 28022, 28170, 28710, 28991, 29016, 29258, 29315, 29384, 29477};
const std::vector<std::uint64_t> secondGenerationFailures = {
    101172, 101713, 105140, 105660, 106307, 108564, 109438, 109998, 110492, 110506, 110669, 111553, 112847, 115101,
    115430, 115837, 119385, 119716, 120811, 121851, 123000, 124481, 125119, 125650, 126547, 126784, 129223, 129767,
    129977, 5023324, 5027432, 5043940, 5046501, 5051692, 5053712, 5055162, 5057901, 5077917, 5096735, 7000175,
    11006722, 11014657,
    11021166, 11025443, 11033295, 11035979, 11051722, 11052934,
    11071333, 11071989, 11073073, 11074918, 11097467, 11116610, 11124176, 11132668,
    11137486, 11142858, 11155198, 11156881, 11159729, 11166718,
    11176701, 11182527, 11186906, 11198442, 11201168, 11218468, 11219809,
    11222673, 11224679, 11229095, 11234053, 11246177, 11264611, 11278671, 11296012, 11299369, 21013100, 21028553, 21029928, 21035296,
    21046948, 21056385, 21059107, 21071509, 21071620, 21072344, 21089029, 21095816, 21101059, 21109659, 21111434, 21111976,
    21120617, 21121012, 21125856, 21126837, 21132642, 21138182, 21151577, 21153275,
    21157076, 21161005, 21161051, 21163163, 21172553, 21181237, 21183577, 21184253,
    21191236, 21206870, 21207033, 21219810, 21221507, 21237985,
    21238944, 21257139, 21258542, 21259802, 21264167, 21268183, 21269408,
    21270221, 21270515, 21276933, 21277974, 21278804, 21284232, 31000592, 31000648, 31001440, 31001801, 31002148,
    31002455, 31003781, 31005367, 31005482, 31005849, 31010142, 31011403, 31014327, 31015001, 31016421, 31016794,
    31019499, 31019504, 31022387, 31022783, 31023523, 31023717,
    31025375, 31027366, 31027843, 31029240, 31030254, 31031324, 31034323,
    31035472, 31039741, 31039968, 31041517, 31043396, 31044310, 31047268, 31049887, 31051530, 31052805, 31052966,
    31054909, 31055713, 31057193, 31059091, 31059993, 31060034, 31063851, 31064850, 31065129, 31066159, 31067018,
    31068838, 31071658, 31073730, 31074415, 31075050, 31075374, 31076470, 31076876, 31078736, 31079573, 31082220,
    31084728, 31085259, 31085939, 31089664, 31089904, 31097536, 31098556, 31098559, 31099145, 31100284, 31100953,
    31105536, 31109684, 31109981, 31110305, 31110815, 31113224, 31116429, 31118160, 31118276, 31118573, 31119180,
    31119691, 31121012, 31121703, 31121839, 31124132, 31124774, 31124810,
    31124822, 31127299, 31129934, 31132030, 31132246, 31133297, 31133598,
    31135224, 31135642, 31136180, 31138116, 31138994, 31140226, 31141070, 31145230, 31148386, 31148930, 31150574,
    31151980, 31152211, 31153279, 31155576, 31155699, 31157343, 31157901, 31160158, 31160551, 31161317, 31161602,
    31162101, 31162249, 31162681, 31165185, 31166424, 31167530, 31170734, 31171538, 31173357, 31176084, 31177666,
    31177939, 31181224, 31182819, 31183227, 31184217, 31185719, 31185781, 31186973, 31189133, 31190439, 31191484,
    31195009, 31198980, 31199062, 31199611, 31200058, 31201180, 31201977, 31202219, 31203276, 31204983, 31205564,
    31208604, 31208816, 31210252, 31210343, 31210814, 31214086, 31217206, 31218030, 31219598, 31220611, 31221197,
    31221384, 31221590, 31222432, 31226975, 31227863, 31229140, 31229233, 31230040, 31230552, 31234712, 31236863,
    31237008, 31240154, 31240303, 31247134, 31248480, 31248516, 31248747, 31249237, 31249886, 31250204, 31251210, 31251421,
    31252726, 31253303, 31254910, 31258835, 31258971, 31259246, 31261887, 31264510, 31264680, 31265643, 31267427,
    31268125, 31268362, 31268865, 31269457, 31270649, 31271684, 31272385, 31272410, 31273508, 31274591, 31274738, 31277016,
    31279514, 31282374, 31285410, 31286889, 31291160, 31294704, 31295657, 31297636, 31297994, 31298871, 41002161, 41025151,
    41027068, 41034061, 41036820, 41040642, 41041558, 41052960, 41056611, 41057287, 41062809, 41075186, 41081914, 41085771,
    41089226, 41090077, 41090220, 41090997, 41095053, 41095566, 41100617, 41102931, 41105822, 41109736, 41110264, 41121706,
    41147939, 41149867, 41151612, 41160025, 41161112, 41163215, 41169384, 41175486, 41179089, 41179569, 41179572,
    41200718, 41210105, 41211770, 41212950, 41238556, 41252595, 41255582, 41256705, 41260323, 41261179, 41267190,
    41268094, 41272641, 41272833, 41286208, 41287658, 41288186, 41288667, 51017199, 51017712, 51021691, 51022005, 51033563,
    51035878, 51052675, 51055459, 51058105, 51061988, 51067531, 51077836, 51083811, 51084865, 51085019, 51087448, 51091004,
    51097064, 51098369, 51099986, 51106817, 51111316, 51125143, 51126870, 51131481, 51132621, 51145715, 51168774, 51175860,
    51176491, 51179178, 51189827,
    51199817, 51200911, 51208023, 51225308, 51227770, 51237941, 51247341, 51252940, 51254137, 51258173, 51263369,
    51266314, 51273278, 51275382, 51277930, 51279477, 51290388, 61010079, 61015051, 61022243, 61026567, 61036088, 61039384,
    61042429, 61045660, 61045948, 61055499, 61064270, 61066197, 61071662, 61072905, 61079908, 61081454, 61097957,
    61103261, 61116187, 61136880, 61137536, 61147498, 61155079, 61155221, 61156344, 61175915, 61197942, 61203048,
    61212334, 61213944, 61218364, 61220334, 61223988, 61230563,
    61234333, 61237083, 61246853, 61260004, 61263429, 61263913, 61264095,
    61269460, 61274007, 61281110, 61283856, 61287448, 61292113,
    61292990, 61294819, 61298795, 71008735, 71013978, 71014119, 71017901,
    71022284, 71035430, 71041762, 71042103, 71045142, 71049532, 71050125, 71067091, 71074742, 71077485, 71081561,
    71081704, 71083276, 71088611, 71090721, 71092046, 71095656,
    71095800, 71097720, 71112754, 71120805, 71135352, 71141535, 71144239, 71162076,
    71162581, 71162608, 71178485, 71182657, 71182994, 71184889,
    71187516, 71189664, 71191548, 71194323, 71194587, 71201170, 71203268, 71208490, 71219386,
    71235089, 71236025, 71238546, 71238611, 71248962, 71255899, 71262894, 71265359, 71267282, 71268088, 71277741,
    71288753, 71291104, 71292148, 71292897, 71295916, 81004524, 81019922, 81024559, 81030451, 81037413, 81040760,
    81048725, 81060620, 81071191, 81074937, 81099625, 81102706, 81119483, 81121017, 81129463, 81138884, 81142929,
    81152651, 81159225, 81162467, 81166256, 81205174, 81207493, 81211802, 81224266, 81226585, 81234618, 81256080,
    81262806, 81264146, 81275430, 81281814, 81283272, 81299165, 91003909, 91004355, 91007526, 91014067, 91021951,
    91029501, 91052763, 91056758, 91077261, 91081218, 91089068, 91099500, 91099697, 91102403, 91106570, 91114619, 91114876,
    91118017, 91123101, 91125442, 91131576, 91132728, 91136954, 91178540, 91179338, 91180133, 91183921, 91197917, 91200483,
    91206242, 91219502,
    91227500, 91229212, 91240603, 91261022, 91264529, 91273729, 91275645, 91276013, 91276862, 91293538, 91297069,
    91298368, 101009125, 101012309, 101017296, 101049198, 101060760, 101071836,
    101079719, 101095705, 101124538, 101127535, 101143270, 101198907,
    101201746, 101205644, 101209914, 101223663, 101268641, 101269062, 101269746, 101278295,
    101280475, 101288677, 141037686, 141043696, 141050909, 141081354, 141083405,
    141089966, 141124981, 141155544, 141161122, 141172965, 141181539, 141195928, 141218259, 141223047, 141254421, 141268767,
    161112774, 161123070, 161213297,
    161234048, 161251532, 161265641, 161296410, 171130118, 171177224, 171180420, 171191501, 181237395, 191133325,
    231151611, 231257453, 251266282, 291093442};

using Kind = LineAnomaly::Kind;

std::vector<std::string> trace;

// A crash of the engine ends the run: it names the script it fell in, so that it can be replayed.
volatile std::sig_atomic_t scriptInHand = 0;
volatile std::sig_atomic_t generationInHand = 2;

void nameTheCrashedScript(int signal)
{
    char text[80] = "line simulation: crashed in the script 1:";
    std::size_t length = std::char_traits<char>::length(text);
    text[length - 2] = static_cast<char>('0' + generationInHand);
    char digits[24];
    int count = 0;
    for (long seed = scriptInHand; count == 0 || seed > 0; seed /= 10)
        digits[count++] = static_cast<char>('0' + seed % 10);
    while (count > 0)
        text[length++] = digits[--count];
    text[length++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string ms(std::int64_t us)
{
    std::ostringstream text;
    text.precision(us < 10'000 ? 2 : 0);
    text << std::fixed << static_cast<double>(us) / 1000.0 << " ms";
    return text.str();
}

std::string describe(const Script& s, const SimulatedLine& line)
{
    std::ostringstream text;
    int reads = 0;
    for (const Row& row : s.rows)
        reads += !row.write;
    text << "script " << scriptName(s) << ": " << (s.line.ascii ? "ASCII " : "RTU ") << s.line.baud << (s.line.parity ? " 8E1" : " 8N1")
         << (s.line.oneAtATime ? ", one request at a time" : ", each frame its latency after it") << ", latency "
         << ms(s.line.latencyUs) << " ± " << ms(s.line.jitterUs) << ", waitTimer " << s.waitTimerMs << " ms x" << s.attempts
         << (s.line.punctualMachine ? ", the program woken on time" : "") << ", " << s.rows.size() << " rows (" << reads << " reads";
    if (!s.line.silentRegisters.empty()) {
        text << "; silent:";
        for (std::size_t r = 0; r < s.rows.size(); ++r)
            if (s.line.silentRegisters.count(s.rows[r].reg))
                text << " " << r;
    }
    text << ")\n";
    for (const PaceChange& change : s.line.paceChanges)
        text << "  from frame " << change.fromFrame << " on, latency " << ms(change.latencyUs) << " ± " << ms(change.jitterUs) << "\n";
    for (const LineAnomaly& a : line.anomalies()) {
        text << "  " << anomalyKindName(a.kind);
        switch (a.kind) {
        case Kind::spike:
            text << " +" << ms(a.amountUs);
            break;
        case Kind::copy:
            text << " " << ms(a.amountUs) << " after it";
            break;
        case Kind::noise:
            text << " of " << a.length << " bytes " << ms(a.amountUs) << " after the frame";
            break;
        case Kind::other:
            text << " " << ms(a.amountUs) << " after the frame";
            break;
        case Kind::stop:
            text << " for " << ms(a.lengthUs) << ", " << ms(a.amountUs) << " after the frame";
            break;
        case Kind::busy:
            text << " for " << ms(a.lengthUs);
            break;
        case Kind::lost:
            break;
        }
        if (a.kind == Kind::busy) {
            text << " after row " << a.frame << "\n";
            continue;
        }
        text << " on frame " << a.frame;
        if (a.frame < static_cast<int>(line.frames().size()))
            text << " (row " << line.frames()[static_cast<std::size_t>(a.frame)].row << ")";
        text << (a.fired ? ", at " + ms(a.firedUs) : ", never reached") << "\n";
    }
    return text.str();
}

struct ScriptRun {
    std::vector<RowOutcome> outcomes;
    std::optional<std::string> runaway;
};

ScriptRun run(const Script& s, SimulatedLine& line)
{
    lineAnswers.forget();
    forgetLineWatch();
    waitTimer = s.waitTimerMs;
    repeatCount = s.attempts;
    portBaud = s.line.baud;
    portParity = s.line.parity ? 2 : 0;
    modbusRequest.mode = s.line.ascii ? "ASCII" : "RTU";
    trace.clear();
    useLinePort(&line);
    ScriptRun result;
    try {
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            const Row& row = s.rows[r];
            line.row = static_cast<int>(r);
            RowOutcome outcome;
            outcome.traceFrom = trace.size();
            outcome.startUs = line.clockUs();
            if (std::getenv("PARAMORA_SIM_TRACE"))
                trace.push_back("(the record: soonest answer " + ms(lineAnswers.soonestAnswerUs()) + ", answer time " +
                                ms(lineAnswers.answerTimeUs()) + ", quiet " + ms(lineAnswers.quietUs()) + ")");
            modbusRequest.deviceAddress = 1;
            modbusRequest.registerTable = 4;
            modbusRequest.startRegister = row.reg;
            modbusRequest.count = static_cast<std::uint16_t>(row.count);
            modbusRequest.values.fill(0);
            std::copy(row.values.begin(), row.values.end(), modbusRequest.values.begin());
            if (row.write)
                modbusWrite();
            else
                modbusRead();
            outcome.status = modbusRequest.status;
            outcome.values.assign(modbusRequest.values.begin(), modbusRequest.values.begin() + row.count);
            outcome.endUs = line.clockUs();
            outcome.traceTo = trace.size();
            result.outcomes.push_back(outcome);
            std::int64_t busy = s.busyUs[r];
            for (const LineAnomaly& a : line.anomalies())
                if (a.kind == Kind::busy && a.frame == static_cast<int>(r))
                    busy += a.lengthUs;
            line.programBusy(busy);
        }
    } catch (const LineRunaway& runaway) {
        result.runaway = runaway.what();
    }
    useLinePort(nullptr);
    lineAnswers.forget();
    return result;
}

std::string report(const Script& s, const SimulatedLine& line, const ScriptRun& result, const Verdict& v)
{
    std::ostringstream text;
    text << describe(s, line);
    if (result.runaway)
        text << "  ran away at row " << result.outcomes.size() << ": " << *result.runaway << "\n";
    for (const std::string& fault : v.faults)
        text << "  " << fault << "\n";
    text << "  took " << ms(line.clockUs()) << "\n";
    std::vector<int> shown = v.rowsShown;
    if (std::getenv("PARAMORA_SIM_TRACE"))
        for (std::size_t r = 0; r < result.outcomes.size(); ++r)
            shown.push_back(static_cast<int>(r));
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    if (result.runaway)
        shown.push_back(static_cast<int>(result.outcomes.size()) - 1);
    for (int r : shown) {
        if (r < 0 || r >= static_cast<int>(result.outcomes.size()))
            continue;
        const RowOutcome& o = result.outcomes[static_cast<std::size_t>(r)];
        text << "  -- row " << r << ", " << rowText(s.rows[static_cast<std::size_t>(r)], o) << "\n";
        for (std::size_t i = o.traceFrom; i < o.traceTo && i < o.traceFrom + 40; ++i)
            text << "     " << trace[i] << "\n";
    }
    return text.str();
}

// Runs a script and judges it: true where it fails, its report then added to `shown`.
bool failsItsJudge(const Script& s, std::ostringstream& shown)
{
    SimulatedLine line(s.line);
    const ScriptRun result = run(s, line);
    const Verdict v = judge(s, line, result.outcomes);
    if (v.faults.empty() && !result.runaway)
        return false;
    shown << report(s, line, result, v) << "\n";
    return true;
}

// What went over the line in a script, in time order: for replaying one (PARAMORA_SIM_TIMELINE=1).
std::string timeline(const Script& s)
{
    SimulatedLine line(s.line);
    run(s, line);
    std::vector<std::pair<std::int64_t, std::string>> events;
    for (std::size_t f = 0; f < line.frames().size(); ++f) {
        const SentFrame& frame = line.frames()[f];
        events.emplace_back(frame.endUs, "frame " + std::to_string(f) + " of row " + std::to_string(frame.row) + (frame.lost ? " (lost)" : ""));
    }
    for (const DeviceReply& reply : line.replies())
        events.emplace_back(reply.firstByteUs, std::string(reply.copy ? "copy of the answer" : "answer") + " to frame " +
                                                   std::to_string(reply.frame) + " (" + ms(reply.latencyUs) + " after it)");
    std::sort(events.begin(), events.end());
    std::ostringstream text;
    for (const auto& [us, what] : events)
        text << "  " << ms(us) << ": " << what << "\n";
    return text.str();
}

std::optional<std::string> environmentText(const char* name)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    return std::string(text);
}

// "<generation>:<seed>", or a bare seed of the second generation.
Script scriptNamed(const std::string& name)
{
    const std::size_t colon = name.find(':');
    const std::uint64_t seed = std::stoull(colon == std::string::npos ? name : name.substr(colon + 1));
    return colon != std::string::npos && name.substr(0, colon) == "1" ? makeFirstGenerationScript(seed) : makeScript(seed);
}

// What went wrong in a script, each kind once.
std::vector<std::string> kindsOf(const SimulatedLine& line, const Script& s)
{
    std::vector<std::string> kinds;
    for (const LineAnomaly& a : line.anomalies())
        if (a.fired || a.kind == Kind::busy)
            kinds.emplace_back(anomalyKindName(a.kind));
    if (!s.line.paceChanges.empty())
        kinds.emplace_back("change of pace");
    if (kinds.empty())
        kinds.emplace_back("none (clean)");
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    return kinds;
}

// What a run of scripts found, for its summary.
struct Tally {
    long scripts = 0;
    std::vector<std::string> failing;
    int excused = 0;
    std::map<std::string, std::pair<int, int>> byKind;  // scripts with it, failing: by what went wrong
    std::map<std::string, int> byReason;
    std::ostringstream shown;

    void take(const Script& s, bool showAlways)
    {
        scriptInHand = static_cast<std::sig_atomic_t>(s.seed);
        generationInHand = s.generation;
        SimulatedLine line(s.line);
        const ScriptRun result = run(s, line);
        Verdict v = judge(s, line, result.outcomes);
        if (result.runaway) {
            v.faults.push_back("ran away");
            v.reasons.push_back("ran away");
        }
        ++scripts;
        excused += v.excused;
        const std::vector<std::string> kinds = kindsOf(line, s);
        for (const std::string& kind : kinds)
            ++byKind[kind].first;
        if (!v.faults.empty()) {
            failing.push_back(scriptName(s));
            for (const std::string& kind : kinds)
                ++byKind[kind].second;
            std::sort(v.reasons.begin(), v.reasons.end());
            v.reasons.erase(std::unique(v.reasons.begin(), v.reasons.end()), v.reasons.end());
            for (const std::string& reason : v.reasons)
                ++byReason[reason];
        }
        if (showAlways || (!v.faults.empty() && failing.size() <= scriptsShown))
            shown << report(s, line, result, v) << "\n";
    }

    std::string summary(double seconds) const
    {
        std::ostringstream text;
        text << scripts << " scripts in " << seconds << " s, " << failing.size() << " failing, " << excused
             << " rows with a wrong value no master could have told\n";
        for (const auto& [kind, counts] : byKind)
            text << "  " << kind << ": " << counts.second << " of " << counts.first << " scripts failing\n";
        for (const auto& [reason, count] : byReason)
            text << "  " << reason << ": " << count << " scripts\n";
        if (!failing.empty()) {
            text << "  failing (replay one with PARAMORA_SIM_SEED=<name>):";
            for (const std::string& name : failing)
                text << " " << name;
            text << "\n";
        }
        return text.str();
    }
};

class LineSimulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocateLinkBuffers();
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT})
            std::signal(signal, nameTheCrashedScript);
        LinkSink sink;
        sink.traceLine = [](std::string_view line) { trace.emplace_back(line); };
        installLinkSink(sink);
    }
    void TearDown() override
    {
        installLinkSink({});
        useLinePort(nullptr);
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT})
            std::signal(signal, SIG_DFL);
    }
};

TEST_F(LineSimulation, ScriptsThatOnceFailedHoldEveryRowOrCostOnlyTheRowTheirAnomalyFellOn)
{
    if (const std::optional<std::string> replay = environmentText("PARAMORA_SIM_SEED")) {
        const Script s = scriptNamed(*replay);
        Tally tally;
        tally.take(s, true);
        if (environmentText("PARAMORA_SIM_TIMELINE"))
            std::cout << timeline(s);
        std::cout << tally.shown.str();
        EXPECT_TRUE(tally.failing.empty()) << tally.summary(0);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    Tally tally;
    for (std::uint64_t seed : firstGenerationFailures)
        tally.take(makeFirstGenerationScript(seed), false);
    for (std::uint64_t seed : secondGenerationFailures)
        tally.take(makeScript(seed), false);
    const std::string summary = tally.summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::cout << summary;
    EXPECT_TRUE(tally.failing.empty()) << summary << "The first failing scripts:\n" << tally.shown.str();
}

// Not in the default run yet: about 1 fresh script in 5,100 still fails (tools/line-simulation.sh runs
// it, spread over the processors).
TEST_F(LineSimulation, DISABLED_FreshScriptsHoldEveryRowOrCostOnlyTheRowTheirAnomalyFellOn)
{
    if (environmentText("PARAMORA_SIM_SEED"))
        GTEST_SKIP() << "one script replayed";
    const std::optional<std::string> from = environmentText("PARAMORA_SIM_FRESH");
    const std::uint64_t first = from ? std::stoull(*from) : std::random_device{}() % 1'000'000'000ULL + 100'000;
    const std::optional<std::string> asked = environmentText("PARAMORA_SIM_SCRIPTS");
    const long count = asked ? std::stol(*asked) : defaultFreshScripts;
    std::cout << "fresh scripts 2:" << first << " to 2:" << first + static_cast<std::uint64_t>(count) - 1 << "\n";
    const auto started = std::chrono::steady_clock::now();
    Tally tally;
    for (long n = 0; n < count; ++n)
        tally.take(makeScript(first + static_cast<std::uint64_t>(n)), false);
    const std::string summary = tally.summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::cout << summary;
    EXPECT_TRUE(tally.failing.empty()) << summary << "The first failing scripts (add each to the fixed ones):\n" << tally.shown.str();
}

// A device that does not serve the first registers asked and answers the rest later than the
// time-out (as late as the wait after the attempts covers), reads and writes, one request at a time
// or not. Once a whole wait has passed in silence, rows no longer wait their whole waits (a silent
// device would cost each row (2n + 1) time-outs); with nothing yet known of the device, the first
// row it answers later than its attempts may then fail: never with another row's value.
TEST_F(LineSimulation, ADeviceSilentAtFirstThenLateShowsNoRowAnotherRowsValue)
{
    int failing = 0;
    std::ostringstream shown;
    for (bool oneAtATime : {false, true})
        for (bool write : {false, true})
            for (int attempts : {1, 2, 3})
                for (std::int64_t latencyUs : {110'000, 180'000, (2 * attempts + 1) * 85'000}) {
                    Script s;
                    s.seed = 1;
                    s.line.baud = 115200;
                    s.line.oneAtATime = oneAtATime;
                    s.line.latencyUs = latencyUs;
                    s.attempts = attempts;
                    s.waitTimerMs = 100;
                    for (int r = 0; r < 25; ++r) {
                        Row row{write, static_cast<std::uint16_t>(0x400 + r), 1, {}};
                        if (write)
                            row.values.push_back(static_cast<std::uint16_t>(0x5000 + r));
                        s.rows.push_back(row);
                        s.busyUs.push_back(3000);
                        if (r < 10)
                            s.line.silentRegisters.insert(row.reg);
                    }
                    failing += failsItsJudge(s, shown);
                }
    EXPECT_EQ(failing, 0) << shown.str();
}

// A sweep's script: one-register reads from 0x400 on, on a 115200-baud line, the program busy 3 ms
// after each row; the sweep sets the device's pace and the fault.
Script sweepScript(std::uint64_t seed, bool ascii, int attempts, std::int32_t waitTimerMs, int reads)
{
    Script s;
    s.seed = seed;
    s.line.seed = seed;
    s.line.baud = 115200;
    s.line.ascii = ascii;
    s.attempts = attempts;
    s.waitTimerMs = waitTimerMs;
    for (int r = 0; r < reads; ++r) {
        s.rows.push_back(Row{false, static_cast<std::uint16_t>(0x400 + r), 1, {}});
        s.busyUs.push_back(3000);
    }
    return s;
}

// A device quick for its first answers (as at Connect) that then takes one request at a time and
// answers later than the whole wait, its first slow answer later still by a few ms: each answer
// then comes a little after the next row's frame, later than the quick device ever answered. Read
// as it came, such a reply is late for this device (a busy machine adds nothing to it) and may be
// the unanswered frame's: the rows it may cost are the judge's, never a chain.
TEST_F(LineSimulation, ADeviceQuickAtFirstThenSlowerThanItsWholeWaitStartsNoChain)
{
    int failing = 0;
    std::ostringstream shown;
    for (bool ascii : {false, true})
        for (int attempts : {1, 2, 3})
            for (std::int64_t pastTheWaitUs : {20'000, 50'000, 100'000, 150'000})
                for (std::int64_t lateUs = 0; lateUs <= 10'000; lateUs += 500)
                    for (bool punctual : {false, true}) {
                        Script s = sweepScript(static_cast<std::uint64_t>(lateUs + 1), ascii, attempts, 100, 8);
                        s.line.oneAtATime = true;
                        s.line.punctualMachine = punctual;
                        s.line.latencyUs = 1000;
                        s.line.paceChanges.push_back({3, (2 * attempts + 1) * 100'000 + pastTheWaitUs, 0});
                        s.line.anomalies.push_back({.kind = Kind::spike, .frame = 3, .amountUs = lateUs});
                        failing += failsItsJudge(s, shown);
                    }
    EXPECT_EQ(failing, 0) << shown.str();
}

// A copy of a read's answer that comes in the next read's wait, saying what that read said, where
// the next read's own frame is lost: come sooner than the device answers, it is most likely a copy,
// and the read is asked again once its time-out has passed with nothing after it. Every gap from
// the answer to four times the device's latency, one request at a time or not, the program woken
// on time (woken late, a copy a few ms sooner than a quick device looks like its answer): no row
// shows the copy, and none after it another row's value.
TEST_F(LineSimulation, AQuickCopyInTheWaitOfAReadWhoseFrameIsLostIsNeverShown)
{
    int failing = 0;
    int scripts = 0;
    std::ostringstream shown;
    constexpr int copiedFrame = 5;
    for (bool ascii : {false, true})
        for (bool oneAtATime : {false, true})
            for (int attempts : {1, 2})
                for (std::int64_t latencyUs : {5'000, 10'000, 20'000, 40'000})
                    for (std::int64_t gapUs = 0; gapUs <= 4 * latencyUs; gapUs += latencyUs / 20) {
                        Script s = sweepScript(static_cast<std::uint64_t>(gapUs + 1), ascii, attempts, 200, 10);
                        s.line.oneAtATime = oneAtATime;
                        s.line.punctualMachine = true;
                        s.line.latencyUs = latencyUs;
                        s.line.anomalies.push_back({.kind = Kind::copy, .frame = copiedFrame, .amountUs = gapUs});
                        s.line.anomalies.push_back({.kind = Kind::lost, .frame = copiedFrame + 1});
                        ++scripts;
                        failing += failsItsJudge(s, shown);
                    }
    EXPECT_EQ(failing, 0) << "of " << scripts << " scripts\n" << shown.str();
}

// A device that answered once, at any pace from prompt to past a time-out (its answer time then
// short of two) and one request at a time or not, and then fell silent, read with 1 to 3 attempts
// on a machine that wakes the program on time or late, and once stops it in a row's wait past its
// attempts and beyond that wait's end. Once two rows have shown the device silent, each row's wait
// past its attempts is planned to a time-out at most, and the trace says so beside how long the
// wait really took (the stop shows in that); what a row's waits ran past their plan is no more than
// the machine took from the program in that row (on time, the stop alone).
TEST_F(LineSimulation, ASilentDevicesWaitsAreTracedAsPlannedBesideWhatTheMachineMadeOfThem)
{
    constexpr int rows = 26, stoppedRow = 12, shownSilentAfter = 3;
    constexpr std::int64_t stopUs = 90'000;
    std::vector<Script> scripts;
    for (int attempts : {1, 2, 3})
        for (std::int64_t firstAnswerUs : {10'000, 60'000, 95'000, 105'000, 115'000, 125'000})
            for (bool oneAtATime : {false, true})
                for (bool punctual : {false, true}) {
                    Script& s = scripts.emplace_back();
                    s.seed = scripts.size();
                    s.line.seed = s.seed;
                    s.line.punctualMachine = punctual;
                    s.line.latencyUs = firstAnswerUs;
                    s.line.oneAtATime = oneAtATime;
                    s.attempts = attempts;
                }
    int failing = 0;
    std::ostringstream shown;
    for (Script& s : scripts) {
        for (int r = 0; r < rows; ++r) {
            s.rows.push_back({false, static_cast<std::uint16_t>(0x400 + r), 1, {}});
            s.busyUs.push_back(12'000);
            if (r > 0)
                s.line.silentRegisters.insert(s.rows.back().reg);
        }
        // The first row's frames until its answer came (a frame each time-out, as many as it has),
        // then its attempts a row: 160 ms after the stopped row's last frame.
        const int firstRowFrames = std::min(s.attempts, 1 + static_cast<int>(s.line.latencyUs / (s.waitTimerMs * 1000)));
        const int stoppedFrame = firstRowFrames + (stoppedRow - 1) * s.attempts + s.attempts - 1;
        s.line.anomalies.push_back({.kind = Kind::stop, .frame = stoppedFrame, .amountUs = 160'000, .lengthUs = stopUs});
        SimulatedLine line(s.line);
        const ScriptRun result = run(s, line);
        Verdict v = judge(s, line, result.outcomes);
        if (result.runaway || result.outcomes.size() != rows || static_cast<int>(line.frames().size()) <= stoppedFrame ||
            line.frames()[stoppedFrame].row != stoppedRow)
            v.faults.push_back("the script did not run as laid out");
        for (int r = shownSilentAfter; r < static_cast<int>(result.outcomes.size()); ++r) {
            const RowOutcome& o = result.outcomes[static_cast<std::size_t>(r)];
            int timeOuts = 0, waits = 0, pastPlanMs = 0;
            TracedWait pastAttempts;
            for (std::size_t i = o.traceFrom; i < o.traceTo; ++i) {
                timeOuts += trace[i] == "Превышено время ожидания";
                const std::optional<TracedWait> wait = tracedWait(trace[i]);
                if (!wait)
                    continue;
                ++waits;
                pastPlanMs += wait->waitedMs - wait->plannedMs;
                if (timeOuts == s.attempts) {
                    pastAttempts.waitedMs += wait->waitedMs;
                    pastAttempts.plannedMs += wait->plannedMs;
                }
            }
            const std::string row = "row " + std::to_string(r) + ": ";
            if (pastAttempts.plannedMs > s.waitTimerMs)
                v.faults.push_back(row + "planned " + std::to_string(pastAttempts.plannedMs) + " ms past its attempts");
            if (r == stoppedRow && pastAttempts.waitedMs <= s.waitTimerMs)
                v.faults.push_back(row + "the stop does not show in its wait past its attempts");
            // Each wait's length and plan are whole milliseconds, each rounded down.
            const std::int64_t machineMs = (line.lostToTheMachineUs(r) + (r == stoppedRow ? stopUs : 0)) / 1000 + waits;
            if (pastPlanMs > machineMs)
                v.faults.push_back(row + "its waits ran " + std::to_string(pastPlanMs) + " ms past their plan, where the machine took " +
                                   std::to_string(machineMs) + " ms");
            if (!v.faults.empty() && v.rowsShown.empty())
                v.rowsShown.push_back(r);
        }
        if (!v.faults.empty()) {
            ++failing;
            shown << report(s, line, result, v) << "\n";
        }
    }
    EXPECT_EQ(failing, 0) << shown.str();
}

}  // namespace
