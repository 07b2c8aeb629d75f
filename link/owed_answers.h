#pragma once
// The line's record of what each reply answers. A read reply names no register, so a reply is taken
// as the request's own only by its form and its time, and its time is judged against one estimate
// of this device's answer time, learned from its recent answers.
//
// The estimate. An answer's time runs from its frame going out to its first byte heard. The record
// keeps the times of the device's last 8 answers to frames sent alone (nothing else owed on the
// line; of the last 16 too, for how far it swung lately), and apart from them the times of answers
// since to frames that waited their turn, or were given up on (queued). Only a span the program
// listened to throughout teaches, and only where the reply was read within 10 ms, or an eighth of
// the span, of when it may have come; or where it was heard sooner after its frame than the soonest
// answer, however read (by its latest time). From the last 8, leaving out those up to the last one
// over three times as slow as each of at least 6 answers since, or of all but one of at least 7
// (the device got quicker, and answered late once meanwhile), and one
// odd answer (further from the rest than they spread, and over twice the next slowest and twice the
// slowest queued, or under a third of the next quickest and left in doubt: one taken as the answer
// it is shows how quick the device is, and so does one in doubt that the request's own answer,
// taken since, bears out by saying the same), n answers remain:
//   quick  = the quickest, or where quicker the quickest bound since the oldest of them from an
//            answer taken in turn with nothing but its request's frames before it: a later
//            attempt's answer (it took no less than the device's latency, whether it waited its
//            turn or not), or one the program could not time, from its frame's last sight going out
//            (taken at once, or once the line's quiet bore it out). A read's reply that may be a
//            copy (rule 3) gives its bound only once it counts, and none where it is not taken
//   slow   = the slowest, or the slowest queued where slower
//   spread = max((slowest - quick) * (n + 1) / (n - 1), slowest * 2 / (n + 2)), of the n alone
//            (n answers cover about (n - 1) / (n + 1) of a device's swing, and say little at all)
// An answer no slower than the slowest of the last 8 clears the queued ones: they were slow for
// their wait. W is the time-out, a attempts, the whole wait (2a + 1) W; the reply's own time on the
// line is r.
//
// | limit                           | formula                                                      |
// |---------------------------------|--------------------------------------------------------------|
// | soonest answer `soonestAnswerUs`| quick - spread - 2 ms; 0 below 2 ms or with nothing known     |
// | answer time `answerTimeUs`      | slow + spread / 2 + 1 ms; nothing known: the whole wait, or  |
// |                                 | W once two whole waits passed in silence                     |
// | longest `longestAnswerUs`       | the answer time, or the slowest answer kept where slower     |
// | may take `mayTakeUs(t)`         | t * 3/2 + 20 ms: an answer seen to take t, with its swing and |
// |                                 | a busy machine                                               |
// | quiet `quietUs`                 | mayTake(longest)                                             |
// | a frame's latest answer         | max(sent, latest(frame before) + r) + answer time; nothing   |
// |                                 | known: first frame + answer time. Fixed when sent            |
// | a frame's deadline              | max(sent + W, latest, first frame + whole wait); after two   |
// |                                 | silent whole waits, sent + max(2W, answer time). Fixed when  |
// |                                 | sent                                                         |
// | an answer given up on may come  | until first frame + max(whole wait, 2 * longest), and while  |
// |                                 | the device keeps talking: until a reply in doubt is taken    |
// |                                 | for it, one is confirmed by the line's quiet, or, past that  |
// |                                 | time, a later request's echo is taken (it answers in turn)   |
// | a reply in doubt is taken once  | quiet until heard + r + answer time (or, where longer, the   |
// | the line stays                  | answer time before the request's first reply taught); where  |
// |                                 | it may be an answer given up on that took t: max(last frame, |
// |                                 | heard) + mayTake(t)                                          |
// | a read's last word `lineFreeUs` | max(last frame, reply heard before the first taken) + answer |
// |                                 | time - soonest. A reply taken that took t > mayTake(answer   |
// |                                 | time then), or read as it came, surely (by 2 ms) over 3/2 of |
// |                                 | the answer time then or the slowest of the last 8 alone (an  |
// |                                 | odd one included) + 2 ms; unless the device swung that far   |
// |                                 | twice lately                                                 |
// |                                 | (t from 2/3 of the slowest of the last 8, an odd one         |
// |                                 | included, to mayTake(the lesser of that and the second       |
// |                                 | slowest of the last 16 alone)): also (that reply + r) +      |
// |                                 | mayTake(t) - soonest,                                        |
// |                                 | and first frame + min(whole wait, 8 * mayTake(t)) (the own   |
// |                                 | answer of a device slowing further). One taken that says     |
// |                                 | what one of the last 4 requests' replies said: with the      |
// |                                 | answer time before it taught where longer. One taken over    |
// |                                 | 2 ms sooner after its frame than the quickest of the last 8  |
// |                                 | taken: without - soonest, with the answer time before it     |
// |                                 | taught where longer, and from the reply heard before that    |
// |                                 | one where later; where it also says what one of the last 4   |
// |                                 | requests' replies to another question said, its frame seen   |
// |                                 | leaving on time and the line listened to since (a copy, most |
// |                                 | likely): at least until its time-out after that, and asked   |
// |                                 | again if nothing followed                                    |
// | quiet before asking             | max(doubt began, last reply, last frame) + quiet; a line that |
// |                                 | never falls quiet is given (frames unanswered + 2) * quiet   |
// | held for frames never answered  | last reply + mayTake(t), where a reply taken took over        |
// | (rule 6)                        | mayTake(slowest alone), or read as it came, surely over 3/2   |
// |                                 | of the answer time or the slowest of the last 8 alone (an odd |
// |                                 | one included), and t = when it came - the oldest such         |
// |                                 | frame, at most max(whole wait, 2 * longest); both the read's  |
// |                                 | last word and the quiet before asking. A read's reply in its  |
// |                                 | own time, that took t' after its frame: t = the longest of    |
// |                                 | the answer time, the slowest of the last 8 alone (an odd one  |
// |                                 | included) and w = when it came - max(oldest such frame, reply |
// |                                 | before), at most 8 * mayTake(max(longest, t')); past          |
// |                                 | max(whole wait, 2 * longest) only where it is the first reply |
// |                                 | since that frame and mayTake(that most) >= w. Nothing known   |
// |                                 | of the device: a read's reply after them, its first frame +  |
// |                                 | whole wait                                                   |
//
// The rule.
// 1. Form. A reply of the request's function (or its exception), and for a write the echo of its
//    register and value (or start and count), may be its own. One of an earlier request's form is set
//    aside, and so is an echo of another register or value while an earlier answer may still come;
//    one of no request's form is the device's answer, shown as what is wrong with the attempt, once
//    the line has stayed quiet after it as long as the device takes to answer (at once where nothing
//    shows yet how long that is; sooner than the soonest answer it is in doubt): a copy of another
//    request's answer is followed by the frame's own. Every attempt asks the same: a whole answer
//    that says otherwise than the first is not the request's.
// 2. Time. Replies answer the request's frames in turn: one is the next unanswered frame's only where
//    it came no sooner after it than the soonest answer (and was not seen while the frame was still
//    going out). Sooner, it is an earlier frame's answer or a copy, and the line is in doubt. A write's
//    echo that no request of the last few could have is the request's own whenever it came. A frame
//    whose deadline passed before a break in listening ended is not the one a reply after the break
//    answers: a program stopped past it saw the line quiet at every look since, and times the reply
//    from the attempt after.
// 3. A read's last word. After a read has its answer, the next frame waits until the read's last
//    frame is past its answer time less the soonest answer: should the reply taken have been a
//    copy, the read's own answer then comes before the next frame or sooner after it than the
//    device answers, never where the next request's own answer is due. A reply that says just what
//    one of the last few requests' replies said may be a copy of it: the answer time it taught, where
//    shorter than before it, never shortens that wait; one that is also surely quicker than any
//    recent answer, and another question's, is most likely a copy, and the read's own, from a device
//    that may have slowed just then, is awaited as long as its time-out lets the device take; should
//    nothing follow (its frame lost), the read is asked again rather than shown the copy. Asked
//    again on the line waited quiet, a reply that says what the reply so dropped said, or what one
//    left in doubt for coming sooner than the device answers said, is no copy of another's: a copy
//    follows its original, not each frame, and a device that got quicker says the same again. A reply
//    later than the pace allows may be an earlier frame's late answer, or the device may have got
//    that slow, and be slowing further: the read's own may then follow it, or come several times as
//    late (within the whole wait; a reply a few ms late for a busy machine costs a wait its size).
//    Read as it came, a reply is that late once surely past half again the device's slowest recent
//    answer: what a busy machine may add is for replies it kept the program from reading. Not where the
//    device answered about as slowly twice lately, the odd answer the pace leaves out and another
//    before it: it swings that far (a reply well quicker than that odd one, between it and the
//    pace, may still be a late answer or a copy as the device changes its pace). A reply sooner
//    after its frame than any of the device's recent answers taken (one left in doubt may be a copy
//    itself), by more than times can be told apart, may be a copy: the read then waits until its
//    own answer is due (after the reply before it too, one request at a time), and that answer,
//    saying otherwise, leaves the line in doubt. Such a reply
//    counts among the answers taken only once the next request's first frame goes out with nothing
//    heard since left in doubt or set aside: a copy taken never lowers what the next one is judged
//    by. So a copy or a late answer costs the row it fell on only where it comes within the answers
//    the device has shown after a read's frame, before the frame's own answer: it is taken (nothing
//    a master sees tells them apart).
// 4. Doubt. A reply nothing is owed, one set aside or one sooner than the soonest answer puts the
//    line in doubt; so does an answer given up on, while it may still come, and a reply heard back to
//    back after another as the line carried it (a copy, or an answer each frame its latency after it). In doubt a reply is
//    taken only once the line has stayed quiet after it as the table says; a further reply in that
//    time, but for the answers the request's other frames are owed, leaves both unpaired. A reply so
//    taken ends the doubt: a device answers in turn.
// 5. A reply in doubt. The line is waited quiet, nothing sent before is owed any more, and the
//    request is asked again; its frames that outnumber the replies heard since the first of them
//    went out, none of which was counted, join the frames never answered (rule 6): a device that
//    slowed just then may still answer them, and the request's next reply may be one's. Of those
//    replies, while frames before the request were never answered, one in doubt that says just what
//    one of the last 4 requests' replies said (another of its attempts' answer), or one later after
//    that first frame than the answer time, is the oldest such frame's answer (one request at a
//    time, a device answers in turn) and answers none of the request's. A reply sooner than the
//    soonest answer still counts among the answers the pace is read from: a device that got quicker
//    is followed once it has so answered twice, or once the request, asked again, takes its own
//    answer saying the same as that reply did. One that got quicker within what the pace allows is
//    followed once it has answered six times in a row over three times as quickly as it did before
//    (one late answer among them aside): its slower answers no longer set the pace.
// 6. Frames never answered. The frames a request leaves unanswered may still be answered, one
//    request at a time, however late: a device may be working through all it was asked. A reply
//    taken later after its frame than the device answers frames sent alone may then be the oldest
//    one's, and those after it follow, each as late: the line is held after each reply heard until
//    it has stayed quiet as long as that answer took (or the longest before it while they last), or
//    as many replies as frames unanswered have come. A write's echo taken in its own time shows the
//    device done with them. A read's reply in its own time may still be the oldest one's answer,
//    come as late as the read's own would have:
//    the read's own then follows it, as late as the device answered lately (an odd slow answer left
//    out of its pace too), or as long as the device may have worked on that oldest one (from when it
//    went out, or the reply before came, until this reply; while such an answer is still awaited, or
//    however long ago where the device has said nothing since: it may have worked on it all along),
//    and the line is held after it as long as that may take.
//    The line quiet through a hold shows the device done with them. A read's reply taken that late
//    stands only where another reply follows it in the hold, or where it came no later after the
//    request's latest frame than the device answers frames sent alone (that frame's own as much as
//    any): otherwise, the line quiet through the hold, its own frame may have been lost and the
//    reply the oldest one's answer, and the read is asked again. With nothing known of the device
//    yet, a read's reply after them is held as long as the read's own may come by its whole wait.
// A reply read while the program was not listening (stopped, busy) came some time between when the
// line was last seen quiet and when it was read: it is judged by both ends, and teaches no pace. So
// does a frame: it left between the last look that saw it going out and the first that saw it gone.
// A reply no frame can be shown to own (set aside, or heard with nothing owed) shows the device at
// least as slow as the time since the last frame out before it began.
// Queries change nothing: time moves the record on in `advance`. No clock and no port: every time is
// given, so every rule can be tried at any time.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

