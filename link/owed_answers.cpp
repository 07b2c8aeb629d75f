#include "link/owed_answers.h"

#include <algorithm>

std::int64_t AskedFrames::nextAnswerDeadlineUs() const
{
    if (repliesSeen == 0)
        return waitEndUs;
    return lastReplyUs + 2 * (firstReplyUs - frameUs.front());
}

void AskedFrames::attemptsEnded(std::int64_t nowUs, std::int32_t waitTimerMs, int attempts)
{
    if (repliesSeen > 0 || frameUs.empty() || waitEndUs != std::numeric_limits<std::int64_t>::max())
        return;
    const std::int64_t timeOutUs = std::int64_t{waitTimerMs} * 1000;
    waitEndUs = std::max(nowUs + (nowUs - frameUs.front()) + timeOutUs, frameUs.front() + (2 * attempts + 1) * timeOutUs);
}

AskedFrames& OwedAnswers::ask(std::int64_t nowUs)
{
    if (!questions.empty() && questions.back().waitEndUs == std::numeric_limits<std::int64_t>::max())
        questions.back().waitEndUs = nowUs;
    // Questions whose answers have all come, or can no longer come, are done with. The one in hand
    // stays until the next is asked: the engine works on it.
    giveUpPassed(nowUs);
    std::erase_if(questions, [](const AskedFrames& asked) { return !asked.owes(); });
    return questions.emplace_back();
}

void OwedAnswers::giveUpPassed(std::int64_t nowUs)
{
    for (AskedFrames& asked : questions)
        if (asked.owes() && nowUs > deadlineUs(asked))
            asked.givenUp = true;
}

NotedReply OwedAnswers::noteReply(std::int64_t nowUs)
{
    deviceSilent = false;
    NotedReply noted;
    giveUpPassed(nowUs);
    auto answered = std::find_if(questions.begin(), questions.end(), [](const AskedFrames& asked) { return asked.owes(); });
    // More replies than frames owed: the reply answers nothing sent, least of all an earlier
    // request; as the latest frame's, it is timed from that one.
    if (answered == questions.end())
        answered = questions.end() - 1;
    AskedFrames& asked = *answered;
    noted.paired = answered == questions.end() - 1;
    if (asked.frameUs.empty())
        return noted;
    const auto frame = static_cast<std::size_t>(std::min(asked.repliesSeen, asked.framesSent() - 1));
    if (asked.repliesSeen++ == 0)
        asked.firstReplyUs = nowUs;
    asked.lastReplyUs = nowUs;
    lastReplyUs = nowUs;
    lastLatencyUs = asked.firstReplyUs - asked.frameUs.front();
    noted.replyMs = (nowUs - asked.frameUs[frame]) / 1000;
    return noted;
}

std::int64_t OwedAnswers::deadlineUs(const AskedFrames& asked) const
{
    const std::int64_t own = asked.nextAnswerDeadlineUs();
    if (asked.frameUs.empty())
        return own;
    const auto next = static_cast<std::size_t>(std::min(asked.repliesSeen, asked.framesSent() - 1));
    if (asked.frameUs[next] >= lastReplyUs)
        return own;
    return std::max(own, lastReplyUs + 2 * lastLatencyUs);
}

std::int64_t OwedAnswers::earliestDeadlineUs(std::int64_t nowUs, std::size_t questionCount)
{
    giveUpPassed(nowUs);
    std::int64_t earliest = noDeadline;
    for (std::size_t i = 0; i < questionCount && i < questions.size(); ++i)
        if (questions[i].owes())
            earliest = std::min(earliest, deadlineUs(questions[i]));
    return earliest;
}

std::int64_t OwedAnswers::earliestDeadlineUs(std::int64_t nowUs) { return earliestDeadlineUs(nowUs, questions.size()); }

std::int64_t OwedAnswers::earliestEarlierDeadlineUs(std::int64_t nowUs)
{
    return earliestDeadlineUs(nowUs, questions.empty() ? 0 : questions.size() - 1);
}

void OwedAnswers::forget()
{
    questions.clear();
    deviceSilent = false;
    lastReplyUs = 0;
    lastLatencyUs = 0;
}
