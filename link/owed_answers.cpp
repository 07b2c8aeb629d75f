#include "link/owed_answers.h"

#include <algorithm>
#include <cstddef>

namespace {

// How many requests before the one in hand a reply may be taken for: one of another form, or a
// copy of the reply one of them took.
constexpr std::size_t recentForms = 4;
// How many of the device's last answers show how slow it is, and how quick.
constexpr std::size_t paceShownBy = 8;
// How many answers in a row, each over three times as quick as one before them, show a device that
// got quicker.
constexpr std::ptrdiff_t quickerShownBy = 6;
// How many show how far it swung lately: a reply about as slow as two of them, one among the last
// 8, is not taken for a late answer.
constexpr std::size_t swingShownBy = 2 * paceShownBy;
// Below this no reply's time after its frame can be told from another's: what the program's own
// wake-ups may take from an answer's time, and the least the soonest answer can be.
constexpr std::int64_t finestTimeUs = 2'000;
// What an answer may take beyond the slowest recent one and half the spread.
constexpr std::int64_t answerMarginUs = 1'000;

bool isFunctionSent(std::uint8_t function) { return (function >= 1 && function <= 6) || function == 15 || function == 16; }

bool isRead(std::uint8_t function) { return function >= 1 && function <= 4; }

// The earliest a reply can have come: read as it came, its time is known to within a wake-up;
// read after a break in listening, only that it came after the line was last seen quiet.
std::int64_t earliestHeardUs(const ReplyTime& time)
{
    return time.live() ? std::max(time.afterUs, time.heardUs - finestTimeUs) : time.afterUs;
}

// Two whole replies that say the same.
bool sameAnswer(const ReplyForm& one, const ReplyForm& other)
{
    return one.intact && other.intact && one.function == other.function && one.length == other.length && one.content == other.content;
}

// Two requests that ask the same: function, and register and count or value.
bool sameQuestion(const QuestionForm& one, const QuestionForm& other)
{
    return one.function == other.function && one.hasEcho == other.hasEcho && one.echoRegister == other.echoRegister &&
           one.echoValue == other.echoValue;
}

}  // namespace

bool QuestionForm::answeredBy(const ReplyForm& reply) const
{
    if (reply.function == function) {
        if (hasEcho && reply.hasEcho)
            return reply.echoRegister == echoRegister && reply.echoValue == echoValue;
        return true;
    }
    const std::uint8_t plain = reply.function & 0x7F;
    if ((reply.function & 0x80) && plain == function)
        return true;
    return !isFunctionSent(plain);
}

namespace {

// The quickest and the slowest of `times`, leaving out one odd answer (one never sets the pace), and
// how many that leaves.
struct Span {
    std::int64_t quickest = 0;
    std::int64_t slowest = 0;
    std::size_t answers = 0;
};

// `slowestElse`: the slowest of the answers that waited their turn: where one of them took half as
// long as a slow answer, that is not odd. `quickestTaken`: the quickest was taken as the answer it
// is, not left in doubt: it is the device's own pace, not a copy, however quick.
Span spanOf(std::vector<std::int64_t> times, std::int64_t slowestElse = 0, bool quickestTaken = false)
{
    std::sort(times.begin(), times.end());
    std::size_t first = 0;
    std::size_t last = times.size() - 1;
    // Odd: further from the others than they spread, and more than twice the next slowest (a late
    // answer) or, left in doubt, under a third of the next quickest (a copy, maybe).
    if (times.size() >= 3) {
        if (times[last] - times[last - 1] > times[last - 1] - times[first] + finestTimeUs && times[last] > 2 * times[last - 1] &&
            times[last] > 2 * slowestElse)
            --last;
        else if (!quickestTaken && times[first + 1] - times[first] > times[last] - times[first + 1] + finestTimeUs &&
                 3 * times[first] < times[first + 1])
            ++first;
    }
    return {times[first], times[last], last - first + 1};
}

std::int64_t secondSlowestOf(const std::deque<std::int64_t>& times)
{
    if (times.size() < 2)
        return 0;
    std::vector<std::int64_t> sorted(times.begin(), times.end());
    std::nth_element(sorted.begin(), sorted.end() - 2, sorted.end());
    return sorted[sorted.size() - 2];
}

}  // namespace

OwedAnswers::Pace OwedAnswers::pace() const
{
    const std::int64_t slowestQueued = queuedUs.empty() ? 0 : *std::max_element(queuedUs.begin(), queuedUs.end());
    // A device that got quicker is followed once it has so answered six times: the answers up to the
    // last one over three times as slow as every answer since, but one odd answer among them (a late
    // one), are left out. (Fewer in a row come often enough from a device that swings widely.)
    auto from = aloneUs.begin();
    for (auto a = aloneUs.begin(); aloneUs.end() - a > quickerShownBy; ++a) {
        std::int64_t slowestSince = 0;
        std::int64_t nextSlowestSince = 0;
        for (auto b = a + 1; b != aloneUs.end(); ++b) {
            nextSlowestSince = std::max(nextSlowestSince, std::min(slowestSince, *b));
            slowestSince = std::max(slowestSince, *b);
        }
        const bool butOneOdd = aloneUs.end() - a > quickerShownBy + 1;
        if (*a > 3 * (butOneOdd ? nextSlowestSince : slowestSince))
            from = a + 1;
    }
    Span span = aloneUs.empty() ? spanOf(queuedUs) : spanOf({from, aloneUs.end()}, slowestQueued, quickestAloneTaken());
    for (const QuickBound& bound : quickBounds)
        span.quickest = std::min(span.quickest, bound.tookUs);
    // A few answers show less of how far the device swings than many: n of them cover about
    // (n - 1) / (n + 1) of its range, and say little of it at all: at least 2 / (n + 2) of its time
    // is allowed.
    const auto n = static_cast<std::int64_t>(span.answers);
    Pace pace{span.quickest, span.slowest,
              std::max(n >= 2 ? (span.slowest - span.quickest) * (n + 1) / (n - 1) : 0, span.slowest * 2 / (n + 2))};
    // Answers that waited their turn, or were given up on, show the device may be that slow: not how
    // far it swings.
    pace.slow = std::max(pace.slow, slowestQueued);
    return pace;
}

