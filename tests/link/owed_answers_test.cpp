// The line's record of answers owed, with every time given: whose a reply is, by count, form and
// time, and how long answers are awaited.

#include "link/owed_answers.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

constexpr std::int64_t ms(std::int64_t milliseconds) { return milliseconds * 1000; }

const QuestionForm read{3};
QuestionForm writeOf(std::uint16_t registerNumber) { return {6, true, registerNumber, 7}; }
const ReplyForm readReply{3};
ReplyForm echoOf(std::uint16_t registerNumber) { return {6, true, registerNumber, 7}; }

class OwedAnswersTest : public ::testing::Test {
public:
    void SetUp() override { line.forget(); }

    // A question whose frames went out at `frames` (ms), its attempts of `waitTimerMs` over at `endMs`.
    void ask(std::initializer_list<std::int64_t> frames, std::int64_t endMs, int attempts,
             const QuestionForm& form = read, std::int32_t waitTimerMs = 100)
    {
        line.ask(ms(*frames.begin()), form);
        for (std::int64_t frame : frames)
            line.frameSent(ms(frame));
        line.attemptsEnded(ms(endMs), waitTimerMs, attempts);
    }
    // The same, its attempts still going on.
    void askOpen(std::initializer_list<std::int64_t> frames, const QuestionForm& form = read)
    {
        line.ask(ms(*frames.begin()), form);
        for (std::int64_t frame : frames)
            line.frameSent(ms(frame));
    }
    NotedReply reply(std::int64_t atMs, const ReplyForm& form = readReply, bool live = true)
    {
        return line.noteReply(ms(atMs), form, live);
    }
    // A device that answered a question `latencyMs` after its only frame, at `atMs`.
    void answered(std::int64_t atMs, std::int64_t latencyMs)
    {
        askOpen({atMs});
        ASSERT_EQ(line.noteReply(ms(atMs + latencyMs), readReply, true).pairing, Pairing::Own);
        line.attemptsEnded(ms(atMs + latencyMs), 100, 1);
    }

    OwedAnswers line;
};

TEST_F(OwedAnswersTest, AnswersAreCountedInOrderAndAwaitedAsLongAsTheirLatencySays)
{
    // Attempts that took longer than their time-outs (noise passed over): an answer may come as long
    // again after them, and one time-out more.
    ask({0, 150, 300}, 450, 3);
    EXPECT_EQ(line.inHandDeadlineUs(ms(450)), ms(1000));
    // The first answer, timed from the first frame; the next may come twice that after it.
    NotedReply first = reply(650);
    EXPECT_EQ(first.pairing, Pairing::Own);
    EXPECT_EQ(first.replyMs, 650);
    EXPECT_EQ(line.inHandDeadlineUs(ms(650)), ms(1950));
    EXPECT_EQ(reply(1300).replyMs, 1150);  // the second frame's, by count
    EXPECT_EQ(reply(1900).replyMs, 1600);
    EXPECT_EQ(line.inHandDeadlineUs(ms(1900)), OwedAnswers::noDeadline);
    // A reply no frame is owed: a doubled answer, or a count gone wrong.
    EXPECT_EQ(reply(2000).pairing, Pairing::Doubtful);
}

TEST_F(OwedAnswersTest, AFrameThatWaitedBehindAnEarlierAnswerIsAwaitedTwiceThatAnswersLatencyAfterIt)
{
    line.deviceSilent = true;  // the earlier question's wait is skipped, its frame still owed
    ask({0}, 100, 1, writeOf(5));
    EXPECT_TRUE(line.inHand().waitSkipped);
    askOpen({100}, writeOf(6));
    // The earlier write's echo, 150 ms after its frame: the device had begun on it first.
    EXPECT_EQ(reply(150, echoOf(5)).pairing, Pairing::Earlier);
    line.attemptsEnded(ms(200), 100, 1);
    EXPECT_EQ(line.inHandDeadlineUs(ms(200)), ms(150 + 2 * 150));
}