// What a reply's bytes say of the request it answers.
struct ReplyForm {
    std::uint8_t function = 0;
    bool hasEcho = false;  // a write's reply: it names its register and value (5, 6) or start and count (15, 16)
    std::uint16_t echoRegister = 0;
    std::uint16_t echoValue = 0;
    std::uint32_t content = 0;  // a digest of its bytes: a copy has the same
    bool intact = true;         // its check (CRC or LRC) holds
    int length = 0;
};

// What a request asks, as far as a reply can show it.
struct QuestionForm {
    std::uint8_t function = 0;
    bool hasEcho = false;  // a write: its reply must repeat register and value, or start and count
    // The frame's register and value, or start and count (a read's tell one request from another).
    std::uint16_t echoRegister = 0;
    std::uint16_t echoValue = 0;

    // Whether a reply of that form can answer this question: its function or that function's
    // exception, and a write's own echo. A function no request sends (a device's own error reply)
    // excludes nothing.
    bool answeredBy(const ReplyForm& reply) const;
};

// When a reply came: after `afterUs`, when the line was last seen quiet, and by `heardUs`; one
// further into a burst than its first byte came that much later. `burstUs`: its burst's first byte.
// `listenedSinceUs`: the program has looked at the line without a break since then.
struct ReplyTime {
    std::int64_t afterUs = 0;
    std::int64_t heardUs = 0;
    std::int64_t burstUs = 0;
    std::int64_t listenedSinceUs = 0;
    // Read while the program listened: its time is known to within a wake-up.
    bool live() const { return heardUs - afterUs <= liveWithinUs; }
    static constexpr std::int64_t liveWithinUs = 10'000;
};