std::int64_t OwedAnswers::longestAnswerUs() const
{
    std::int64_t longest = answerTimeUs();
    for (std::int64_t took : aloneUs)
        longest = std::max(longest, took);
    for (std::int64_t took : queuedUs)
        longest = std::max(longest, took);
    return longest;
}

std::int64_t OwedAnswers::soonestAnswerUs() const
{
    if (!paceKnown())
        return 0;
    const Pace known = pace();
    const std::int64_t soonest = known.quick - known.spread - finestTimeUs;
    return soonest < finestTimeUs ? 0 : soonest;
}

std::int64_t OwedAnswers::answerTimeUs() const
{
    if (!paceKnown())
        return silentWaits >= 2 ? timeOutUs : wholeWaitUs();
    const Pace known = pace();
    return known.slow + known.spread / 2 + answerMarginUs;
}

void OwedAnswers::beginDoubt(std::int64_t sinceUs)
{
    // Only what the device said since the request the doubt is about went out shows that it is not
    // silent: an answer to a request before it does not.
    if (!doubt)
        heardInDoubt = lastHeardUs >= (frames.empty() ? sinceUs : std::min(sinceUs, frames.front().sentUs));
    doubtSinceUs = doubt ? std::max(doubtSinceUs, sinceUs) : sinceUs;
    doubt = true;
}

bool OwedAnswers::owesAnything() const { return !givenUp && replies < framesSent(); }

void OwedAnswers::ask(std::int64_t nowUs, const QuestionForm& asked, std::int32_t waitTimerMs, int attemptCount,
                      std::int64_t replyTakesUs)
{
    advance(nowUs);
    if (owesAnything())
        beginDoubt(nowUs);
    if (!frames.empty()) {
        earlierForms.push_front(form);
        if (earlierForms.size() > recentForms)
            earlierForms.pop_back();
    }
    // Only another request's reply may be copied into this one's: the request's own, asked again,
    // says the same.
    if (counted > 0) {
        recentReplies.push_front({form, firstReply});
        if (recentReplies.size() > recentForms)
            recentReplies.pop_back();
    }
    form = asked;
    asksRead = isRead(asked.function);
    leaveUnheard(nowUs);
    forgetFrames();
    quickInDoubt.reset();
    tooSoonBefore.reset();
    timeOutUs = std::int64_t{waitTimerMs} * 1000;
    attempts = std::max(attemptCount, 1);
    replyUs = std::max<std::int64_t>(replyTakesUs, 0);
}

void OwedAnswers::frameSent(std::int64_t nowUs, std::optional<std::int64_t> goingUs)
{
    // A read before took a reply sooner than any recent answer, and nothing heard since was left in
    // doubt or set aside: the device answers that soon.
    if (quickUnconfirmed && frames.empty() && !aloneTaken.empty())
        aloneTaken.back() = true;
    if (boundUnconfirmed && frames.empty())
        quickBounds.push_back(*boundUnconfirmed);
    quickUnconfirmed = false;
    boundUnconfirmed.reset();
    Frame frame{.sentUs = nowUs,
                .goingUs = std::min(goingUs.value_or(nowUs), nowUs),
                .alone = replies == framesSent() && givenUpFrames.empty() && !pending,
                .onlyOwnBefore = givenUpFrames.empty() && !pending && !doubt};
    const std::int64_t answerUs = answerTimeUs();
    // Nothing known: every frame is awaited as long as the whole wait from the first. Known: each its
    // answer time after its turn, one request at a time.
    if (!paceKnown())
        frame.latestUs = (frames.empty() ? nowUs : frames.front().sentUs) + answerUs;
    else
        frame.latestUs = std::max(nowUs, frames.empty() ? nowUs : frames.back().latestUs + replyUs) + answerUs;
    // Far-late devices answer within the whole wait, however prompt this one has been. One that let
    // two whole waits pass in silence is given a time-out past its attempts, or its own answer time
    // where that is longer: not the answer times of frames it would take in turn before this one,
    // for had it woken it would have answered the first of them meanwhile.
    if (silentWaits < 2)
        frame.deadlineUs = std::max({nowUs + timeOutUs, frame.latestUs,
                                     (frames.empty() ? nowUs : frames.front().sentUs) + wholeWaitUs()});
    else
        frame.deadlineUs = nowUs + std::max(2 * timeOutUs, answerUs);
    frames.push_back(frame);
    frameBeforeLastUs = lastFrameUs;
    lastFrameUs = nowUs;
    lastFrameGoingUs = frame.goingUs;
}