// ... and behind another address's frame the device sent in between: though it answers none of
// our questions, the device was busy with it.
TEST_F(OwedAnswersTest, AFrameThatWaitedBehindAnotherAddresssFrameIsAwaitedTwiceTheLatencyAfterIt)
{
    askOpen({0, 30, 60});
    EXPECT_EQ(reply(95).pairing, Pairing::Own);
    line.attemptsEnded(ms(95), 30, 3);
    EXPECT_EQ(line.inHandDeadlineUs(ms(100)), ms(95 + 2 * 95));
    line.otherFrameHeard(ms(190));
    EXPECT_EQ(line.inHandDeadlineUs(ms(200)), ms(190 + 2 * 95));
    EXPECT_EQ(reply(300).pairing, Pairing::Own);
}

// Every frame met by another address's frame (a device set to another address): its own answer
// is awaited, by this request and by those after it, only as long as the device's latency says.
TEST_F(OwedAnswersTest, AQuestionWhoseEveryFrameAnotherAddressMetIsOwedOnlyForTheLatency)
{
    answered(0, 10);
    askOpen({1000, 1100, 1200});
    for (std::int64_t frame : {1000, 1100, 1200})
        line.otherFrameHeard(ms(frame + 10));
    line.attemptsEnded(ms(1210), 5000, 3);
    const std::int64_t latencyBound = ms(1200) + ms(10) * 5 / 4 + ms(20);
    EXPECT_EQ(line.inHandDeadlineUs(ms(1210)), latencyBound);
    askOpen({1300});
    EXPECT_EQ(line.earliestEarlierDeadlineUs(ms(1300)), OwedAnswers::noDeadline);
    // A frame that another address's did not meet is owed for the whole wait.
    askOpen({2000, 2100});
    line.otherFrameHeard(ms(2010));
    line.attemptsEnded(ms(2200), 5000, 2);
    EXPECT_EQ(line.inHandDeadlineUs(ms(2200)), ms(2000) + 5 * ms(5000));
}

TEST_F(OwedAnswersTest, AnAnswerIsAwaitedFromEachFrameItMayAnswerAsLongAsTheDeviceTakes)
{
    answered(0, 450);
    // Its first frame lost, the answer to the second comes 450 ms after it: past the (2 × 2 + 1)
    // time-outs after the first, within a quarter more than the device's latency after the second.
    ask({1000, 1100}, 1200, 2);
    EXPECT_EQ(line.inHandDeadlineUs(ms(1200)), ms(1100) + ms(450) * 5 / 4 + ms(20));
    EXPECT_EQ(reply(1550).pairing, Pairing::Own);
}