enum class Pairing {
    Own,            // the request's own: taken
    OwnOnceQuiet,   // the device's answer to the request (its own, or of no request's form) if the line
                    // stays quiet after it: the line is in doubt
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

    // A new request at `nowUs`, of `attempts` of `waitTimerMs` each at most, whose reply takes
    // `replyTakesUs` on the line. What the one before still owed is given up.
    void ask(std::int64_t nowUs, const QuestionForm& form, std::int32_t waitTimerMs, int attempts, std::int64_t replyTakesUs);
    // `goingUs`: when it was last seen still going out (a program kept from running knows no better).
    void frameSent(std::int64_t nowUs, std::optional<std::int64_t> goingUs = std::nullopt);
    // A whole frame of another address: it answers none of ours, but where one met each frame and
    // nothing is known of this device, it may be set to that address: its frames are then owed no
    // longer than their attempts.
    void otherFrameHeard();
    // The attempts are over at `nowUs`: the request is done with the line at lineFreeUs().
    void attemptsEnded(std::int64_t nowUs);
    // Time has come to `nowUs`: frames past their deadline are given up.
    void advance(std::int64_t nowUs);

    // Whose a reply of `form` is (see above), counted against the frame it answers where it may be
    // the request's own.
    NotedReply noteReply(const ReplyTime& time, const ReplyForm& form);
    // The line stayed quiet after a reply taken OwnOnceQuiet: it is the request's own, and the
    // doubt is over.
    void quietConfirmed();
    // The line was waited quiet after a doubt, until `nowUs`: nothing sent before is owed any more.
    void resynchronised(std::int64_t nowUs);
    // A reply heard while the line was waited quiet: set aside, it keeps the line from being quiet.
    void heardAside(const ReplyTime& time);
    // Until when the line must stay quiet after a reply taken OwnOnceQuiet (and the answers to the
    // request's other frames that followed it) for it to be the request's own.
    std::int64_t confirmQuietUntilUs() const { return confirmUntilUs; }
    // Until when the line must stay quiet before a request goes out on a line in doubt.
    std::int64_t quietUntilUs() const;
    // A new port, a new device: nothing is owed, nothing is known of it.
    void forget();

