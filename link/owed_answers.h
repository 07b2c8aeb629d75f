#pragma once
// The line's record of the answers the request in hand is still owed, and of this device's pace.
// A read reply names no register, so it is taken as the request's own only where nothing else on
// the line can account for it:
//
// 1. Form. Its function (or that function's exception) is the request's, and a write's echo names
//    the request's register and value. One of an earlier request's form is set aside; one of no
//    request's form is the device's answer, shown as what is wrong with the attempt. Every attempt
//    asks the same: a whole answer to a later attempt that says otherwise than the first is not
//    the request's.
// 2. Not too soon. It came no sooner after the request's next unanswered frame than this device
//    answers (`soonestAnswerUs`, from its quickest recent answers), and no sooner after the reply
//    before it than the device can give two answers. Sooner, it is an earlier frame's answer or a
//    copy. A reply the same as the last one taken, sooner after it than the device usually
//    answers, may be its copy: it is taken only as in doubt (3).
// 3. No doubt. Once an answer has been given up on (its deadline passed), or a reply came that
//    nothing was owed or of an earlier request's form, the line is in doubt: a reply is taken only
//    once the line has stayed quiet after it for as long as this device takes to answer
//    (`answerTimeUs`) and, where it may be the answer given up on, as long as that one would then
//    have taken (the device may have got slower). A further reply in that time is in doubt, unless
//    it is one the request's other frames are owed (a late device answers each attempt in turn).
//    A reply so taken ends the doubt: a device answers in turn.
// A reply in doubt: the line is waited quiet as long as the device takes to answer, nothing owed
// is kept, and the request is asked again on a line that then carries nothing but its answers
// (where a reply sooner than the device's pace may be its own: the device got quicker). Where every
// frame sent has had a reply by then, the doubt is over. A reply read before the request's first
// frame went out answers an earlier frame: set aside, and the line is in doubt. Nothing is asked on
// a line in doubt before it has been quiet that long (a device that takes one request at a time is
// still busy with the answer given up on).
//
// Time. A reply came after the line was last seen quiet and by the time it was read: where the
// program was not listening (busy, or stopped) that span is long, and the reply is judged by both
// ends. Only a reply read while the program listened teaches the device's pace, taken as the
// answer to its request's first frame. Each frame is owed its answer until a deadline fixed when
// the attempts end and fixed anew as its answers come, each given at least as long as the
// request's first answer took; a request with no answer is awaited (2n + 1) time-outs from its
// first frame, as far-late devices answer, unless the device let two whole waits pass in silence.
// Queries change nothing: time moves the record on in `advance`. No clock and no port: every time
// is given, so every rule can be tried at any time.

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
    std::uint32_t content = 0;  // a digest of its bytes: a copy has the same
    bool intact = true;         // its check (CRC or LRC) holds
    int length = 0;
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

// When a reply came: after `afterUs`, when the line was last seen quiet, and by `heardUs`; one
// further into a burst than its first byte came that much later. `burstUs`: its burst's first byte.
struct ReplyTime {
    std::int64_t afterUs = 0;
    std::int64_t heardUs = 0;
    std::int64_t burstUs = 0;
    // Read while the program listened: its time is known to within a wake-up.
    bool live() const { return heardUs - afterUs <= liveWithinUs; }
    static constexpr std::int64_t liveWithinUs = 10'000;
};

enum class Pairing {
    Own,            // the request's own: taken
    OwnOnceQuiet,   // the request's own if the line stays quiet after it: the line is in doubt
    OtherForm,      // of no request's form: the device's answer, whose checks say what is wrong
    SetAside,       // an earlier frame's: read before the request's first frame, or of an earlier request's form
    Doubtful,       // the line must be waited quiet and the request asked again
};

struct NotedReply {
    Pairing pairing = Pairing::Own;
    std::int64_t replyMs = 0;  // from the frame it answers, or from the request's latest frame
};

class OwedAnswers {
public:
    static constexpr std::int64_t noDeadline = std::numeric_limits<std::int64_t>::max();