void OwedAnswers::otherFrameHeard() { ++othersHeard; }

void OwedAnswers::attemptsEnded(std::int64_t nowUs)
{
    attemptsOver = true;
    // Another address answered each frame in its time, and nothing is known of this device: it may
    // well be set to that address, and a whole wait for each request would be lost.
    if (!paceKnown() && counted == 0 && othersHeard >= framesSent())
        for (Frame& frame : frames)
            frame.deadlineUs = std::min(frame.deadlineUs, nowUs);
    advance(nowUs);
}

void OwedAnswers::advance(std::int64_t nowUs)
{
    if (!attemptsOver || !owesAnything() || nowUs <= frames.back().deadlineUs)
        return;
    givenUp = true;
    if (counted == 0 && lastHeardUs < frames.front().sentUs)
        ++silentWaits;
    const std::int64_t mayComeUntilUs = frames.front().sentUs + givenUpMayTakeUs();
    for (auto frame = frames.begin() + replies; frame != frames.end(); ++frame) {
        givenUpFrames.push_back(*frame);
        givenUpFrames.back().deadlineUs = mayComeUntilUs;
    }

    beginDoubt(frames.back().deadlineUs);
}

std::int64_t OwedAnswers::lineFreeUs() const
{
    if (!attemptsOver)
        return noDeadline;
    std::int64_t freeUs = owesAnything() ? frames.back().deadlineUs : 0;
    // A read's last word: were a reply taken a copy, the answer still on its way comes within an
    // answer time after the later of its frame and the reply before it (one request at a time).
    if (asksRead && counted > 0) {
        std::int64_t fromUs = std::max(frames.back().sentUs, heardBeforeCountedUs);
        std::int64_t ownMayTakeUs = answerTimeUs();
        // Saying just what a recent request's reply said, it may be a copy of it: what it taught of
        // the pace never shortens the wait for the answer it may stand in for.
        if (saidByARecentReply(firstReply))
            ownMayTakeUs = std::max(ownMayTakeUs, answerBeforeCountedUs);
        // A reply taken later than any answer at the device's pace then could take says the device may
        // now be that slow, or that it was an earlier frame's late answer: one request at a time, the
        // read's own then follows it.
        if (oddLateTookUs > 0) {
            ownMayTakeUs = std::max(ownMayTakeUs, mayTakeUs(oddLateTookUs));
            fromUs = std::max(fromUs, oddLateHeardUs + replyUs);
            freeUs = std::max(freeUs, frames.front().sentUs + std::min(wholeWaitUs(), lateOwnWaitUs(oddLateTookUs)));
        }
        freeUs = std::max({freeUs, backlogQuietUntilUs(), ownMayFollowUntilUs});
        // Quicker than any and saying what another question's recent reply said, it is most likely a
        // copy: the read's own may come as late as its time-out lets the device answer.
        if (copyLikely)
            freeUs = std::max(freeUs, fromUs + timeOutUs);
        // Taken sooner than any recent answer, it may be a copy: the read's own is awaited until it is
        // due, by the pace known before that reply taught anything too.
        if (answerBeforeQuickUs > 0)
            freeUs = std::max(freeUs, fromUs + std::max(ownMayTakeUs, answerBeforeQuickUs));
        else
            freeUs = std::max(freeUs, fromUs + ownMayTakeUs - soonestAnswerUs());
    }
    return freeUs;
}

OwedAnswers::Fit OwedAnswers::fitsNextFrame(const ReplyTime& time) const
{
    const Frame& frame = frames[static_cast<std::size_t>(replies)];
    const std::int64_t frameUs = frame.sentUs;
    // Seen while the frame was still going out: it began before the device had the frame. (Seen only
    // once it was gone, by a program kept from running, it may have begun after.)
    if (time.afterUs < frame.goingUs)
        return Fit::Before;
    const std::int64_t soonest = soonestAnswerUs();
    if (earliestHeardUs(time) - frameUs >= soonest)
        return Fit::Sure;
    return time.heardUs - frame.goingUs >= soonest ? Fit::Maybe : Fit::No;
}