    // Until when the request in hand must listen once its attempts are over: its frames' deadlines
    // while any is owed, and a read's last word. noDeadline while its attempts go on.
    std::int64_t lineFreeUs() const;
    // The read's reply taken may have been an earlier frame's answer, or a copy, and its own never
    // followed.
    bool takenMayBeEarlierAnswer() const { return takenMayBeEarlier; }
    // That reply is not taken: the line stayed quiet through the hold after it, so the device is
    // done with the frames before, whichever it answered.
    void takenAnswerDropped();
    bool owesAnything() const;
    bool inDoubt() const { return doubt; }
    // A request is not sent on a line in doubt before it has been quiet as long as the device takes
    // to answer: one that takes a request at a time may still be busy with what was given up. With
    // nothing known of the device, only where it has said something since the request the doubt is
    // about went out (a silent device would otherwise cost every request a whole wait more).
    bool waitQuietBeforeAsking() const { return doubt && (paceKnown() || heardInDoubt); }
    int framesSent() const { return static_cast<int>(frames.size()); }
    int repliesCounted() const { return counted; }
    // The last frame sent on the line, or -1 before any: before it nothing can be owed.
    std::int64_t lastFrameSentUs() const { return lastFrameUs; }
    bool anythingAsked() const { return lastFrameUs >= 0; }