    // A new request at `nowUs`, of `attempts` of `waitTimerMs` each at most. What the one before
    // still owed is given up.
    void ask(std::int64_t nowUs, const QuestionForm& form, std::int32_t waitTimerMs, int attempts);
    void frameSent(std::int64_t nowUs);
    // A whole frame of another address at `nowUs`: it answers none of ours, but where one met each
    // frame the line answered each in its time, as a device set to another address would.
    void otherFrameHeard(std::int64_t nowUs);
    // The attempts are over at `nowUs`: the frames still owed get their deadline (see
    // answersDueUs), and one with no reply yet at least (2n + 1) time-outs from its first frame, as
    // late as far-late devices answer. Where the device let two whole waits in a row pass in
    // silence, a request with no reply is waited for only as long as the device takes to answer;
    // with nothing known of it, a time-out more than its attempts.
    // Only the first call counts.
    void attemptsEnded(std::int64_t nowUs);
    // Time has come to `nowUs`: frames past their deadline are given up, and a doubt outlasted.
    void advance(std::int64_t nowUs);

    // Whose a reply of `form` is (see above), counted against the frame it answers where it is
    // the request's own.
    NotedReply noteReply(const ReplyTime& time, const ReplyForm& form);
    // The line stayed quiet after a reply taken OwnOnceQuiet: it is the request's own, and the
    // doubt is over.
    void quietConfirmed(std::int64_t nowUs);
    // The line was waited quiet after a doubt: nothing sent before is owed any more.
    void resynchronised(std::int64_t nowUs);
    // A reply heard while the line was waited quiet: set aside, it keeps the line from being quiet.
    void heardAside(std::int64_t nowUs);
    // Until when the line must stay quiet after a reply taken OwnOnceQuiet (and the answers to the
    // request's other frames that followed it) for it to be the request's own.
    std::int64_t confirmQuietUntilUs() const { return confirmUntilUs; }
    // Until when the line must stay quiet before a request goes out on a line in doubt.
    std::int64_t quietUntilUs() const;
    // A new port, a new device: nothing is owed, nothing is known of it.
    void forget();

    // Until when the request in hand is owed an answer: noDeadline while its attempts go on or
    // once nothing is owed.
    std::int64_t inHandDeadlineUs() const;
    bool owesAnything() const;
    bool inDoubt() const { return doubt; }
    // A request is not sent on a line in doubt before it has been quiet as long as the device takes
    // to answer: one that takes a request at a time may still be busy with what was given up. With
    // nothing known of the device, only where it has said something since the request the doubt is
    // about went out and has not let a whole wait pass in silence since (a silent device would
    // otherwise cost every request a whole wait more).
    bool waitQuietBeforeAsking() const { return doubt && (latencyKnown() || heardInDoubt); }
    int framesSent() const { return static_cast<int>(frames.size()); }
    // The last frame sent on the line, or -1 before any: before it nothing can be owed.
    std::int64_t lastFrameSentUs() const { return lastFrameUs; }
    bool anythingAsked() const { return lastFrameUs >= 0; }
    int repliesCounted() const { return replies; }