std::int64_t OwedAnswers::count(const ReplyTime& time, const ReplyForm& replyForm)
{
    if (counted++ == 0) {
        firstReply = replyForm;
        heardBeforeCountedUs = replyBeforeUs;
        answerBeforeCountedUs = answerWhenHeardUs;
    }
    // Timed from the frame it answers by the pace known, though counted in turn: an earlier frame's
    // answer may yet come.
    const Frame& answered = frames[frameItAnswers(time)];
    const std::int64_t frameUs = answered.sentUs;
    ++replies;
    // Read after a break in listening, it took at least until the line was last seen quiet.
    if (const std::int64_t tookUs = (time.live() ? time.heardUs : time.afterUs) - frameUs; paceKnownWhenHeard) {
        // About as slow as the device answered twice lately (an odd answer left out of its pace, and
        // another of the last 16): it swings that far. Quicker than two-thirds of that, it is between
        // the two and may still be a late answer.
        const bool asSlowAsSwungTwice = 3 * tookUs >= 2 * aloneLongestWhenHeardUs && tookUs <= mayTakeUs(swungTwiceWhenHeardUs);
        const bool lateByItsAnswers = readLateAfter(time, frameUs);
        const bool late = tookUs > mayTakeUs(answerWhenHeardUs) || lateByItsAnswers;
        if (late && !asSlowAsSwungTwice && tookUs > oddLateTookUs) {
            oddLateTookUs = tookUs;
            oddLateHeardUs = time.heardUs;
        }
        weighUnheard(tookUs, frameUs + tookUs, time);
    } else if (unheard > 0 && asksRead) {
        // Nothing known of the device yet, after frames left unanswered (to another address's frame,
        // say): a read's reply may be the oldest one's late answer, and the read's own may then come
        // as late as its whole wait lets it.
        ownMayFollowUntilUs = frames.front().sentUs + wholeWaitUs();
    }
    // Sooner than any recent answer taken, it may be a copy: the answer it stands in for follows
    // the reply before it, one request at a time.
    if (soonerThanAnyTaken(time.heardUs - frameUs)) {
        answerBeforeQuickUs = std::max(answerBeforeQuickUs, answerWhenHeardUs);
        heardBeforeCountedUs = std::max(heardBeforeCountedUs, replyBeforeUs);
        // Surely that quick: its frame seen leaving on time and the line listened to since (else it
        // may have come before the frame was seen gone). And another question's reply: a copy of one
        // to the same question says what this one's own would.
        const bool timedFromItsFrame =
            answered.sentUs - answered.goingUs <= ReplyTime::liveWithinUs && time.listenedSinceUs <= answered.sentUs;
        // Asked again, saying what its frame got too soon before, it bears that reply out.
        const bool bearsOutItsOwnBefore = tooSoonBefore && sameAnswer(*tooSoonBefore, replyForm);
        const bool saysWhatAnotherSaid =
            !bearsOutItsOwnBefore && std::any_of(recentReplies.begin(), recentReplies.end(), [&](const RecentReply& r) {
                return !sameQuestion(r.asked, form) && sameAnswer(r.reply, replyForm);
            });
        copyLikely = copyLikely || (timedFromItsFrame && saysWhatAnotherSaid);
        // Should its own never follow, it was most likely a copy of a reply whose frame was lost.
        takenMayBeEarlier = takenMayBeEarlier || (asksRead && copyLikely);
    }
    return (time.heardUs - frameUs) / 1000;
}

OwedAnswers::Learned OwedAnswers::learn(const Frame& frame, const ReplyTime& time, bool taken, bool quickerThanPace)
{
    // Only a span the program listened to throughout says how long the device took, and only where
    // the reply was read soon enough after it came to tell: within a wake-up, or an eighth of the span.
    // One sooner than the device answers says, however read, that it answered at least as soon as
    // it was heard after the frame was last seen going out.
    const std::int64_t spanUs = time.heardUs - frame.sentUs;
    if (!quickerThanPace
        && ((!time.live() && time.heardUs - time.afterUs > spanUs / 8) || frame.sentUs < time.listenedSinceUs
            || frame.sentUs - frame.goingUs > ReplyTime::liveWithinUs))
        return Learned::Nothing;
    const std::int64_t tookUs = time.heardUs - (quickerThanPace ? frame.goingUs : frame.sentUs);
    if (!frame.alone) {
        queuedUs.push_back(tookUs);
        return Learned::Queued;
    }
    // The answers that waited their turn showed the device no slower than this one does now: they
    // were slow only for their wait.
    if (aloneUs.empty() || tookUs <= spanOf({aloneUs.begin(), aloneUs.end()}).slowest)
        queuedUs.clear();
    aloneUs.push_back(tookUs);
    aloneLatelyUs.push_back(tookUs);
    if (aloneLatelyUs.size() > swingShownBy)
        aloneLatelyUs.pop_front();
    aloneTaken.push_back(taken);
    if (aloneUs.size() > paceShownBy) {
        aloneUs.pop_front();
        aloneTaken.pop_front();
    }
    // Only bounds as recent as the oldest of them.
    ++aloneLearned;
    std::erase_if(quickBounds, [&](const QuickBound& bound) { return bound.afterAlone + paceShownBy <= aloneLearned; });
    return Learned::Alone;
}

std::int64_t OwedAnswers::quickestTakenUs() const
{
    std::int64_t quickest = 0;
    for (std::size_t a = 0; a < aloneUs.size(); ++a)
        if (aloneTaken[a] && (quickest == 0 || aloneUs[a] < quickest))
            quickest = aloneUs[a];
    return quickest;
}

bool OwedAnswers::soonerThanAnyTaken(std::int64_t tookUs) const
{
    return quickestWhenHeardUs > 0 && tookUs < quickestWhenHeardUs - finestTimeUs;
}

bool OwedAnswers::quickestAloneTaken() const
{
    const auto quickest = std::min_element(aloneUs.begin(), aloneUs.end());
    return quickest != aloneUs.end() && aloneTaken[static_cast<std::size_t>(quickest - aloneUs.begin())];
}

bool OwedAnswers::givenUpMayCome(std::int64_t atUs) const
{
    // Until the whole wait is over, and while the device keeps answering: a device that takes one
    // request at a time may be working through all it was asked.
    return !givenUpFrames.empty() && (atUs < givenUpFrames.front().deadlineUs || atUs - lastHeardUs <= quietUs());
}