    bool paceKnown() const { return !aloneUs.empty() || !queuedUs.empty(); }
    std::int64_t soonestAnswerUs() const;
    std::int64_t answerTimeUs() const;
    // The answer time, or the slowest of the recent answers where that took longer: how late an
    // answer may still come, once the line is in doubt.
    std::int64_t longestAnswerUs() const;
    std::int64_t quietUs() const { return mayTakeUs(longestAnswerUs()); }
    // How long an answer may take where one took `tookUs`: its swing and a busy machine.
    static std::int64_t mayTakeUs(std::int64_t tookUs) { return tookUs * 3 / 2 + busyMachineUs; }

    // What a busy machine may add to a device's answer time.
    static constexpr std::int64_t busyMachineUs = 20'000;

private:
    struct Frame {
        std::int64_t sentUs = 0;      // gone by then
        std::int64_t goingUs = 0;     // still going out then: it left between the two
        std::int64_t latestUs = 0;    // its own answer comes by then
        std::int64_t deadlineUs = 0;  // owed until then; once given up on, its answer may come until then
        // Sent with nothing else owed on the line: its answer's time is the device's alone, with no
        // wait behind an earlier frame's.
        bool alone = false;
        bool learned = false;  // given up on: a reply since has shown how long it may have taken
        // Sent with nothing owed before it but the request's own earlier frames: no answer given up
        // on, no reply in doubt.
        bool onlyOwnBefore = false;
    };
    // Before: it began before the frame was out (it teaches nothing of the frame's answer); No: sooner
    // after it than the device answers.
    enum class Fit { Before, No, Maybe, Sure };
    // How a reply fits the next unanswered frame by its time: sure where even the earliest it can
    // have come fits, maybe where only the latest does.
    Fit fitsNextFrame(const ReplyTime& time) const;
    // Counts a reply against the next unanswered frame: its span from that frame, in ms.
    std::int64_t count(const ReplyTime& time, const ReplyForm& form);
    // `taken`: the reply was taken as an answer, not left in doubt. True where it joined the answers
    // to frames sent alone.
    // `quickerThanPace`: heard sooner after the frame than the device answers, so that however read
    // (late, after a break in listening, its frame seen leaving only late) it shows the device
    // quicker than its pace, by its latest time.
    // What a reply taught: nothing, an answer that waited its turn (queued), or one to a frame sent alone.
    enum class Learned { Nothing, Queued, Alone };
    Learned learn(const Frame& frame, const ReplyTime& time, bool taken = true, bool quickerThanPace = false);
    // The reply waits for the line's quiet before it is taken; `timesTheDevice`: its time then shows
    // how long the device takes.
    NotedReply takenOnceQuiet(const ReplyTime& time, const ReplyForm& replyForm, bool backToBack, bool timesTheDevice);
    // Which of the request's owed frames a reply taken as its own answers (its index): the first
    // whose answer it can be by the pace known, else the first owed whose deadline had not passed
    // before the program's listening last broke off.
    std::size_t frameItAnswers(const ReplyTime& time) const;
    // Whether it came in the time the next owed frame's own answer is due, by the pace known.
    bool inOwnTime(const ReplyTime& time) const;
    void learnFromOwn(const ReplyTime& time);
    // Whether a reply to frame `frame` answers it in turn: the next one owed, with nothing but the
    // request's own frames before it and nothing in doubt.
    bool answeredInTurn(std::size_t frame) const;
    // An answer taken in turn that taught no pace still shows the device answers at least that soon.
    void boundQuickness(const Frame& frame, const ReplyTime& time, Learned learned, bool mayBeCopy);
    // A reply heard in doubt may be an answer given up on: it shows how long the device took. True
    // where it was taken for one.
    bool learnFromGivenUp(const ReplyTime& time);
    // Whether an answer given up on may still come at `atUs`.
    bool givenUpMayCome(std::int64_t atUs) const;
    void learnFromUnplaced(const ReplyTime& time);
    // A reply set aside or in doubt: the first answer given up on that may still come has come.
    void answerGivenUpHeard(const ReplyTime& time);
    void beginDoubt(std::int64_t sinceUs);
    struct Pace {
        std::int64_t quick = 0;
        std::int64_t slow = 0;
        std::int64_t spread = 0;
    };
    Pace pace() const;
    // The quickest of the last answers to frames sent alone that were taken: what a reply may be a
    // copy against (one left in doubt may be a copy itself). 0 where none was.
    std::int64_t quickestTakenUs() const;
    // The quickest of them was taken: it is no copy, and so never odd for being quick.
    bool quickestAloneTaken() const;
    // A reply that took `tookUs` came sooner than any of them, as they stood when it was heard, by
    // more than a time can be told apart: a copy, maybe.
    bool soonerThanAnyTaken(std::int64_t tookUs) const;
    // Nothing the request in hand sent is owed any more, and nothing it heard is counted.
    void forgetFrames();
    std::int64_t wholeWaitUs() const { return (2 * attempts + 1) * timeOutUs; }
    // How long after its frame an answer given up on may still come: the whole wait, or twice the
    // slowest the device answered lately.
    std::int64_t givenUpMayTakeUs() const { return std::max(wholeWaitUs(), 2 * longestAnswerUs()); }
    // How long after its frame a read's own answer is awaited where a reply taken took `tookUs`, later
    // than the pace allowed: the device may be slowing further.
    static std::int64_t lateOwnWaitUs(std::int64_t tookUs) { return 8 * mayTakeUs(tookUs); }

