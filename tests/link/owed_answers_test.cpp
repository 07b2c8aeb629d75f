// The line's record of answers owed, with every time given: whose a reply is, by form, pace and
// doubt, and how long answers are awaited.

#include "link/owed_answers.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

constexpr std::int64_t ms(std::int64_t milliseconds) { return milliseconds * 1000; }

const QuestionForm read{3};
QuestionForm writeOf(std::uint16_t registerNumber) { return {6, true, registerNumber, 7}; }
ReplyForm echoOf(std::uint16_t registerNumber) { return {6, true, registerNumber, 7, registerNumber}; }

// Read as it came: the line was seen quiet a moment before.
ReplyTime live(std::int64_t atMs) { return {ms(atMs) - 1000, ms(atMs), ms(atMs)}; }
// Found waiting: it came some time after the line was last seen quiet.
ReplyTime found(std::int64_t quietMs, std::int64_t atMs) { return {ms(quietMs), ms(atMs), ms(atMs)}; }

class OwedAnswersTest : public ::testing::Test {
public:
    // A request whose frames went out at `frames` (ms), its attempts of `waitTimerMs` still going on.
    void askOpen(std::initializer_list<std::int64_t> frames, const QuestionForm& form = read, int attempts = 3,
                 std::int32_t waitTimerMs = 100)
    {
        line.ask(ms(*frames.begin()), form, waitTimerMs, attempts);
        for (std::int64_t frame : frames)
            line.frameSent(ms(frame));
    }
    // A read reply, each unlike the one before unless given the same `content`.
    Pairing reply(const ReplyTime& time, std::uint32_t content = 0)
    {
        return line.noteReply(time, {3, false, 0, 0, content ? content : ++replies}).pairing;
    }
    Pairing reply(const ReplyTime& time, const ReplyForm& form) { return line.noteReply(time, form).pairing; }
    // A request answered `latencyMs` after its only frame, sent at `atMs`.
    void answered(std::int64_t atMs, std::int64_t latencyMs, std::uint32_t content = 0)
    {
        askOpen({atMs});
        ASSERT_EQ(reply(live(atMs + latencyMs), content), Pairing::Own);
        line.attemptsEnded(ms(atMs + latencyMs));
    }
    // A request that went unanswered: its attempts of 100 ms from `atMs`, then its wait passed.
    void unanswered(std::int64_t atMs, int attempts = 1)
    {
        askOpen({atMs}, read, attempts);
        for (int n = 1; n < attempts; ++n)
            line.frameSent(ms(atMs + 100 * n));
        line.attemptsEnded(ms(atMs + 100 * attempts));
        const std::int64_t deadline = line.inHandDeadlineUs();
        ASSERT_NE(deadline, OwedAnswers::noDeadline);
        line.advance(deadline + 1);
    }

    OwedAnswers line;
    std::uint32_t replies = 1000;
};

