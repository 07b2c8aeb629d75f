#pragma once
// What the line owes: the frames sent whose answers may still come, whichever request sent them.
// A device answers the frames it takes in turn, so a reply answers the earliest frame still owed;
// the count is the line's, since a request may end before its answers come (its wait skipped for a
// silent device, or cut short by the port). A reply the count gives to an earlier request cannot
// be paired with the request in hand.

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

// Frames that asked one question: a request's attempts, or those it made again once the line was
// quiet. Every frame asks the same, so any of their answers answers the question.
struct AskedFrames {
    std::vector<std::int64_t> frameUs;  // when each frame had gone out
    int repliesSeen = 0;
    std::int64_t firstReplyUs = 0;
    std::int64_t lastReplyUs = 0;
    // With no reply yet: the end of the wait for one. Open while the attempts go on.
    std::int64_t waitEndUs = std::numeric_limits<std::int64_t>::max();
    bool givenUp = false;  // its time passed: no later reply is its

    int framesSent() const { return static_cast<int>(frameUs.size()); }
    bool owes() const { return !givenUp && repliesSeen < framesSent(); }
    // Until when the next answer may come: the wait's end while none has come; after one, twice
    // the time the first took after the first frame, counted from the last reply in (a busy
    // device is late by more than its usual latency).
    std::int64_t nextAnswerDeadlineUs() const;
    // The attempts are over at `nowUs`: with no reply yet, an answer may still come for as long
    // again as the attempts took and one time-out more, and at least as long as after all of the
    // request's `attempts` (a question cut short or asked again has sent fewer). Only the first
    // call counts.
    void attemptsEnded(std::int64_t nowUs, std::int32_t waitTimerMs, int attempts);
};

struct NotedReply {
    bool paired = false;       // it answers the question in hand
    std::int64_t replyMs = 0;  // from the frame it answers, by count
};

class OwedAnswers {
public:
    // A new question at `nowUs`, in hand until the next one: frames are sent as its. The one in
    // hand before is over; with its wait never begun (the port went away) nothing more is owed to it.
    AskedFrames& ask(std::int64_t nowUs);
    AskedFrames& inHand() { return questions.back(); }
    // A reply has begun at `nowUs`: it answers the earliest frame still owed whose time has not
    // passed. Any reply shows the device is not silent.
    NotedReply noteReply(std::int64_t nowUs);
    // Whether some frame, of any request, is still owed an answer at `nowUs`, and until when the
    // earliest of them may have it.
    bool owesAnything(std::int64_t nowUs) { return earliestDeadlineUs(nowUs) != noDeadline; }
    std::int64_t earliestDeadlineUs(std::int64_t nowUs);
    // The same of the questions before the one in hand.
    std::int64_t earliestEarlierDeadlineUs(std::int64_t nowUs);
    static constexpr std::int64_t noDeadline = std::numeric_limits<std::int64_t>::max();
    // A new port, a new device: nothing is owed, nothing is known of it.
    void forget();

    // The device let a whole wait for a request's answer pass in silence and has said nothing since:
    // it is silent, not late, and its next unanswered request need not wait for its answer.
    bool deviceSilent = false;

    // Until when the next answer owed to `asked` may come. A device that takes one request at a
    // time begins on a frame that waited in it only once it has answered the one before: a frame
    // sent before the line's last reply may be answered as long after that reply as the frames
    // of one request are (see AskedFrames), whichever request sent it.
    std::int64_t deadlineUs(const AskedFrames& asked) const;

private:
    // Questions whose time has passed by `nowUs` are given up for good: a later reply, which moves
    // the line's deadlines on, must not make one of them owed again.
    void giveUpPassed(std::int64_t nowUs);
    std::int64_t earliestDeadlineUs(std::int64_t nowUs, std::size_t questionCount);

    std::deque<AskedFrames> questions;
    std::int64_t lastReplyUs = 0;    // the line's last reply
    std::int64_t lastLatencyUs = 0;  // the time the first answer of its request took
};

// The one line's: the program's port.
inline OwedAnswers lineAnswers;