    // The request in hand.
    QuestionForm form;
    std::vector<Frame> frames;
    int replies = 0;  // frames[0 .. replies) have had their answer, or were lost
    int counted = 0;  // replies counted against them
    std::int64_t heardBeforeCountedUs = -1;  // the last reply heard before the first of them
    // Taken with nothing known of the device after frames left unanswered: the read's own answer
    // may come until then.
    std::int64_t ownMayFollowUntilUs = 0;
    struct RecentReply {
        QuestionForm asked;
        ReplyForm reply;
    };
    std::deque<RecentReply> recentReplies;  // the first reply each of the last few requests took, newest first
    std::int64_t answerBeforeCountedUs = 0;  // the answer time before the first of them taught
    // The slowest of them, where later than the device's pace then allowed, and when it was heard.
    std::int64_t oddLateTookUs = 0;
    std::int64_t oddLateHeardUs = 0;
    // Where one was taken sooner after its frame than any recent answer (a copy, maybe: the read's
    // own answer may yet come), the answer time before it taught anything.
    std::int64_t answerBeforeQuickUs = 0;
    // One such said just what a recent request's reply said: a copy of it, most likely.
    bool copyLikely = false;
    // What the request's frame was answered with before it was asked again, where that reply was
    // dropped as most likely a copy or left in doubt for coming sooner than the device answers: the
    // same reply once more, on the line waited quiet since, is its answer (a copy follows its
    // original, not each frame; a device that got quicker says the same again).
    std::optional<ReplyForm> tooSoonBefore;
    ReplyForm firstReply;
    bool attemptsOver = false;
    bool givenUp = false;  // its frames still unanswered are given up on
    int othersHeard = 0;  // whole frames of another address heard while it was in hand
    std::int64_t timeOutUs = 0;
    int attempts = 1;
    std::int64_t replyUs = 0;  // how long its reply takes on the line: one request at a time, the next waits for it
    bool asksRead = false;  // its reply names no register