TEST_F(OwedAnswersTest, ThePaceIsLearnedFromFirstAnswersReadLive)
{
    EXPECT_FALSE(line.latencyKnown());
    answered(0, 40);
    answered(200, 100);
    // The quickest less half the swing (and a wake-up), but never below half the quickest.
    EXPECT_EQ(line.soonestAnswerUs(), ms(20));
    EXPECT_EQ(line.answerTimeUs(), ms(100) * 3 / 2 + ms(20));
    // An answer found after the program was kept from running teaches nothing: its time is not known.
    askOpen({400});
    EXPECT_EQ(reply(found(401, 30'400)), Pairing::OwnOnceQuiet);
    line.quietConfirmed(ms(30'600));
    EXPECT_EQ(line.answerTimeUs(), ms(100) * 3 / 2 + ms(20));
}

TEST_F(OwedAnswersTest, ATooSoonReplyIsNeverTheRequestsOwnUnlessTheLineWasWaitedQuiet)
{
    answered(0, 100);
    answered(200, 100);
    askOpen({400});
    // 30 ms after its frame, from a device that has never answered sooner than 100 ms.
    EXPECT_EQ(reply(live(430)), Pairing::Doubtful);
    line.resynchronised(ms(700));
    // On a line waited quiet nothing else can have sent it: the device may have got quicker, which
    // the line's quiet after it confirms.
    askOpen({700});
    EXPECT_EQ(reply(live(730)), Pairing::OwnOnceQuiet);
    line.quietConfirmed(ms(900));
    EXPECT_EQ(line.soonestAnswerUs(), ms(15));
}

TEST_F(OwedAnswersTest, ACopyOfAnAnswerIsNotCountedAsAnotherFramesAnswer)
{
    // A device 400 ms late with time-outs of 100 ms: three frames out, then its answers.
    answered(0, 400);
    askOpen({500, 600, 700});
    EXPECT_EQ(reply(live(900)), Pairing::Own);
    // A copy 30 ms after it: no device that answers in 400 ms gives two answers 30 ms apart to
    // frames sent 100 ms apart.
    EXPECT_EQ(reply(live(930)), Pairing::Doubtful);

    // Back to back, in one burst read live.
    line.resynchronised(ms(2000));
    askOpen({2000});
    EXPECT_EQ(reply(live(2400)), Pairing::OwnOnceQuiet);  // still in doubt: not every frame was answered
    line.frameSent(ms(2410));
    EXPECT_EQ(reply(live(2400)), Pairing::Doubtful);
}

TEST_F(OwedAnswersTest, AReplyLikeTheLastTakenSoonAfterItIsTakenOnlyOnceQuiet)
{
    // A device whose pace swings from 20 to 120 ms: no time tells a copy from an answer.
    answered(0, 20);
    answered(100, 120, 7);
    askOpen({230});
    EXPECT_EQ(reply(live(250), 7), Pairing::OwnOnceQuiet);
    line.quietConfirmed(ms(500));
    askOpen({500});
    EXPECT_EQ(reply(live(520), 8), Pairing::Own);
}

TEST_F(OwedAnswersTest, AnswersToTheAttemptsOfALateDeviceComeInTurn)
{
    answered(0, 150);
    // One request at a time, 150 ms each: the answers to three frames 100 ms apart.
    askOpen({200, 300, 400});
    constexpr std::uint32_t same = 77;  // every attempt asks the same
    EXPECT_EQ(reply(live(350), same), Pairing::Own);
    line.attemptsEnded(ms(500));
    // Each owed frame is given an answer time in turn from the last answer.
    const std::int64_t answerTime = line.answerTimeUs();
    EXPECT_EQ(line.inHandDeadlineUs(), ms(350) + 2 * answerTime);
    EXPECT_EQ(reply(live(500), same), Pairing::Own);
    EXPECT_EQ(line.inHandDeadlineUs(), ms(500) + answerTime);
    EXPECT_EQ(reply(live(650), same), Pairing::Own);
    EXPECT_EQ(line.inHandDeadlineUs(), OwedAnswers::noDeadline);
    // One more: nothing was owed it.
    EXPECT_EQ(reply(live(800), same), Pairing::Doubtful);
}

TEST_F(OwedAnswersTest, AnAnswerToALaterAttemptThatSaysOtherwiseIsAnotherRequests)
{
    answered(0, 150);
    askOpen({200, 300, 400});
    EXPECT_EQ(reply(live(350), 77), Pairing::Own);
    line.attemptsEnded(ms(500));
    // A copy of an earlier answer where the second attempt's was due.
    EXPECT_EQ(reply(live(500), 76), Pairing::Doubtful);
}

TEST_F(OwedAnswersTest, DeadlinesAreFixedWhenTheAttemptsEndAndMovedOnlyByTheirOwnAnswers)
{
    // Nothing known of the device: (2n + 1) time-outs from the first frame.
    askOpen({0, 100, 200});
    line.attemptsEnded(ms(300));
    EXPECT_EQ(line.inHandDeadlineUs(), ms(700));
    line.advance(ms(500));
    EXPECT_EQ(line.inHandDeadlineUs(), ms(700));
    EXPECT_TRUE(line.owesAnything());
    line.advance(ms(701));
    EXPECT_FALSE(line.owesAnything());
    EXPECT_TRUE(line.inDoubt());
}

TEST_F(OwedAnswersTest, AfterAnAnswerGivenUpOnAReplyIsTakenOnlyOnceTheLineStaysQuiet)
{
    answered(0, 20);
    unanswered(100, 3);
    EXPECT_TRUE(line.inDoubt());
    askOpen({401});
    EXPECT_EQ(reply(live(421)), Pairing::OwnOnceQuiet);
    // Were it the answer given up on (321 ms after that request's first frame), this request's
    // own would come about as long after its frame: the quiet lasts that long, not 20 ms.
    EXPECT_GE(line.confirmQuietUntilUs(), ms(401 + 321));
    // A further reply within the quiet leaves it unpaired.
    EXPECT_EQ(reply(live(441)), Pairing::Doubtful);
    line.resynchronised(ms(700));
    askOpen({700});
    EXPECT_EQ(reply(live(720)), Pairing::OwnOnceQuiet);
    line.quietConfirmed(ms(770));
    // The answer given up on may still come until (2n + 1) time-outs after its request's first frame.
    askOpen({780});
    EXPECT_EQ(reply(live(800)), Pairing::OwnOnceQuiet);
    line.quietConfirmed(ms(850));
    askOpen({900});
    EXPECT_EQ(reply(live(920)), Pairing::Own);
}

TEST_F(OwedAnswersTest, ADoubtEndsOnceEveryFrameGivenUpOnHasHadAnAnswer)
{
    answered(0, 20);
    unanswered(100);
    EXPECT_TRUE(line.inDoubt());
    line.resynchronised(ms(400));  // waited quiet, but the answer given up on never came
    EXPECT_TRUE(line.inDoubt());
    line.heardAside(ms(450));  // ... until it came
    line.resynchronised(ms(500));
    EXPECT_FALSE(line.inDoubt());
    askOpen({500});
    EXPECT_EQ(reply(live(520)), Pairing::Own);
}

TEST_F(OwedAnswersTest, RepliesReadBeforeTheFirstFrameAreAnEarlierFramesAndLeaveTheLineInDoubt)
{
    answered(0, 20);
    line.ask(ms(100), read, 100, 3);
    EXPECT_EQ(reply(found(30, 100)), Pairing::SetAside);
    EXPECT_TRUE(line.inDoubt());
    line.frameSent(ms(100));
    EXPECT_EQ(reply(live(120)), Pairing::OwnOnceQuiet);
}

TEST_F(OwedAnswersTest, ASilentDeviceCostsItsRequestsTheirAttemptsOnly)
{
    // Two whole waits in a row passed in silence: with nothing known of the device, the next
    // request with no reply is waited for a time-out past its attempts, not its whole wait.
    unanswered(0);
    unanswered(400);
    askOpen({800});
    line.attemptsEnded(ms(900));
    EXPECT_EQ(line.inHandDeadlineUs(), ms(1000));
    // Until the device says something again: a request with no reply then waits as long as a
    // far-late device may take, (2n + 1) time-outs, however prompt this one has been.
    askOpen({1000});
    EXPECT_EQ(reply(live(1010)), Pairing::OwnOnceQuiet);
    line.quietConfirmed(ms(1100));
    askOpen({1500}, read, 1);
    line.attemptsEnded(ms(1600));
    EXPECT_EQ(line.inHandDeadlineUs(), ms(1500) + ms(300));
}

// A device whose one answer was found waiting (its pace unknown) and that then fell silent: the
// answer before the doubt does not make the next request wait a whole wait for the line's quiet;
// a reply heard once in doubt does.
TEST_F(OwedAnswersTest, OnlyAReplyHeardInDoubtMakesTheNextRequestWaitForTheQuiet)
{
    askOpen({0});
    ASSERT_EQ(reply(found(1, 40)), Pairing::Own);
    line.attemptsEnded(ms(40));
    unanswered(100);
    ASSERT_TRUE(line.inDoubt());
    EXPECT_FALSE(line.latencyKnown());
    EXPECT_FALSE(line.waitQuietBeforeAsking());
    askOpen({1000});
    EXPECT_EQ(reply(found(1001, 1040)), Pairing::OwnOnceQuiet);
    EXPECT_TRUE(line.waitQuietBeforeAsking());
}

// A device that answered one attempt of a request late and then fell silent: once a later request's
// whole wait has passed in silence, what it said before is no sign that it still talks, and a
// silent device costs no request a wait for the quiet.
TEST_F(OwedAnswersTest, AWholeWaitPassedInSilenceEndsTheWaitForTheQuiet)
{
    askOpen({0, 100});
    reply(found(101, 140));
    line.attemptsEnded(ms(200));
    line.advance(line.inHandDeadlineUs() + 1);
    ASSERT_TRUE(line.inDoubt());
    ASSERT_FALSE(line.latencyKnown());
    EXPECT_TRUE(line.waitQuietBeforeAsking());
    for (const std::int64_t rowMs : {5000, 6000, 7000}) {
        unanswered(rowMs, 3);
        EXPECT_TRUE(line.inDoubt());
        EXPECT_FALSE(line.waitQuietBeforeAsking()) << "after the request at " << rowMs << " ms";
    }
}

TEST_F(OwedAnswersTest, AReplysFormSaysWhetherItIsTheDevicesAnswerOrAnEarlierRequests)
{
    answered(0, 20);
    askOpen({100}, writeOf(5));
    // Another write's echo, asked by no request: the device's answer, which the checks say is wrong.
    EXPECT_EQ(reply(live(120), echoOf(6)), Pairing::OtherForm);
    EXPECT_FALSE(line.owesAnything());
    // An earlier request's echo is set aside, and leaves the line in doubt.
    askOpen({200}, writeOf(7));
    EXPECT_EQ(reply(live(220), echoOf(5)), Pairing::SetAside);
    EXPECT_TRUE(line.owesAnything());
    EXPECT_TRUE(line.inDoubt());
    EXPECT_TRUE(read.answeredBy({0x83}));
    EXPECT_FALSE(read.answeredBy({0x86}));
    EXPECT_TRUE(read.answeredBy({0x41}));  // a device's own error function excludes nothing
}

TEST_F(OwedAnswersTest, ANewPortForgetsWhatTheDeviceOwedAndShowed)
{
    answered(0, 400);
    unanswered(500);
    line.forget();
    EXPECT_FALSE(line.latencyKnown());
    EXPECT_FALSE(line.inDoubt());
    askOpen({3000});
    EXPECT_EQ(reply(live(3005)), Pairing::Own);
}

}  // namespace