    // The device's pace, from its recent first answers read live; latencyKnown() false before any.
    bool latencyKnown() const { return !recentLatenciesUs.empty(); }
    // No answer comes sooner after its frame than the quickest recent one, less half the swing
    // of the recent ones (a device whose pace swings may answer sooner yet) and what the program's
    // and the terminal's wake-ups may take from it (a quarter of it at most); never less than half
    // the quickest.
    std::int64_t soonestAnswerUs() const;
    // How long this device takes to answer at most: half as long again as the slowest recent
    // answer (but an odd one), and what a busy machine may add. Also how long the line must stay quiet to settle a doubt;
    // with nothing known, as long as the last request's whole wait.
    std::int64_t answerTimeUs() const;

private:
    struct Frame {
        std::int64_t sentUs = 0;
    };
    // How the reply fits the next frame owed by its time.
    enum class Fit { No, Maybe, Sure };
    Fit fitsNextFrame(const ReplyTime& time) const;
    std::int64_t soonestNextAnswerUs(std::int64_t frameUs) const;
    std::int64_t usualAnswerUs() const;
    // The recent answer times at a rank, in eighths from the quickest (4: the median); the slowest
    // is taken an eighth from the top, so that one odd answer does not set the pace.
    std::int64_t answerAtRankUs(int eighths) const;
    std::int64_t slowestUs() const;
    void taken(const ReplyTime& time, const ReplyForm& form);
    std::int64_t countReply(const ReplyTime& time, const ReplyForm& form, bool learn);
    std::int64_t latencyOf(std::int64_t replyUs) const;
    void learnLatency(std::int64_t latencyUs);
    // The deadline of the frames still owed: one answer time each, in turn, from the later of the
    // first one's sending and the last answer counted (a device that takes one request at a time
    // begins on a frame only after the one before), and no sooner than `floorUs`. Each is given at
    // least as long as the request's first answer took from its first frame.
    std::int64_t answersDueUs(std::int64_t floorUs) const;
    void beginDoubt(std::int64_t sinceUs);
    // Nothing sent for the request in hand, nothing owed it.
    void clearFrames();
    // Until when the line must stay quiet after a reply in doubt at `time`: as long as the device
    // takes to answer and, where it may be the answer to the frame given up on, as long as that
    // one took.
    std::int64_t confirmationUs(const ReplyTime& time) const;

    QuestionForm form;
    std::deque<QuestionForm> earlierForms;  // of the requests before it, latest first
    std::vector<Frame> frames;
    int replies = 0;                  // counted against frames[0 .. replies)
    std::int64_t firstAnswerTookUs = -1;  // from its first frame to its first reply counted, or -1
    ReplyForm firstReply;                 // ... and what that reply was
    std::int64_t deadlineUs = noDeadline;
    bool attemptsOver = false;
    bool givenUp = false;
    int othersHeard = 0;              // whole frames of another address heard while it was in hand
    std::int64_t timeOutUs = 0;
    int attempts = 1;
    std::int64_t waitUs = 0;          // a whole wait, while nothing is known of the device: (2n + 1) time-outs

    std::int64_t lastFrameUs = -1;    // the last frame sent (any request), or -1
    std::int64_t lastReplyUs = -1;    // the last reply counted (any request), or -1
    std::int64_t lastReplyAfterUs = -1;  // ... the line last seen quiet before it
    std::int64_t lastReplyBurstUs = -1;  // ... its burst's first byte
    std::int64_t lastReplyFrameUs = 0;
    bool lastReplyLive = false;
    std::int64_t lastHeardUs = -1;    // the last reply heard, counted or not
    std::uint32_t lastTakenContent = 0;  // the last reply taken as a request's own, and when
    std::int64_t lastTakenUs = -1;
    bool doubt = false;
    bool heardInDoubt = false;  // a reply was heard in doubt, or since the request the doubt is about went out,
                                // and no whole wait has passed in silence since
    // Until when an answer given up on may still come, as late as a far-late device answers: a
    // reply before then is taken only once the line has stayed quiet after it.
    std::int64_t farLateUntilUs = 0;
    // The first frame of the last request given up on that had no answer, and until when its answer
    // may come, unless a reply since was confirmed by the line's quiet.
    struct {
        std::int64_t sentUs = 0;
        std::int64_t untilUs = 0;
    } givenUpFrame;
    std::int64_t confirmUntilUs = 0;
    std::int64_t doubtSinceUs = 0;
    bool pending = false;             // a reply waits for the line's quiet
    std::int64_t pendingLatencyUs = -1;  // what it teaches of the device's pace once taken, or -1
    ReplyTime pendingTime;
    ReplyForm pendingForm;
    bool fresh = true;                // waited quiet (or new): nothing but the request's answers can come
    int silentWaits = 0;              // whole waits in a row that passed with no reply, and nothing heard since
    // Frames sent and replies heard (counted or not) since the line was last known to owe nothing.
    std::int64_t framesOut = 0;
    std::int64_t repliesHeard = 0;

    std::deque<std::int64_t> recentLatenciesUs;
};

// The one line's: the program's port.
inline OwedAnswers lineAnswers;