bool OwedAnswers::inOwnTime(const ReplyTime& time) const
{
    if (!owesAnything() || !paceKnown())
        return false;
    const std::int64_t tookUs = time.heardUs - frames[static_cast<std::size_t>(replies)].sentUs;
    return tookUs >= soonestAnswerUs() && tookUs <= answerTimeUs();
}

std::size_t OwedAnswers::frameItAnswers(const ReplyTime& time) const
{
    auto firstOwed = static_cast<std::size_t>(replies);
    // A frame whose deadline passed before a break in listening ended (a program stopped past it)
    // is not answered by a reply after the break: the line was seen quiet at every look since.
    while (firstOwed + 1 < frames.size() && frames[firstOwed].deadlineUs < time.listenedSinceUs)
        ++firstOwed;
    // With nothing known, the first owed: the longest it can have taken.
    if (!paceKnown())
        return firstOwed;
    // The first owed frame whose answer it can be by the pace known: one later after an earlier frame
    // than the device takes, and in the time of a later frame's answer, answers the later one (the
    // earlier was lost). Else the first owed: the longest it can have taken.
    const std::int64_t soonest = soonestAnswerUs();
    const std::int64_t latest = answerTimeUs();
    for (std::size_t f = firstOwed; f < frames.size() && frames[f].sentUs <= time.heardUs; ++f) {
        const std::int64_t tookUs = time.heardUs - frames[f].sentUs;
        if (tookUs >= soonest && tookUs <= latest)
            return f;
    }
    return firstOwed;
}

void OwedAnswers::learnFromOwn(const ReplyTime& time)
{
    const std::size_t answered = frameItAnswers(time);
    const Frame& frame = frames[answered];
    // A read's reply that may be a copy stands as an answer taken only once nothing said otherwise.
    const bool mayBeCopy = asksRead && soonerThanAnyTaken(time.heardUs - frame.sentUs);
    const Learned learned = learn(frame, time, !mayBeCopy);
    // A later frame's answer taken since says nothing against it.
    quickUnconfirmed = quickUnconfirmed || (learned == Learned::Alone && mayBeCopy);
    // Answered in turn, with nothing but the request's own frames before it: the device answers at
    // least as quickly as that answer took, where it waited its turn, or however long the program
    // took to see it. One that may be a copy, once nothing said otherwise.
    if (answeredInTurn(answered))
        boundQuickness(frame, time, learned, mayBeCopy);
    // A device answers in turn: having answered this request, it is done with what it was asked
    // before. Only an answer still in its wait may come.
    std::erase_if(givenUpFrames, [&](const Frame& givenUpFrame) { return givenUpFrame.deadlineUs <= time.heardUs; });
}

bool OwedAnswers::answeredInTurn(std::size_t frame) const
{
    return frame == static_cast<std::size_t>(replies) && frames[frame].onlyOwnBefore && !doubt;
}

void OwedAnswers::boundQuickness(const Frame& frame, const ReplyTime& time, Learned learned, bool mayBeCopy)
{
    if (learned == Learned::Alone)
        return;
    const QuickBound bound{learned == Learned::Queued ? queuedUs.back() : time.heardUs - frame.goingUs, aloneLearned};
    if (!mayBeCopy)
        quickBounds.push_back(bound);
    else if (!boundUnconfirmed || bound.tookUs < boundUnconfirmed->tookUs)
        boundUnconfirmed = bound;
}

bool OwedAnswers::learnFromGivenUp(const ReplyTime& time)
{
    if (!givenUpMayCome(time.afterUs)) {
        givenUpFrames.clear();
        return false;
    }
    if (time.heardUs < givenUpFrames.front().sentUs)
        return false;
    // In the time the request's own answer is due by the pace known, it is that: it shows nothing of
    // the frame given up on (which may well have been lost).
    if (inOwnTime(time))
        return false;
    // It may be the request's own: taken for the answer given up on, it shows the device may be as
    // slow as that, until an answer to a frame sent alone shows again how long it takes. Once.
    Frame& givenUpFrame = givenUpFrames.front();
    if (givenUpFrame.learned)
        return true;
    givenUpFrame.learned = true;
    givenUpFrame.alone = false;
    // Later than the whole wait it can be anything's: it shows nothing of this frame.
    if (time.heardUs > givenUpFrame.deadlineUs)
        return false;
    learn(givenUpFrame, time);
    return true;
}

