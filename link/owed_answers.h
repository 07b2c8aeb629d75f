#pragma once
// The line's record of the frames it has sent whose answers may still come, whichever request sent
// them, and of how late this device answers. A request may end before its answers come (its wait
// skipped for a silent device, or given up), so the record is the line's, not one request's. It
// says which request a reply answers: by its form (function, a write's echo) and by its time (a
// device answers no sooner after a frame than its recent answers have come, and its answers to
// earlier frames come no later than it ever answers), counting replies in the order the frames
// went out. Where both the request in hand and an earlier one could have it, it is in doubt.
// No clock and no port: every time is given, so every rule can be tried at any time.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

// What a reply's bytes say of the request it answers.
struct ReplyForm {
    std::uint8_t function = 0;
    bool hasEcho = false;  // a one-register write's echo (functions 5 and 6) names its register and value
    std::uint16_t echoRegister = 0;
    std::uint16_t echoValue = 0;
};

// What a request asks, as far as a reply can show it.
struct QuestionForm {
    std::uint8_t function = 0;
    bool hasEcho = false;  // functions 5 and 6: the echo must repeat register and value
    std::uint16_t echoRegister = 0;
    std::uint16_t echoValue = 0;

    // Whether a reply of that form can answer this question: its function or that function's
    // exception, and a write's own echo. A function no request sends (a device's own error reply)
    // excludes nothing.
    bool answeredBy(const ReplyForm& reply) const;
};

// Frames that asked one question: a request's attempts (or those it made again once the line was
// quiet). Every frame asks the same, so any of their answers answers the question.
struct AskedFrames {
    QuestionForm form;
    std::vector<std::int64_t> frameUs;  // when each frame had gone out
    int repliesSeen = 0;
    std::int64_t firstReplyUs = 0;
    std::int64_t lastReplyUs = 0;
    // With no reply yet: how long it is owed an answer. Open while the attempts go on.
    std::int64_t owedUntilUs = std::numeric_limits<std::int64_t>::max();
    std::int64_t attemptsEndUs = 0;
    int othersHeard = 0;          // whole frames of another address heard while it was in hand
    bool waitSkipped = false;     // a silent device's: not waited for beyond what its latency says
    std::int64_t givenUpUs = -1;  // when its time passed (no later reply is counted as its), or -1

    int framesSent() const { return static_cast<int>(frameUs.size()); }
    bool givenUp() const { return givenUpUs >= 0; }
    bool owes() const { return !givenUp() && repliesSeen < framesSent(); }
};

enum class Pairing {
    Own,       // the question in hand's
    Earlier,   // an earlier question's late answer
    Doubtful,  // either's, or a further answer no frame is owed: the line must be waited quiet
};

struct NotedReply {
    Pairing pairing = Pairing::Own;
    std::int64_t replyMs = 0;  // from the frame it answers (by count), or the latest it could
};

class OwedAnswers {
public:
    static constexpr std::int64_t noDeadline = std::numeric_limits<std::int64_t>::max();

    // A new question at `nowUs`, in hand until the next one. The one in hand before is over; with
    // its wait never begun (the port went away) nothing more is owed to it.
    AskedFrames& ask(std::int64_t nowUs, const QuestionForm& form = {});
    AskedFrames& inHand() { return questions.back(); }
    void frameSent(std::int64_t nowUs);
    // The attempts are over at `nowUs`, after `attempts` of `waitTimerMs` each at most; until then
    // every frame of the question may be answered. With no reply yet it is owed an answer for as
    // long again as the attempts took and one time-out more, and at least (2 × attempts + 1)
    // time-outs from its first frame. Where the device is silent its wait is skipped: only what
    // its latency says is waited for. Only the first call counts.
    void attemptsEnded(std::int64_t nowUs, std::int32_t waitTimerMs, int attempts);

    // A reply of `form` whose burst's first byte came at `nowUs` (the replies of one burst share
    // it); `live` when it came while the line was listened to (not found waiting after the program
    // was busy between requests). Says whose it is, and counts it
    // against the frame it answers; a doubtful one is counted against nothing.
    NotedReply noteReply(std::int64_t nowUs, const ReplyForm& form, bool live);
    // A whole frame at `nowUs` that answers none of our questions (another address): counted
    // against nothing, but a device that takes one request at a time may have been sending it, and
    // begins on the next frame only after it.
    void otherFrameHeard(std::int64_t nowUs);

