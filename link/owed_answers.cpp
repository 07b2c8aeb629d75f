#include "link/owed_answers.h"

#include <algorithm>
#include <cstdlib>

namespace {

// What a busy machine may add to a device's answer time.
constexpr std::int64_t busyMachineUs = 20'000;
// What the program's and the terminal's wake-ups may take from an answer's time.
constexpr std::int64_t wakeUpSlackUs = 5'000;
// Below this no reply's time after its frame can be told from another's.
constexpr std::int64_t finestTimeUs = 2'000;
// How many requests before the one in hand a reply of another form may be taken for.
constexpr std::size_t recentForms = 4;
// How many first answers show the device's pace.
constexpr std::size_t paceShownBy = 4;
// How many first answers say what the device's pace is now.
constexpr std::size_t recentLatencies = 32;

bool isFunctionSent(std::uint8_t function) { return (function >= 1 && function <= 6) || function == 15 || function == 16; }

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

std::int64_t OwedAnswers::soonestAnswerUs() const
{
    if (!latencyKnown())
        return 0;
    const std::int64_t quickest = *std::min_element(recentLatenciesUs.begin(), recentLatenciesUs.end());
    // A busy machine swings a prompt device's pace by as much as it takes: only a few of its
    // answers show how far.
    if (quickest < busyMachineUs && recentLatenciesUs.size() < paceShownBy)
        return 0;
    // Never below half the quickest: one odd slow answer must not open the door to copies. A
    // device that answers within a couple of milliseconds is quicker than time can be told.
    const std::int64_t soonest =
        std::max(quickest - (slowestUs() - quickest) / 2 - std::min(wakeUpSlackUs, quickest / 4), quickest / 2);
    return soonest < finestTimeUs ? 0 : soonest;
}

std::int64_t OwedAnswers::answerTimeUs() const
{
    if (!latencyKnown())
        return std::max(waitUs, busyMachineUs);
    return slowestUs() * 3 / 2 + busyMachineUs;
}

std::int64_t OwedAnswers::soonestNextAnswerUs(std::int64_t frameUs) const
{
    if (!latencyKnown())
        return 0;
    // Each answer after the one before it (one request at a time), or each its latency after its
    // own frame, as far apart as the frames went out less the device's swing.
    const std::int64_t quickest = *std::min_element(recentLatenciesUs.begin(), recentLatenciesUs.end());
    const std::int64_t swing = slowestUs() - quickest + wakeUpSlackUs;
    return std::min(soonestAnswerUs(), std::max<std::int64_t>(frameUs - lastReplyFrameUs - swing, 0));
}

void OwedAnswers::beginDoubt(std::int64_t sinceUs)
{
    // Only what the device said since the request the doubt is about went out shows that it is not
    // silent: an answer to a request before it does not.
    if (!doubt)
        heardInDoubt = lastHeardUs >= (frames.empty() ? sinceUs : std::min(sinceUs, frames.front().sentUs));
    doubtSinceUs = doubt ? std::max(doubtSinceUs, sinceUs) : sinceUs;
    doubt = true;
    fresh = false;
}

bool OwedAnswers::owesAnything() const { return !givenUp && replies < framesSent(); }

std::int64_t OwedAnswers::inHandDeadlineUs() const
{
    return attemptsOver && owesAnything() ? deadlineUs : noDeadline;
}

std::int64_t OwedAnswers::answersDueUs(std::int64_t floorUs) const
{
    const std::int64_t begun = std::max(frames[static_cast<std::size_t>(replies)].sentUs, lastReplyUs);
    // Its first answer may have been to its first frame however prompt the device was before: the
    // others may each take as long.
    const std::int64_t eachUs =
        firstAnswerTookUs < 0 ? answerTimeUs() : std::max(answerTimeUs(), firstAnswerTookUs * 3 / 2 + busyMachineUs);
    return std::max(floorUs, begun + (framesSent() - replies) * eachUs);
}

void OwedAnswers::ask(std::int64_t nowUs, const QuestionForm& asked, std::int32_t waitTimerMs, int attemptCount)
{
    advance(nowUs);
    if (owesAnything())
        beginDoubt(nowUs);
    if (!frames.empty()) {
        earlierForms.push_front(form);
        if (earlierForms.size() > recentForms)
            earlierForms.pop_back();
    }
    form = asked;
    clearFrames();
    timeOutUs = std::int64_t{waitTimerMs} * 1000;
    attempts = std::max(attemptCount, 1);
    if (!latencyKnown())
        waitUs = std::max(waitUs, (2 * attempts + 1) * timeOutUs);
}

void OwedAnswers::frameSent(std::int64_t nowUs)
{
    frames.push_back({nowUs});
    lastFrameUs = nowUs;
    ++framesOut;
}

void OwedAnswers::otherFrameHeard(std::int64_t) { ++othersHeard; }

void OwedAnswers::attemptsEnded(std::int64_t nowUs)
{
    if (attemptsOver)
        return;
    attemptsOver = true;
    if (frames.empty() || !owesAnything()) {
        deadlineUs = nowUs;
        return;
    }
    const std::int64_t first = frames.front().sentUs;
    // With nothing known of the device: as long again as the attempts took and one time-out more,
    // and at least (2n + 1) time-outs from the first frame.
    const std::int64_t wholeWaitUs =
        std::max(nowUs + (nowUs - first) + timeOutUs, first + (2 * attempts + 1) * timeOutUs) - first;
    if (!latencyKnown())
        waitUs = wholeWaitUs;
    const bool answeredByOthers = othersHeard >= framesSent();
    if (answeredByOthers) {
        // The line answered each frame in its time, as a device set to another address would.
        deadlineUs = nowUs;
    } else if (silentWaits >= 2 && replies == 0) {
        // A device silent through two whole waits in a row is silent, not late: waiting each
        // request out would cost every row (2n + 1) time-outs. It is waited for only as long as it
        // takes to answer; with nothing known of it, a time-out more than its attempts (an answer
        // that late still ends the silence in its own row).
        deadlineUs = latencyKnown() ? answersDueUs(nowUs) : nowUs + timeOutUs;
    } else if (replies == 0)
        // Far-late devices answer within (2n + 1) time-outs, however prompt this one has been.
        deadlineUs = std::max(first + wholeWaitUs, latencyKnown() ? answersDueUs(nowUs) : 0);
    else
        deadlineUs = latencyKnown() ? answersDueUs(nowUs) : first + wholeWaitUs;
}

void OwedAnswers::advance(std::int64_t nowUs)
{
    if (attemptsOver && owesAnything() && nowUs > deadlineUs) {
        givenUp = true;
        if (replies == 0 && deadlineUs > frames.back().sentUs) {
            ++silentWaits;
            // A whole wait passed in silence: what the device said before it shows no more that
            // it talks, however long the doubt has lasted.
            heardInDoubt = lastHeardUs >= frames.front().sentUs;
        }
        beginDoubt(deadlineUs);
        // A device may still answer as late as the longest wait a request of these attempts gives.
        farLateUntilUs = std::max(farLateUntilUs, frames.front().sentUs + (2 * attempts + 1) * timeOutUs);
        givenUpFrame = {frames[static_cast<std::size_t>(replies)].sentUs, frames.front().sentUs + (2 * attempts + 1) * timeOutUs};
    }
}

OwedAnswers::Fit OwedAnswers::fitsNextFrame(const ReplyTime& time) const
{
    const std::int64_t frameUs = frames[static_cast<std::size_t>(replies)].sentUs;
    // No device answers two frames at once: a second answer in one burst read live is a copy.
    if (time.live() && lastReplyLive && time.burstUs == lastReplyBurstUs)
        return Fit::No;
    const std::int64_t soonest = soonestAnswerUs();
    const std::int64_t soonestNext = soonestNextAnswerUs(frameUs);
    const auto paced = [&](std::int64_t at, std::int64_t lastUs) { return lastReplyUs < 0 || at - lastUs >= soonestNext; };
    // Read late, it came some time after the line was last seen quiet: sure where even the
    // earliest it can have come fits, maybe where the latest does.
    // Read as it came, its time is known to within a wake-up, as the device's pace was learned.
    const std::int64_t earliestUs = time.live() ? std::max(time.afterUs, time.heardUs - wakeUpSlackUs) : time.afterUs;
    if (earliestUs >= frameUs && earliestUs - frameUs >= soonest && paced(earliestUs, lastReplyUs))
        return Fit::Sure;
    return time.heardUs - frameUs >= soonest && paced(time.heardUs, lastReplyAfterUs) ? Fit::Maybe : Fit::No;
}

std::int64_t OwedAnswers::countReply(const ReplyTime& time, const ReplyForm& replyForm, bool learn)
{
    const std::int64_t frameUs = frames[static_cast<std::size_t>(replies)].sentUs;
    if (replies == 0) {
        firstAnswerTookUs = latencyOf(time.heardUs);
        firstReply = replyForm;
        if (learn)
            learnLatency(firstAnswerTookUs);
    }
    ++replies;
    lastReplyUs = time.heardUs;
    lastReplyAfterUs = time.afterUs;
    lastReplyBurstUs = time.burstUs;
    lastReplyFrameUs = frameUs;
    lastReplyLive = time.live();
    if (attemptsOver && owesAnything() && latencyKnown())
        deadlineUs = answersDueUs(time.heardUs);
    return frameUs;
}

NotedReply OwedAnswers::noteReply(const ReplyTime& time, const ReplyForm& replyForm)
{
    advance(time.heardUs);
    const bool wasFresh = fresh;
    fresh = false;
    silentWaits = 0;
    ++repliesHeard;
    heardInDoubt = true;  // whatever it is, the line is in doubt after it or the doubt is over
    lastHeardUs = std::max(lastHeardUs, time.heardUs);
    const auto fromMs = [&](std::int64_t frameUs) { return frameUs < 0 ? 0 : (time.heardUs - frameUs) / 1000; };
    const auto doubtful = [&] {
        beginDoubt(time.heardUs);
        return NotedReply{Pairing::Doubtful, fromMs(frames.empty() ? lastFrameUs : frames.back().sentUs)};
    };

    // Read before the request's first frame went out: an earlier frame's.
    if (frames.empty() || time.heardUs < frames.front().sentUs) {
        beginDoubt(time.heardUs);
        return {Pairing::SetAside, fromMs(lastFrameUs)};
    }
    // A reply nothing is owed.
    if (!owesAnything())
        return doubtful();
    // Another function's, or another write's echo: shown as what is wrong with the attempt, but
    // counted against none of its frames (it may be an earlier request's, or a copy).
    if (!form.answeredBy(replyForm)) {
        if (pending)
            return doubtful();
        const bool earlierForm = std::any_of(earlierForms.begin(), earlierForms.end(),
                                             [&](const QuestionForm& earlier) { return earlier.answeredBy(replyForm); });
        if (earlierForm) {
            beginDoubt(time.heardUs);
            return {Pairing::SetAside, fromMs(lastFrameUs)};
        }
        if (doubt || time.afterUs < farLateUntilUs)
            return doubtful();
        // Of no request's form: the device's own answer to the frame, wrong as it is.
        return {Pairing::OtherForm, fromMs(countReply(time, replyForm, false))};
    }

    // Every attempt asks the same: a whole reply to a later one that says otherwise than the first
    // is another request's, or a copy of one.
    const auto plainAnswer = [&](const ReplyForm& reply) { return reply.intact && reply.function == form.function; };
    if (replies > 0 && plainAnswer(firstReply) && plainAnswer(replyForm) && replyForm.length == firstReply.length &&
        replyForm.content != firstReply.content)
        return doubtful();
    const Fit fit = fitsNextFrame(time);
    // While one waits for the line's quiet, only the answers its request's other frames are owed
    // may come: a late device answers each attempt in turn.
    if (pending) {
        if (fit == Fit::No)
            return doubtful();
        confirmUntilUs = std::max(confirmUntilUs, confirmationUs(time));
        return {Pairing::OwnOnceQuiet, fromMs(countReply(time, replyForm, false))};
    }
    // Sooner than the device answers, on a line waited quiet: it may have got quicker.
    if (fit == Fit::No && !(wasFresh && replies == 0))
        return doubtful();
    const bool likeLastTaken = replyForm.content == lastTakenContent && lastTakenUs >= 0 && replies == 0 &&
                               time.afterUs - lastTakenUs < usualAnswerUs();
    if (fit != Fit::Sure || doubt || time.afterUs < farLateUntilUs || likeLastTaken) {
        beginDoubt(time.heardUs);
        pending = true;
        pendingTime = time;
        pendingForm = replyForm;
        pendingLatencyUs = time.live() && replies == 0 ? latencyOf(time.heardUs) : -1;
        confirmUntilUs = confirmationUs(time);
        return {Pairing::OwnOnceQuiet, fromMs(countReply(time, replyForm, false))};
    }
    taken(time, replyForm);
    return {Pairing::Own, fromMs(countReply(time, replyForm, time.live()))};
}

std::int64_t OwedAnswers::confirmationUs(const ReplyTime& time) const
{
    std::int64_t until = time.heardUs + answerTimeUs();
    // Were it the answer to the frame given up on (the device may have got slower than it was), the
    // device would now take as long as that one took, from the request's last frame or from this
    // answer (one request at a time).
    if (time.afterUs < givenUpFrame.untilUs) {
        const std::int64_t tookUs = (time.heardUs - givenUpFrame.sentUs) * 3 / 2 + busyMachineUs;
        until = std::max(until, std::max(frames.back().sentUs, time.heardUs) + tookUs);
    }
    return until;
}

void OwedAnswers::taken(const ReplyTime& time, const ReplyForm& replyForm)
{
    lastTakenContent = replyForm.content;
    lastTakenUs = time.heardUs;
}

std::int64_t OwedAnswers::answerAtRankUs(int eighths) const
{
    std::vector<std::int64_t> sorted(recentLatenciesUs.begin(), recentLatenciesUs.end());
    const auto rank = static_cast<std::ptrdiff_t>(((sorted.size() - 1) * static_cast<std::size_t>(eighths) + 7) / 8);
    std::nth_element(sorted.begin(), sorted.begin() + rank, sorted.end());
    return sorted[static_cast<std::size_t>(rank)];
}

std::int64_t OwedAnswers::slowestUs() const { return answerAtRankUs(7); }

std::int64_t OwedAnswers::usualAnswerUs() const { return latencyKnown() ? answerAtRankUs(4) : 0; }

void OwedAnswers::quietConfirmed(std::int64_t)
{
    if (pending)
        taken(pendingTime, pendingForm);
    pending = false;
    doubt = false;
    heardInDoubt = false;
    // What came before is accounted for; the request's frames not yet answered are still owed. A
    // device answers in turn: the answer given up on did not come after this one.
    framesOut = repliesHeard + (framesSent() - replies);
    givenUpFrame.untilUs = 0;
    if (pendingLatencyUs >= 0)
        learnLatency(pendingLatencyUs);
}

std::int64_t OwedAnswers::latencyOf(std::int64_t replyUs) const
{
    // Which of the frames out it answers is not known: it is taken for the first one's, the longest
    // it can have taken. Taken for a later one's, a device that got slower would be taken for a
    // prompt one, and an earlier answer for this one's; the quickest answers still set the pace,
    // so a first attempt lost now and then does not.
    return replyUs - frames.front().sentUs;
}

void OwedAnswers::learnLatency(std::int64_t latencyUs)
{
    recentLatenciesUs.push_back(latencyUs);
    if (recentLatenciesUs.size() > recentLatencies)
        recentLatenciesUs.pop_front();
}

void OwedAnswers::clearFrames()
{
    frames.clear();
    replies = 0;
    firstAnswerTookUs = -1;
    deadlineUs = noDeadline;
    attemptsOver = false;
    givenUp = false;
    othersHeard = 0;
}

void OwedAnswers::resynchronised(std::int64_t)
{
    clearFrames();
    pending = false;
    fresh = true;
    // Every frame sent has had an answer: none given up on can still come.
    if (repliesHeard >= framesOut) {
        doubt = false;
        heardInDoubt = false;
        farLateUntilUs = 0;
        framesOut = repliesHeard;
    }
}

void OwedAnswers::heardAside(std::int64_t nowUs)
{
    lastHeardUs = std::max(lastHeardUs, nowUs);
    fresh = false;
    silentWaits = 0;
    ++repliesHeard;
    heardInDoubt = true;
}

std::int64_t OwedAnswers::quietUntilUs() const { return std::max(doubtSinceUs, lastHeardUs) + answerTimeUs(); }

void OwedAnswers::forget()
{
    *this = OwedAnswers{};
}