NotedReply OwedAnswers::noteReply(const ReplyTime& time, const ReplyForm& replyForm)
{
    advance(time.heardUs);
    paceKnownWhenHeard = paceKnown();
    answerWhenHeardUs = answerTimeUs();
    quickestWhenHeardUs = quickestTakenUs();
    aloneSlowestWhenHeardUs = aloneUs.empty() ? 0 : spanOf({aloneUs.begin(), aloneUs.end()}).slowest;
    aloneLongestWhenHeardUs = aloneUs.empty() ? 0 : *std::max_element(aloneUs.begin(), aloneUs.end());
    longestWhenHeardUs = longestAnswerUs();
    swungTwiceWhenHeardUs = std::min(aloneLongestWhenHeardUs, secondSlowestOf(aloneLatelyUs));
    replyBeforeUs = lastHeardUs;
    silentWaits = 0;
    takenMayBeEarlier = false;
    lastHeardUs = std::max(lastHeardUs, time.heardUs);
    const auto fromMs = [&](std::int64_t frameUs) { return frameUs < 0 ? 0 : (time.heardUs - frameUs) / 1000; };
    // Whatever it is, it may be an answer given up on.
    const bool takenForGivenUp = learnFromGivenUp(time);
    const auto inDoubt = [&](Pairing pairing) {
        noteUncounted(time, &replyForm);
        quickUnconfirmed = false;
        boundUnconfirmed.reset();
        beginDoubt(time.heardUs);
        heardInDoubt = true;
        answerGivenUpHeard(time);
        oneUnheardHeard();
        if (!takenForGivenUp)
            learnFromUnplaced(time);
        return NotedReply{pairing, fromMs(frames.empty() ? lastFrameUs : frames.back().sentUs)};
    };

    // Read before the request's first frame went out: an earlier frame's.
    if (frames.empty() || time.heardUs < frames.front().sentUs)
        return inDoubt(Pairing::SetAside);
    if (!owesAnything())
        return inDoubt(Pairing::Doubtful);
    const bool ofEarlierForm = std::any_of(earlierForms.begin(), earlierForms.end(),
                                           [&](const QuestionForm& earlier) { return earlier.answeredBy(replyForm); });
    if (!form.answeredBy(replyForm)) {
        if (pending)
            return inDoubt(Pairing::Doubtful);
        if (ofEarlierForm)
            return inDoubt(Pairing::SetAside);
        // While an earlier answer may still come, a write's echo of another register or value may be
        // an earlier request's, however long ago.
        if (doubt || givenUpMayCome(time.afterUs))
            return inDoubt(replyForm.function == form.function ? Pairing::SetAside : Pairing::Doubtful);
        heardInDoubt = true;
        // Of no request's form: the device's own answer to the frame, wrong as it is, where it came
        // in the device's time and the line stays quiet after it as long as the device takes to
        // answer (at once where nothing shows yet how long that is). A copy of another request's
        // answer, or another device's, comes as it may: the frame's own answer then follows it.
        if (!paceKnownWhenHeard)
            return {Pairing::OtherForm, count(time, replyForm)};
        if (const Fit fit = fitsNextFrame(time); fit == Fit::Before || fit == Fit::No)
            return inDoubt(Pairing::Doubtful);
        return takenOnceQuiet(time, replyForm, false, false);
    }
    // Every attempt asks the same: a whole reply that says otherwise than the first is another
    // request's, or a copy of one.
    const auto plainAnswer = [&](const ReplyForm& reply) { return reply.intact && reply.function == form.function; };
    if (counted > 0 && plainAnswer(firstReply) && plainAnswer(replyForm) && replyForm.length == firstReply.length &&
        !sameAnswer(replyForm, firstReply))
        return inDoubt(Pairing::Doubtful);

    heardInDoubt = true;
    // A write's echo that no recent request could have: its own, whenever it came.
    if (form.hasEcho && replyForm.hasEcho && !ofEarlierForm && !pending) {
        learnFromOwn(time);
        ownAnswerTaken(replyForm);
        return {Pairing::Own, count(time, replyForm)};
    }
    const Fit fit = fitsNextFrame(time);
    // While a reply waits for the line's quiet, only the answers its request's other frames are owed
    // may come: a late device answers each attempt in turn.
    if (pending) {
        if (fit == Fit::Before || fit == Fit::No)
            return inDoubt(Pairing::Doubtful);
        confirmUntilUs = std::max(confirmUntilUs, time.heardUs + replyUs + answerTimeUs());
        return {Pairing::OwnOnceQuiet, count(time, replyForm)};
    }
    if (fit == Fit::Before)
        return inDoubt(Pairing::Doubtful);
    // Sooner than the device answers: in doubt, but it still shows how soon the device may answer
    // now (it may have got quicker: once it has so answered twice, that is its pace).
    if (fit == Fit::No) {
        if (counted == 0) {
            tooSoonBefore = replyForm;
            if (learn(frames.front(), time, false, true) == Learned::Alone) {
                quickInDoubt = replyForm;
                quickInDoubtLearned = aloneLearned;
            }
        }
        return inDoubt(Pairing::Doubtful);
    }
    // Heard back to back after another reply, as the line carried it: a copy of that one, or a
    // device that answers each frame its latency after it. Only the line's quiet tells.
    const bool backToBack = time.heardUs > time.burstUs && time.burstUs - time.afterUs <= ReplyTime::liveWithinUs;
    if (fit != Fit::Sure || doubt || backToBack || givenUpMayCome(time.afterUs))
        return takenOnceQuiet(time, replyForm, backToBack, true);
    learnFromOwn(time);
    ownAnswerTaken(replyForm);
    return {Pairing::Own, count(time, replyForm)};
}