    // Whether an answer may still come at `nowUs`: some frame is owed one, or a question was given
    // up so recently that its answer may still be on its way.
    bool answerMayCome(std::int64_t nowUs);
    bool owesAnything(std::int64_t nowUs) { return earliestDeadlineUs(nowUs) != noDeadline; }
    // How long to wait for the next answer owed: of any question, of the one in hand, of those
    // before it. noDeadline when none is owed.
    std::int64_t earliestDeadlineUs(std::int64_t nowUs);
    std::int64_t inHandDeadlineUs(std::int64_t nowUs);
    std::int64_t earliestEarlierDeadlineUs(std::int64_t nowUs);

    // How long the line must stay quiet before nothing it carries can still answer a frame sent,
    // after a doubt about the reply that came at `replyUs`.
    std::int64_t quietPeriodUs(std::int64_t replyUs) const;
    // Frames on the line whose answers may still come: each may keep the line busy a quiet period.
    int framesInDoubt(std::int64_t nowUs);
    // The line has been quiet that long: nothing is owed, the count starts afresh. What the device
    // showed of its latency stays.
    void resynchronised(std::int64_t nowUs);
    // A new port, a new device: nothing is owed, nothing is known of it.
    void forget();

    // The device let a whole wait for a question's answer pass in silence and has said nothing
    // since: it is silent, not late, and its next unanswered question's wait is skipped.
    bool deviceSilent = false;

    // What the device's answers have shown of its latency, in µs; latencyKnown() false before any.
    bool latencyKnown() const { return !recentLatenciesUs.empty(); }
    // No answer comes sooner than half as long as the last one took, less what the program's and the
    // terminal's own wake-ups may take from it.
    std::int64_t soonestAnswerUs() const { return std::max<std::int64_t>(lastLatencySampleUs / 2 - wakeUpSlackUs, 0); }
    static constexpr std::int64_t wakeUpSlackUs = 5'000;
    // A first answer comes no later after the frame it answers than a quarter more than the
    // longest of the recent ones.
    std::int64_t latestFirstAnswerUs() const;
    // An answer to a frame sent before others comes no later than twice that: a device that
    // takes one request at a time answers a frame that waited in it only after the one before.
    std::int64_t latestAnswerUs() const;

private:
    // Until when `asked` is owed its next answer, and how long the engine waits for it (a
    // skipped wait: only what the device's latency says).
    std::int64_t owedUntilUs(const AskedFrames& asked) const;
    std::int64_t waitUntilUs(const AskedFrames& asked) const;
    // Questions whose time has passed by `nowUs` are given up for good: a later reply, which moves
    // the line's deadlines on, must not make one of them owed again.
    void giveUpPassed(std::int64_t nowUs);
    std::int64_t earliestDeadlineUs(std::int64_t nowUs, std::size_t questionCount);
    // How long after being given up a question's answer may still be on its way.
    std::int64_t afterlifeUs(const AskedFrames& asked) const;
    bool mayStillBeAnswered(const AskedFrames& asked, std::int64_t nowUs) const;
    // Whether `asked`, an earlier question, could have a reply at `nowUs` by the device's latency.
    bool lateAnswerFits(const AskedFrames& asked, std::int64_t nowUs) const;
    // Counts the reply at `nowUs` against the next frame `asked` owes; returns when that frame went out.
    std::int64_t countAgainst(AskedFrames& asked, std::int64_t nowUs, bool live);
    void learnLatency(const AskedFrames& asked, std::int64_t nowUs);
    // Whether a live reply at `nowUs`, which the count would give to the frame sent at `frameUs`,
    // came in one burst with the last one: a doubled answer.
    bool doubledAnswer(std::int64_t nowUs, std::int64_t frameUs, bool live) const;

    std::deque<AskedFrames> questions;
    std::int64_t lastReplyUs = -1;          // the line's last reply counted, or -1
    std::int64_t lastFrameHeardUs = -1;     // the line's last whole frame, counted or not, or -1
    bool lastReplyLive = false;
    std::int64_t lastReplyFrameUs = 0;      // the frame it was counted against
    std::int64_t lastLatencyUs = 0;         // the time the first answer of its question took
    std::int64_t lastLatencySampleUs = 0;
    std::deque<std::int64_t> recentLatenciesUs;  // the first answers of recent questions
};

// The one line's: the program's port.
inline OwedAnswers lineAnswers;