    // The line.
    std::deque<QuestionForm> earlierForms;  // of the requests before it, latest first
    std::int64_t lastFrameUs = -1;
    std::int64_t lastFrameGoingUs = -1;  // ... when it was last seen still going out
    std::int64_t frameBeforeLastUs = -1;
    std::int64_t lastHeardUs = -1;  // the last reply heard, counted or not
    std::int64_t replyBeforeUs = -1;  // ... before the one in hand
    bool doubt = false;
    std::int64_t doubtSinceUs = 0;
    bool heardInDoubt = false;  // a reply came since the request the doubt is about went out
    // Frames given up on whose late answer may still come, in turn.
    std::deque<Frame> givenUpFrames;
    // Frames of requests done with the line whose answer never came, however long ago: one request
    // at a time, a device may still be working through them (rule 6).
    int unheard = 0;
    std::int64_t oldestUnheardSentUs = 0;
    // A reply taken while some were unheard: were it the oldest one's answer, it took this long, or,
    // come in the read's own time, the read's own answer takes up to an answer time after it.
    std::int64_t backlogTookUs = 0;
    // A read's reply taken that late, or a likely copy: it stands only where another reply follows it.
    bool takenMayBeEarlier = false;
    // The device is done with them.
    void doneWithUnheard();
    // The request in hand is done, or waited quiet after a doubt: the frames it left unanswered join
    // the unheard, but for as many as `mayHaveAnswered` replies heard since may have answered.
    void leaveUnheard(std::int64_t nowUs, int mayHaveAnswered = 0);
    // Replies heard since the request's first unanswered frame went out, not counted (set aside or
    // in doubt): each may be one of its frames' answers, but one that answers an earlier request's.
    int heardUncounted = 0;
    void noteUncounted(const ReplyTime& time, const ReplyForm* replyForm = nullptr);
    // With a frame of the request owed.
    bool answersAnEarlierRequest(const ReplyTime& time, const ReplyForm* replyForm) const;
    // Says just what one of the last 4 requests' replies said.
    bool saidByARecentReply(const ReplyForm& reply) const;
    // A reply counted that took `tookUs` after its frame and came by `cameUs`.
    void weighUnheard(std::int64_t tookUs, std::int64_t cameUs, const ReplyTime& time);
    // Read as it came, a reply heard surely (by 2 ms) over half again the device's answer time, or
    // its slowest recent answer to a frame sent alone (an odd one included), after `frameUs`: a busy
    // machine adds nothing to a time read live, so it is late by the device's own answers.
    bool readLateAfter(const ReplyTime& time, std::int64_t frameUs) const;
    // A reply set aside or in doubt: one unheard frame's answer, maybe.
    void oneUnheardHeard();
    // When the request's latest frame sent by then went out.
    std::int64_t latestFrameSentUs(std::int64_t byUs) const;
    // Until the line has stayed quiet after the last reply as long as the oldest unheard frame's
    // answer may then take; 0 where no reply was so taken.
    std::int64_t backlogQuietUntilUs() const;
    int silentWaits = 0;  // requests in a row given up with nothing heard at all
    // The pace as a reply came, before it taught anything.
    bool paceKnownWhenHeard = false;
    std::int64_t answerWhenHeardUs = 0;
    std::int64_t quickestWhenHeardUs = 0;
    std::int64_t aloneSlowestWhenHeardUs = 0;
    std::int64_t aloneLongestWhenHeardUs = 0;  // an odd answer left out of the pace included
    std::int64_t longestWhenHeardUs = 0;  // what the slowest answer kept, or the answer time, showed
    // As slow as the device answered twice lately: the lesser of that and the second slowest of
    // the last 16.
    std::int64_t swungTwiceWhenHeardUs = 0;
    // A reply that waits for the line's quiet.
    bool pending = false;
    std::int64_t confirmUntilUs = 0;
    std::optional<Frame> pendingFrame;  // the one it answers, where its time shows the device's
    // It waits only for its time being unsure: the first answer to its request, nothing in doubt
    // before it. Once the quiet bears it out, it shows how soon the device answers.
    bool pendingBounds = false;
    ReplyTime pendingTime;
    std::int64_t pendingReplyBeforeUs = -1;

