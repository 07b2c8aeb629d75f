#include "link/owed_answers.h"

#include <algorithm>
#include <cstdlib>

namespace {

// What a busy machine may add to a device's latency, on top of what its answers have shown.
constexpr std::int64_t latencyToleranceUs = 20'000;
// How many first answers say what the device's latency is now.
constexpr std::size_t recentLatencies = 8;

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

std::int64_t OwedAnswers::latestFirstAnswerUs() const
{
    return *std::max_element(recentLatenciesUs.begin(), recentLatenciesUs.end()) * 5 / 4 + latencyToleranceUs;
}

std::int64_t OwedAnswers::latestAnswerUs() const
{
    return 2 * *std::max_element(recentLatenciesUs.begin(), recentLatenciesUs.end()) + latencyToleranceUs;
}

AskedFrames& OwedAnswers::ask(std::int64_t nowUs, const QuestionForm& form)
{
    if (!questions.empty() && questions.back().owedUntilUs == noDeadline)
        questions.back().owedUntilUs = nowUs;
    // Questions whose answers have all come, or whose time and afterlife have passed, are done with.
    giveUpPassed(nowUs);
    std::erase_if(questions, [&](const AskedFrames& asked) { return !mayStillBeAnswered(asked, nowUs); });
    AskedFrames& asked = questions.emplace_back();
    asked.form = form;
    return asked;
}

void OwedAnswers::frameSent(std::int64_t nowUs)
{
    if (questions.empty())
        ask(nowUs);
    inHand().frameUs.push_back(nowUs);
}

void OwedAnswers::otherFrameHeard(std::int64_t nowUs)
{
    lastFrameHeardUs = std::max(lastFrameHeardUs, nowUs);
    if (!questions.empty())
        ++inHand().othersHeard;
}

void OwedAnswers::attemptsEnded(std::int64_t nowUs, std::int32_t waitTimerMs, int attempts)
{
    if (questions.empty())
        return;
    AskedFrames& asked = inHand();
    if (asked.frameUs.empty() || asked.owedUntilUs != noDeadline)
        return;
    const std::int64_t timeOutUs = std::int64_t{waitTimerMs} * 1000;
    const std::int64_t first = asked.frameUs.front();
    // Every frame met by another address's frame: the line answered each in its time, as a device
    // set to another address would, and its own answer is awaited only as its latency says.
    const bool answeredByOthers = asked.othersHeard >= asked.framesSent();
    asked.owedUntilUs = asked.repliesSeen > 0 || answeredByOthers
        ? nowUs
        : std::max(nowUs + (nowUs - first) + timeOutUs, first + (2 * attempts + 1) * timeOutUs);
    asked.attemptsEndUs = nowUs;
    asked.waitSkipped = deviceSilent && asked.repliesSeen == 0;
}

std::int64_t OwedAnswers::owedUntilUs(const AskedFrames& asked) const
{
    // While the attempts go on, every frame of the question may still be answered.
    if (asked.frameUs.empty() || asked.owedUntilUs == noDeadline)
        return asked.owedUntilUs;
    // After an answer, twice the time the first took, counted from the last one in (a busy device
    // is late by more than its usual latency).
    std::int64_t until = asked.repliesSeen == 0 ? asked.owedUntilUs
                                                : asked.lastReplyUs + 2 * (asked.firstReplyUs - asked.frameUs.front());
    // Counted from each frame too: the first ones may have been lost.
    if (latencyKnown())
        until = std::max(until, asked.frameUs.back() + latestFirstAnswerUs());
    // A device that takes one request at a time begins on a frame that waited in it only once it
    // has sent the one before, whether that answered us or not.
    const auto next = static_cast<std::size_t>(std::min(asked.repliesSeen, asked.framesSent() - 1));
    if (lastFrameHeardUs >= 0 && asked.frameUs[next] < lastFrameHeardUs)
        until = std::max(until, lastFrameHeardUs + 2 * lastLatencyUs);
    return until;
}

std::int64_t OwedAnswers::waitUntilUs(const AskedFrames& asked) const
{
    if (!asked.waitSkipped || asked.repliesSeen > 0)
        return owedUntilUs(asked);
    return latencyKnown() ? std::max(asked.attemptsEndUs, asked.frameUs.back() + latestFirstAnswerUs())
                          : asked.attemptsEndUs;
}

std::int64_t OwedAnswers::afterlifeUs(const AskedFrames& asked) const
{
    if (latencyKnown())
        return latestAnswerUs();
    // Nothing known of the device: as long as the question's own wait.
    return asked.frameUs.empty() || asked.owedUntilUs == noDeadline ? 0 : asked.owedUntilUs - asked.frameUs.front();
}

void OwedAnswers::giveUpPassed(std::int64_t nowUs)
{
    for (AskedFrames& asked : questions)
        if (asked.owes()) {
            const std::int64_t until = owedUntilUs(asked);
            if (nowUs > until)
                asked.givenUpUs = until;
        }
}

bool OwedAnswers::lateAnswerFits(const AskedFrames& asked, std::int64_t nowUs) const
{
    if (!latencyKnown())
        return true;
    // A device that takes one request at a time may still be working towards its frames while it
    // answers earlier ones; once it has answered a later frame, it is past them.
    std::int64_t begun = asked.frameUs.back();
    if (lastReplyUs > begun && lastReplyFrameUs <= begun)
        begun = lastReplyUs;
    return nowUs - begun <= latestAnswerUs();
}

bool OwedAnswers::mayStillBeAnswered(const AskedFrames& asked, std::int64_t nowUs) const
{
    return asked.owes() || (asked.givenUp() && nowUs <= asked.givenUpUs + afterlifeUs(asked));
}

bool OwedAnswers::doubledAnswer(std::int64_t nowUs, std::int64_t frameUs, bool live) const
{
    // Answers to two frames come as far apart as the frames went out (each answered its latency
    // after itself) or as the device takes over one (each after the one before): never in one
    // burst off a line that was listened to. Spacing measured between bursts says less: a busy
    // machine sees each when it can.
    return live && lastReplyLive && nowUs == lastReplyUs && frameUs > lastReplyFrameUs;
}

void OwedAnswers::learnLatency(const AskedFrames& asked, std::int64_t nowUs)
{
    // Which of the question's frames sent so far it answers is not known: with nothing known yet
    // it is taken for the first one's (the longest it can have taken), after that for the one whose
    // time comes nearest the device's last (an attempt lost, a prompt device is not taken for slow).
    std::int64_t latency = nowUs - asked.frameUs.front();
    if (latencyKnown())
        for (const std::int64_t frame : asked.frameUs)
            if (frame <= nowUs && std::abs(nowUs - frame - lastLatencySampleUs) < std::abs(latency - lastLatencySampleUs))
                latency = nowUs - frame;
    recentLatenciesUs.push_back(latency);
    if (recentLatenciesUs.size() > recentLatencies)
        recentLatenciesUs.pop_front();
    lastLatencySampleUs = latency;
}

std::int64_t OwedAnswers::countAgainst(AskedFrames& asked, std::int64_t nowUs, bool live)
{
    const std::int64_t frame = asked.frameUs[static_cast<std::size_t>(asked.repliesSeen)];
    if (asked.repliesSeen++ == 0) {
        asked.firstReplyUs = nowUs;
        // A reply found waiting came some time before: its time says nothing of the device's latency.
        if (live)
            learnLatency(asked, nowUs);
    }
    asked.lastReplyUs = nowUs;
    lastReplyUs = nowUs;
    lastFrameHeardUs = std::max(lastFrameHeardUs, nowUs);
    lastReplyLive = live;
    lastReplyFrameUs = frame;
    lastLatencyUs = asked.firstReplyUs - asked.frameUs.front();
    return frame;
}

// Whose a reply is: the request's own where its form fits it, a frame of it is owed and its time
// fits what the device has shown (not far sooner, not far later after the frame); an earlier
// question's where that one's does, or where only an earlier question's form fits. Where both or
// neither fit while an earlier answer may still come, it is in doubt; where none may come, it is
// the request's own whatever its time (a device whose latency changes with what it is asked).
NotedReply OwedAnswers::noteReply(std::int64_t nowUs, const ReplyForm& form, bool live)
{
    deviceSilent = false;
    if (questions.empty())
        ask(nowUs);
    giveUpPassed(nowUs);
    AskedFrames& own = inHand();
    const bool ownForm = own.form.answeredBy(form);
    const bool ownOwes = own.owes();
    const std::int64_t ownNextFrame =
        own.frameUs.empty() ? nowUs : own.frameUs[static_cast<std::size_t>(std::min(own.repliesSeen, own.framesSent() - 1))];
    // Far sooner after the frame it would answer than this device answers: not the request's own.
    const bool quick = latencyKnown() && (own.frameUs.empty() || (ownOwes && nowUs - ownNextFrame < soonestAnswerUs()));
    const bool ownInTime = !latencyKnown() || (!quick && nowUs - ownNextFrame <= latestAnswerUs());

    AskedFrames* owedByForm = nullptr;  // the earliest earlier question owed an answer of this form
    AskedFrames* owedInTime = nullptr;  // ... that its latency lets answer now
    AskedFrames* recent = nullptr;      // the latest given up so lately that its answer may be on its way
    for (std::size_t i = 0; i + 1 < questions.size(); ++i) {
        AskedFrames& asked = questions[i];
        if (!asked.form.answeredBy(form))
            continue;
        if (asked.owes()) {
            if (!owedByForm)
                owedByForm = &asked;
            if (!owedInTime && lateAnswerFits(asked, nowUs))
                owedInTime = &asked;
        } else if (mayStillBeAnswered(asked, nowUs)) {
            recent = &asked;
        }
    }
    AskedFrames* mayBeEarlier = owedByForm ? owedByForm : recent;
    // Nothing known of the device: an answer given up on may be on its way yet.
    AskedFrames* earlierInTime = owedInTime ? owedInTime : latencyKnown() ? nullptr : recent;

    Pairing pairing = Pairing::Own;
    if (!ownForm)
        pairing = mayBeEarlier ? Pairing::Earlier : Pairing::Own;  // nothing else's: the checks say what is wrong
    else if (!ownOwes)
        pairing = mayBeEarlier ? Pairing::Earlier : Pairing::Doubtful;  // a further answer no frame is owed
    else if (doubledAnswer(nowUs, ownNextFrame, live))
        pairing = Pairing::Doubtful;
    else if (ownInTime)
        pairing = earlierInTime ? Pairing::Doubtful : Pairing::Own;
    else if (earlierInTime || (quick && mayBeEarlier))
        pairing = Pairing::Earlier;
    else if (mayBeEarlier)
        pairing = Pairing::Doubtful;  // later than the device has ever answered, while an earlier answer may come

    NotedReply noted;
    noted.pairing = pairing;
    if (pairing == Pairing::Doubtful) {
        noted.replyMs = (nowUs - ownNextFrame) / 1000;
    } else if (pairing == Pairing::Earlier) {
        AskedFrames& earlier = earlierInTime ? *earlierInTime : *mayBeEarlier;
        const std::int64_t frame = earlier.owes() ? countAgainst(earlier, nowUs, live) : earlier.frameUs.back();
        noted.replyMs = (nowUs - frame) / 1000;
    } else {
        noted.replyMs = (nowUs - countAgainst(own, nowUs, live)) / 1000;
    }
    return noted;
}

bool OwedAnswers::answerMayCome(std::int64_t nowUs)
{
    giveUpPassed(nowUs);
    return std::any_of(questions.begin(), questions.end(),
                       [&](const AskedFrames& asked) { return mayStillBeAnswered(asked, nowUs); });
}

std::int64_t OwedAnswers::earliestDeadlineUs(std::int64_t nowUs, std::size_t questionCount)
{
    giveUpPassed(nowUs);
    std::int64_t earliest = noDeadline;
    for (std::size_t i = 0; i < questionCount && i < questions.size(); ++i)
        if (questions[i].owes())
            earliest = std::min(earliest, owedUntilUs(questions[i]));
    return earliest;
}

std::int64_t OwedAnswers::earliestDeadlineUs(std::int64_t nowUs) { return earliestDeadlineUs(nowUs, questions.size()); }

std::int64_t OwedAnswers::earliestEarlierDeadlineUs(std::int64_t nowUs)
{
    return earliestDeadlineUs(nowUs, questions.empty() ? 0 : questions.size() - 1);
}

std::int64_t OwedAnswers::inHandDeadlineUs(std::int64_t nowUs)
{
    giveUpPassed(nowUs);
    if (questions.empty() || !inHand().owes())
        return noDeadline;
    const std::int64_t until = waitUntilUs(inHand());
    return nowUs > until ? noDeadline : until;
}

std::int64_t OwedAnswers::quietPeriodUs(std::int64_t replyUs) const
{
    std::int64_t earliestFrame = replyUs;
    for (const AskedFrames& asked : questions)
        if (!asked.frameUs.empty() && (mayStillBeAnswered(asked, replyUs) || &asked == &questions.back()))
            earliestFrame = std::min(earliestFrame, asked.frameUs.front());
    // As long as the doubted reply may have taken, and as the device has ever taken.
    std::int64_t quiet = (replyUs - earliestFrame) * 5 / 4 + latencyToleranceUs;
    if (latencyKnown())
        quiet = std::max(quiet, latestAnswerUs());
    return quiet;
}

int OwedAnswers::framesInDoubt(std::int64_t nowUs)
{
    giveUpPassed(nowUs);
    int frames = 0;
    for (const AskedFrames& asked : questions)
        if (mayStillBeAnswered(asked, nowUs) || &asked == &questions.back())
            frames += asked.framesSent() - asked.repliesSeen;
    return std::max(frames, 1);
}

void OwedAnswers::resynchronised(std::int64_t nowUs)
{
    const QuestionForm form = questions.empty() ? QuestionForm{} : inHand().form;
    questions.clear();
    lastReplyUs = -1;
    lastFrameHeardUs = -1;
    lastReplyLive = false;
    ask(nowUs, form);
}

void OwedAnswers::forget()
{
    questions.clear();
    deviceSilent = false;
    lastReplyUs = -1;
    lastFrameHeardUs = -1;
    lastReplyLive = false;
    lastReplyFrameUs = 0;
    lastLatencyUs = 0;
    lastLatencySampleUs = 0;
    recentLatenciesUs.clear();
}