NotedReply OwedAnswers::takenOnceQuiet(const ReplyTime& time, const ReplyForm& replyForm, bool backToBack, bool timesTheDevice)
{
    // One request at a time, the next answer comes an answer time after this one has been sent:
    // by the pace known before the request's first reply taught, which may have been the copy.
    std::int64_t untilUs = time.heardUs + replyUs + std::max(answerTimeUs(), answerBeforeCountedUs);
    // Were it the answer given up on, the device now takes as long as that one took: the request's
    // own answer may come that long after its frame, or after this answer (one request at a time).
    // Only while its answer may still come by the wait it was given: a frame given up on longer
    // ago than that may well have been lost.
    if (givenUpMayCome(time.afterUs) && time.heardUs <= givenUpFrames.front().deadlineUs) {
        const Frame& givenUpFrame = givenUpFrames.front();
        const std::int64_t tookUs = time.heardUs - givenUpFrame.sentUs;
        untilUs = std::max(untilUs, std::max(frames.back().sentUs, time.heardUs) + mayTakeUs(tookUs));
    }
    const std::size_t answered = frameItAnswers(time);
    pendingBounds = timesTheDevice && answeredInTurn(answered) && !backToBack && !givenUpMayCome(time.afterUs);
    beginDoubt(time.heardUs);
    pending = true;
    confirmUntilUs = untilUs;
    pendingTime = time;
    pendingFrame.reset();
    if (timesTheDevice)
        pendingFrame = frames[answered];
    pendingReplyBeforeUs = replyBeforeUs;
    return {Pairing::OwnOnceQuiet, count(time, replyForm)};
}

void OwedAnswers::ownAnswerTaken(const ReplyForm& taken)
{
    // Sooner than the device answered, the reply may have been a copy; saying what the request's own
    // answer says, it was that answer: the device answers that soon.
    if (quickInDoubt && sameAnswer(*quickInDoubt, taken)) {
        const std::uint64_t since = aloneLearned - quickInDoubtLearned;
        if (since < aloneTaken.size())
            aloneTaken[aloneTaken.size() - 1 - since] = true;
    }
    quickInDoubt.reset();
}

void OwedAnswers::quietConfirmed()
{
    if (pending) {
        if (pendingFrame) {
            replyBeforeUs = pendingReplyBeforeUs;
            const Learned learned = learn(*pendingFrame, pendingTime);
            if (pendingBounds)
                boundQuickness(*pendingFrame, pendingTime, learned,
                               asksRead && soonerThanAnyTaken(pendingTime.heardUs - pendingFrame->sentUs));
        }
        ownAnswerTaken(firstReply);
    }
    pending = false;
    doubt = false;
    heardInDoubt = false;
    // A device answers in turn: an answer given up on did not come after this one.
    givenUpFrames.clear();
}

void OwedAnswers::forgetFrames()
{
    heardUncounted = 0;
    frames.clear();
    replies = 0;
    counted = 0;
    heardBeforeCountedUs = -1;
    ownMayFollowUntilUs = 0;
    answerBeforeCountedUs = 0;
    oddLateTookUs = 0;
    answerBeforeQuickUs = 0;
    copyLikely = false;
    firstReply = {};
    attemptsOver = false;
    givenUp = false;
    othersHeard = 0;
    takenMayBeEarlier = false;
}

void OwedAnswers::resynchronised(std::int64_t nowUs)
{
    // The quiet waited is the device's answer time as known: one that slowed just then may still
    // answer the frames no reply heard could have.
    if (framesSent() - replies > heardUncounted)
        leaveUnheard(nowUs, heardUncounted);
    forgetFrames();
    pending = false;
    doubt = false;
    heardInDoubt = false;
}

bool OwedAnswers::saidByARecentReply(const ReplyForm& reply) const
{
    return std::any_of(recentReplies.begin(), recentReplies.end(), [&](const RecentReply& r) { return sameAnswer(r.reply, reply); });
}

bool OwedAnswers::answersAnEarlierRequest(const ReplyTime& time, const ReplyForm* replyForm) const
{
    // One request at a time, a device answers what it was asked before first: while frames before
    // the request are unanswered, a reply that says just what a recent request's reply said (the
    // answer to another of its attempts: each asks the same), or one later after the request's
    // first frame owed than the device answers, is the oldest one's.
    if (unheard == 0)
        return false;
    if (replyForm && saidByARecentReply(*replyForm))
        return true;
    return paceKnown() && time.heardUs - frames[static_cast<std::size_t>(replies)].sentUs > answerTimeUs();
}

void OwedAnswers::noteUncounted(const ReplyTime& time, const ReplyForm* replyForm)
{
    const auto firstOwed = static_cast<std::size_t>(replies);
    if (firstOwed < frames.size() && time.afterUs >= frames[firstOwed].goingUs && !answersAnEarlierRequest(time, replyForm))
        ++heardUncounted;
}

void OwedAnswers::heardAside(const ReplyTime& time)
{
    noteUncounted(time);
    quickUnconfirmed = false;
    boundUnconfirmed.reset();
    replyBeforeUs = lastHeardUs;
    lastHeardUs = std::max(lastHeardUs, time.heardUs);
    silentWaits = 0;
    heardInDoubt = true;
    const bool takenForGivenUp = learnFromGivenUp(time);
    answerGivenUpHeard(time);
    oneUnheardHeard();
    if (!takenForGivenUp)
        learnFromUnplaced(time);
}

void OwedAnswers::learnFromUnplaced(const ReplyTime& time)
{
    // A reply no frame can be shown to own shows the device is at least as slow as the time since
    // the last frame before it: the one before the last, where it began before the last was out.
    const bool beganBeforeLast = time.afterUs < lastFrameGoingUs;
    const Frame from = beganBeforeLast ? Frame{.sentUs = frameBeforeLastUs, .goingUs = frameBeforeLastUs}
                                       : Frame{.sentUs = lastFrameUs, .goingUs = lastFrameGoingUs};
    if (from.sentUs >= 0 && time.heardUs > from.sentUs)
        learn(from, time, false);
}