TEST_F(OwedAnswersTest, AReplyIsTheRequestsOwnOnlyWhereItsFormAndItsTimeFit)
{
    struct Case {
        const char* name;
        void (*setUp)(OwedAnswersTest&);
        std::int64_t replyMs;
        ReplyForm form;
        bool live;
        Pairing pairing;
    };
    const Case cases[] = {
        // A late device (450 ms) whose answer to a question given up comes 50 ms after the next
        // frame: far sooner than it answers, so the earlier question's.
        {"a late answer just after the next frame",
         [](OwedAnswersTest& t) {
             t.answered(0, 450);
             t.ask({1000}, 1100, 1);
             t.line.inHandDeadlineUs(ms(1600));  // given up
             t.askOpen({1600});
         },
         1650, readReply, true, Pairing::Earlier},
        // ... its own answer, as late as the device answers: the request's.
        {"a late device's own answer after one given up",
         [](OwedAnswersTest& t) {
             t.answered(0, 450);
             t.ask({1000}, 1100, 1);
             t.line.inHandDeadlineUs(ms(1600));
             t.askOpen({1600});
         },
         2050, readReply, true, Pairing::Own},
        // A prompt device (20 ms) that does not serve two registers: their frames, skipped while
        // it is silent, are owed, but far longer ago than it ever answers.
        {"a prompt device's answer after silent rows",
         [](OwedAnswersTest& t) {
             t.answered(0, 20);
             t.ask({100, 200, 300}, 400, 3);
             t.line.inHandDeadlineUs(ms(1000));
             t.line.deviceSilent = true;
             t.ask({1000, 1100, 1200}, 1300, 3);
             t.askOpen({1300});
         },
         1320, readReply, true, Pairing::Own},
        // Nothing known of the device: an answer just after a silent question was given up may be
        // that question's, however soon after the next frame.
        {"the first answer after a silent question",
         [](OwedAnswersTest& t) {
             t.ask({0}, 100, 1);
             t.line.inHandDeadlineUs(ms(301));
             t.askOpen({301});
         },
         321, readReply, true, Pairing::Doubtful},
        {"an answer as fitting for an owed question as for the request",
         [](OwedAnswersTest& t) {
             t.answered(0, 300);
             t.line.deviceSilent = true;
             t.ask({1000}, 1100, 1);
             t.askOpen({1100});
         },
         1390, readReply, true, Pairing::Doubtful},
        // A write's echo names its register: the request's own, whatever is owed.
        {"the request's own echo while another write is owed",
         [](OwedAnswersTest& t) {
             t.answered(0, 300);
             t.line.deviceSilent = true;
             t.ask({1000}, 1100, 1, writeOf(5));
             t.askOpen({1100}, writeOf(6));
         },
         1390, echoOf(6), true, Pairing::Own},
        {"the owed write's echo",
         [](OwedAnswersTest& t) {
             t.answered(0, 300);
             t.line.deviceSilent = true;
             t.ask({1000}, 1100, 1, writeOf(5));
             t.askOpen({1100}, writeOf(6));
         },
         1390, echoOf(5), true, Pairing::Earlier},
        // A device that answered at once (the identification) and answers this register late,
        // while a skipped question is owed: later after either frame than it has ever answered,
        // it may be either's.
        {"a leap in latency while an earlier question is owed",
         [](OwedAnswersTest& t) {
             t.answered(0, 1);
             t.line.deviceSilent = true;
             t.ask({100}, 200, 1);
             t.askOpen({200});
         },
         380, readReply, true, Pairing::Doubtful},
        // ... with nothing owed before it, the request's own.
        {"a leap in latency with nothing owed before",
         [](OwedAnswersTest& t) {
             t.answered(0, 1);
             t.askOpen({200});
         },
         380, readReply, true, Pairing::Own},
        // A device whose latency changes with each request (a write to EEPROM, then reads):
        // nothing earlier can come, so a quick answer is the request's own.
        {"a quick answer with nothing owed before",
         [](OwedAnswersTest& t) {
             t.answered(0, 200);
             t.askOpen({300});
         },
         320, readReply, true, Pairing::Own},
        // Two answers in one burst while the line was listened to: no device answers two frames at
        // once, so the second is a doubled answer...
        {"a doubled answer",
         [](OwedAnswersTest& t) {
             t.answered(0, 100);
             t.askOpen({200, 300});
             ASSERT_EQ(t.reply(400).pairing, Pairing::Own);
         },
         400, readReply, true, Pairing::Doubtful},
        // ... but answers that waited on the line while the program was busy are the answers they are.
        {"answers found waiting together",
         [](OwedAnswersTest& t) {
             t.answered(0, 100);
             t.askOpen({200, 300});
             ASSERT_EQ(t.reply(400, readReply, false).pairing, Pairing::Own);
         },
         400, readReply, false, Pairing::Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        c.setUp(*this);
        EXPECT_EQ(line.noteReply(ms(c.replyMs), c.form, c.live).pairing, c.pairing);
    }
}

TEST_F(OwedAnswersTest, ANewPortForgetsAllAndAQuietLineOnlyWhatIsOwed)
{
    answered(0, 450);
    line.deviceSilent = true;
    ask({1000}, 1100, 1);
    line.resynchronised(ms(2000));
    EXPECT_FALSE(line.answerMayCome(ms(2000)));
    EXPECT_TRUE(line.latencyKnown());
    line.forget();
    EXPECT_FALSE(line.answerMayCome(ms(2000)));
    EXPECT_FALSE(line.latencyKnown());
    EXPECT_FALSE(line.deviceSilent);
}

}  // namespace