    std::deque<std::int64_t> aloneUs;    // the last answers to frames sent with nothing else owed
    std::deque<bool> aloneTaken;         // ... each taken as the answer it is, not left in doubt
    std::deque<std::int64_t> aloneLatelyUs;  // the last 16 of them: how far the device swung lately
    // The last of them was taken sooner than any recent answer: a copy, unless the next request's
    // first frame goes out with nothing heard since left in doubt or set aside.
    bool quickUnconfirmed = false;
    std::vector<std::int64_t> queuedUs;  // answers since then to frames that waited their turn
    // What answers taken in turn, with nothing but their request's own frames before them, since the
    // oldest of the last answers to frames sent alone, show of how quick the device is: a later
    // attempt's answer took no less than the device's latency, whether it waited its turn or not;
    // one the program could not time came no later after its frame than from the frame's last
    // sight going out.
    struct QuickBound {
        std::int64_t tookUs = 0;
        std::uint64_t afterAlone = 0;  // how many answers to frames sent alone had been learned before it
    };
    std::vector<QuickBound> quickBounds;
    // One from a read's reply that may be a copy: it counts once the next request's first frame goes
    // out with nothing heard since left in doubt or set aside.
    std::optional<QuickBound> boundUnconfirmed;
    // A reply to the request's first frame left in doubt for coming sooner than the device answers,
    // and how many answers to frames sent alone had been learned with it.
    std::optional<ReplyForm> quickInDoubt;
    std::uint64_t quickInDoubtLearned = 0;
    // The request's own answer was taken: a reply left in doubt for its quickness that says the same
    // was its first frame's answer, and shows how soon the device answers.
    void ownAnswerTaken(const ReplyForm& taken);
    std::uint64_t aloneLearned = 0;
};

// The one line's: the program's port.
inline OwedAnswers lineAnswers;