void OwedAnswers::leaveUnheard(std::int64_t nowUs, int mayHaveAnswered)
{
    // The line stayed quiet as long as the oldest unheard frame's answer would have taken: the rest
    // are not coming.
    if (backlogTookUs > 0 && nowUs >= backlogQuietUntilUs())
        unheard = 0;
    if (unheard == 0)
        backlogTookUs = 0;
    if (const int left = framesSent() - replies - mayHaveAnswered; left > 0) {
        if (unheard == 0)
            oldestUnheardSentUs = frames[static_cast<std::size_t>(replies)].sentUs;
        unheard += left;
    }
}

void OwedAnswers::doneWithUnheard()
{
    unheard = 0;
    backlogTookUs = 0;
}

void OwedAnswers::takenAnswerDropped()
{
    if (copyLikely)
        tooSoonBefore = firstReply;
    doneWithUnheard();
    takenMayBeEarlier = false;
    // Not the read's answer: it shows nothing of how quick the device is.
    quickUnconfirmed = false;
    boundUnconfirmed.reset();
}

bool OwedAnswers::readLateAfter(const ReplyTime& time, std::int64_t frameUs) const
{
    return time.live() && earliestHeardUs(time) - frameUs > std::max(answerWhenHeardUs, aloneLongestWhenHeardUs) * 3 / 2 + finestTimeUs;
}

void OwedAnswers::weighUnheard(std::int64_t tookUs, std::int64_t cameUs, const ReplyTime& time)
{
    if (unheard == 0)
        return;
    // Only the answers to frames sent alone say how soon the device answers with nothing before it.
    const std::int64_t aloneTakesUs = aloneSlowestWhenHeardUs > 0 ? aloneSlowestWhenHeardUs : answerWhenHeardUs;
    // In its own time: a write's own echo shows the device, one request at a time, done with what it
    // was asked before. A read's reply may still be the oldest one's answer, and the read's own
    // follows it as late as the device answered lately (the odd answer left out of its pace too: a
    // device that slowed shows it first), or as long as the device may have worked on that one: from
    // when it went out (or the reply before came) until now, up to eight times what its longest
    // recent answer, or this one, may take. Past the time an answer given up on is awaited, only where
    // this is the first reply since that frame (a device silent all that while may have been working
    // on it; one that answered since and then fell quiet that long was done) and the hold outlasts
    // it: a hold that ends before the read's own answer would only move that answer to look timely
    // after the next frame, where unheld it comes late and shows itself.
    if (tookUs <= mayTakeUs(aloneTakesUs) && !readLateAfter(time, cameUs - tookUs)) {
        if (form.hasEcho) {
            doneWithUnheard();
            return;
        }
        const std::int64_t workedUs = cameUs - std::max(oldestUnheardSentUs, replyBeforeUs);
        const std::int64_t longestOwnUs = lateOwnWaitUs(std::max(longestWhenHeardUs, tookUs));
        const bool firstSinceUnheard = replyBeforeUs < oldestUnheardSentUs;
        const bool mayFollow = workedUs <= givenUpMayTakeUs() || (firstSinceUnheard && mayTakeUs(longestOwnUs) >= workedUs);
        const std::int64_t followsUs = mayFollow ? std::min(workedUs, longestOwnUs) : 0;
        // Never shorter than a reply before showed while some are unheard: this one may have
        // answered the oldest, and the next a frame after it, as late.
        backlogTookUs = std::max({backlogTookUs, answerWhenHeardUs, aloneLongestWhenHeardUs, followsUs});
        return;
    }
    // Later (read as it came, the allowance for a busy machine does not make it timely): it may be
    // the oldest unheard frame's answer, as late as an answer given up on is awaited
    // (a program stopped meanwhile stretches the span, not the device). A read's then stands only
    // where its own followed it: nothing names the register it answers. Not where it came within
    // that time after the request's latest frame: it is that frame's answer as much as any (a
    // program slow to send that frame made it look late after the one before).
    const std::int64_t latestUs = latestFrameSentUs(cameUs);
    takenMayBeEarlier = asksRead && (cameUs - latestUs > mayTakeUs(aloneTakesUs) || readLateAfter(time, latestUs));
    backlogTookUs = std::max(backlogTookUs, std::min(cameUs - oldestUnheardSentUs, givenUpMayTakeUs()));
}

std::int64_t OwedAnswers::latestFrameSentUs(std::int64_t byUs) const
{
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
        if (frame->sentUs <= byUs)
            return frame->sentUs;
    return byUs;  // none yet: nothing came after one
}

std::int64_t OwedAnswers::backlogQuietUntilUs() const
{
    return backlogTookUs > 0 ? lastHeardUs + mayTakeUs(backlogTookUs) : 0;
}

void OwedAnswers::oneUnheardHeard()
{
    if (unheard > 0 && --unheard == 0)
        backlogTookUs = 0;
}

void OwedAnswers::answerGivenUpHeard(const ReplyTime& time)
{
    if (!givenUpFrames.empty() && time.heardUs >= givenUpFrames.front().sentUs)
        givenUpFrames.pop_front();
}

std::int64_t OwedAnswers::quietUntilUs() const
{
    return std::max(std::max({doubtSinceUs, lastHeardUs, lastFrameUs}) + quietUs(), backlogQuietUntilUs());
}

void OwedAnswers::forget() { *this = OwedAnswers{}; }
