// The line's record of answers owed, with every time given: the device's pace, whose a reply is by
// its form and its time, and how long the line is waited on after a request.

#include "link/owed_answers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t ms(std::int64_t milliseconds) { return milliseconds * 1000; }

const QuestionForm readForm{3};
QuestionForm writeOf(std::uint16_t registerNumber) { return {6, true, registerNumber, 7}; }
ReplyForm readReply(std::uint32_t content = 1) { return {3, false, 0, 0, content, true, 7}; }
ReplyForm echoOf(std::uint16_t registerNumber) { return {6, true, registerNumber, 7, registerNumber, true, 8}; }

// Read as it came: the line was seen quiet a moment before.
ReplyTime live(std::int64_t atUs) { return {atUs - 1000, atUs, atUs, 0}; }

// A line with the engine's steps, every time given.
struct Record {
    // A request of one frame, sent 10 s after the one before, whose reply is heard live `tookMs`
    // later; the line is then dealt with as the engine does: a reply taken once quiet is confirmed,
    // one in doubt is waited quiet.
    Pairing oneFrame(std::int64_t tookMs, const QuestionForm& form = readForm, const ReplyForm& reply = readReply())
    {
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, form, 1000, 1, 0);
        // Kept from looking, the program saw the frame still going 12 ms before it saw it gone, and
        // the reply only once it was in: the line was last seen quiet as the frame went out.
        line.frameSent(sentUs, readLate ? sentUs - ms(12) : sentUs);
        const std::int64_t heardUs = sentUs + ms(tookMs);
        const ReplyTime time = readLate ? ReplyTime{sentUs, heardUs, heardUs, heardUs} : live(heardUs);
        const Pairing pairing = line.noteReply(time, reply).pairing;
        if (pairing == Pairing::OwnOnceQuiet)
            line.quietConfirmed();
        else if (pairing == Pairing::Doubtful || pairing == Pairing::SetAside)
            waitedQuiet();
        line.attemptsEnded(sentUs + ms(tookMs));
        return pairing;
    }
    void learnPace(int answers, std::int64_t tookMs)
    {
        for (int n = 0; n < answers; ++n)
            ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
    }
    // A read of one frame that nothing answers: its attempt ends, then, unless `nextSoon`, its
    // deadline passes.
    std::int64_t unanswered(std::int32_t timeOutMs = 100, bool nextSoon = false)
    {
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, readForm, timeOutMs, 1, 0);
        line.frameSent(sentUs);
        line.attemptsEnded(sentUs + ms(timeOutMs));
        if (!nextSoon)
            line.advance(line.lineFreeUs() + 1);
        return sentUs;
    }
    // A request of one frame (waiting first for the line's quiet where it must), answered live 100 ms
    // after it and taken, once the line stays quiet where an answer given up on may still come:
    // when the reply was heard. Sent at `atUs` where given.
    std::int64_t answeredAfter100Ms(const QuestionForm& form = readForm, const ReplyForm& reply = readReply(),
                                    std::optional<std::int64_t> atUs = {})
    {
        const std::int64_t sentUs = atUs ? *atUs : nextFrameUs();
        line.ask(sentUs, form, 400, 1, 0);
        if (line.waitQuietBeforeAsking())
            waitedQuiet();
        line.frameSent(sentUs);
        const std::int64_t heardUs = sentUs + ms(100);
        const Pairing pairing = line.noteReply(live(heardUs), reply).pairing;
        EXPECT_TRUE(pairing == Pairing::Own || pairing == Pairing::OwnOnceQuiet);
        if (pairing == Pairing::OwnOnceQuiet)
            line.quietConfirmed();
        line.attemptsEnded(heardUs);
        return heardUs;
    }
    // A request of two attempts `timeOutMs` apart, each answered live, `firstMs` and `secondMs` after
    // its first frame (which `twoAttemptsUs` tells), both taken as its own; then its attempts end.
    void twoAttempts(std::int32_t timeOutMs, std::int64_t firstMs, std::int64_t secondMs, const QuestionForm& form = readForm,
                     const ReplyForm& reply = readReply())
    {
        twoAttemptsUs = nextFrameUs();
        line.ask(twoAttemptsUs, form, timeOutMs, 2, 0);
        line.frameSent(twoAttemptsUs);
        line.frameSent(twoAttemptsUs + ms(timeOutMs));
        ASSERT_EQ(line.noteReply(live(twoAttemptsUs + ms(firstMs)), reply).pairing, Pairing::Own);
        ASSERT_EQ(line.noteReply(live(twoAttemptsUs + ms(secondMs)), reply).pairing, Pairing::Own);
        line.attemptsEnded(twoAttemptsUs + ms(secondMs));
    }
    // The line was waited quiet after a doubt, as long as the record asks.
    void waitedQuiet() { line.resynchronised(line.quietUntilUs()); }
    std::int64_t nextFrameUs()
    {
        nextMs += 10'000;
        return ms(nextMs);
    }

    OwedAnswers line;
    std::int64_t nextMs = 0;
    bool readLate = false;  // the program is kept from looking at the line until each reply is in
    std::int64_t twoAttemptsUs = 0;
};

class OwedAnswersTest : public ::testing::Test, public Record {};

TEST_F(OwedAnswersTest, AnAnswerThatWaitedItsTurnRaisesTheAnswerTimeButNotTheSwing)
{
    learnPace(4, 100);
    // The device answers the first attempt in 100 ms, the second only once that answer is out:
    // 150 ms after its frame, sent while the first was still owed.
    const std::int64_t firstUs = nextFrameUs();
    line.ask(firstUs, readForm, 100, 2, 0);
    line.frameSent(firstUs);
    line.frameSent(firstUs + ms(100));
    EXPECT_EQ(line.noteReply(live(firstUs + ms(100)), readReply()).pairing, Pairing::Own);
    const std::int64_t soonest = line.soonestAnswerUs();
    EXPECT_EQ(line.noteReply(live(firstUs + ms(250)), readReply()).pairing, Pairing::Own);
    EXPECT_EQ(line.soonestAnswerUs(), soonest);
    EXPECT_GE(line.answerTimeUs(), ms(150));
}

// A write's second attempt, answered in turn once the first was: whether the device takes one
// request at a time or answers each frame its latency after it, that answer took no less than its
// latency, so the device answers that quickly. Only while it is as recent as the answers the pace
// is read from.
TEST_F(OwedAnswersTest, ALaterAttemptsQuickAnswerShowsHowQuickTheDeviceIs)
{
    learnPace(8, 150);
    ASSERT_GT(line.soonestAnswerUs(), ms(80));
    ASSERT_NO_FATAL_FAILURE(twoAttempts(140, 150, 220, writeOf(9), echoOf(9)));
    EXPECT_EQ(oneFrame(80), Pairing::Own);

    learnPace(8, 150);
    EXPECT_EQ(oneFrame(80), Pairing::Doubtful);
}

// A read's frame that no reply heard since could have answered (a copy came while it was still going
// out) may still be answered after the line was waited quiet: a device that slowed just then (27 ms,
// then 190) answers it 75 ms after the frame asking again, and answers that one as late. The line is
// held after the reply taken until that answer has come, not released where the next read would
// take it.
TEST_F(OwedAnswersTest, AFrameLeftUnansweredByADoubtMayStillBeAnsweredAfterTheLineWasWaitedQuiet)
{
    learnPace(8, 27);
    const std::int64_t firstUs = ms(nextMs + 60);  // a row after the last
    line.ask(firstUs, readForm, 100, 1, 0);
    line.frameSent(firstUs, firstUs - ms(4));
    // Heard just after the frame was seen gone, the line last seen quiet while the frame was going.
    ASSERT_EQ(line.noteReply({firstUs - ms(5), firstUs + ms(1), firstUs + ms(1), 0}, readReply(9)).pairing, Pairing::Doubtful);
    const std::int64_t quietUs = line.quietUntilUs();
    ASSERT_LT(quietUs, firstUs + ms(187));
    line.resynchronised(quietUs);
    const std::int64_t againUs = firstUs + ms(112);
    line.frameSent(againUs);
    ASSERT_EQ(line.noteReply(live(firstUs + ms(187)), readReply()).pairing, Pairing::Own);
    line.attemptsEnded(firstUs + ms(187));
    EXPECT_GT(line.lineFreeUs(), againUs + ms(190));
}

// A reply heard back to back after a read's first, with two attempts out, may be a copy of it: one
// request at a time, the second frame's own answer then comes as late as the device answered before
// the first reply taught anything. (A device answering 130-420 ms, whose 153 ms answer brought the
// answer time down, answered the second frame 449 ms after it, after that shorter quiet: the next
// read took it.)
TEST_F(OwedAnswersTest, AReplyBackToBackIsWaitedOutByThePaceKnownBeforeTheRequestsFirstReply)
{
    for (const std::int64_t tookMs : {100, 250, 100, 250, 100, 250, 100, 400, 100, 250, 100, 250, 100, 250, 100})
        ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
    const std::int64_t answerBeforeUs = line.answerTimeUs();
    ASSERT_GE(answerBeforeUs, ms(400));
    const std::int64_t firstUs = nextFrameUs();
    line.ask(firstUs, readForm, 100, 2, 0);
    line.frameSent(firstUs);
    line.frameSent(firstUs + ms(100));
    const std::int64_t firstHeardUs = firstUs + ms(153);
    ASSERT_EQ(line.noteReply(live(firstHeardUs), readReply()).pairing, Pairing::Own);
    ASSERT_LT(line.answerTimeUs(), answerBeforeUs);
    const std::int64_t copyUs = firstHeardUs + ms(17);
    ASSERT_EQ(line.noteReply({firstHeardUs - ms(1), copyUs, firstHeardUs, 0}, readReply()).pairing, Pairing::OwnOnceQuiet);
    EXPECT_GE(line.confirmQuietUntilUs(), copyUs + answerBeforeUs);
}

// A read's second attempt answered sooner than any answer taken may be a copy of the first's answer:
// its own then follows that first answer, one request at a time, and the read waits for it from
// there. It shows how quick the device is only once the next request's first frame goes out with
// nothing set aside since.
TEST_F(OwedAnswersTest, ALaterAttemptsAnswerThatMayBeACopyIsWaitedOutAndCountsOnlyOnceNothingSaidOtherwise)
{
    for (const bool heardAsideSince : {false, true}) {
        SCOPED_TRACE(heardAsideSince ? "a reply set aside since" : "nothing since");
        line.forget();
        for (std::int64_t tookMs : {400, 450, 500, 420, 480, 520, 460, 440})
            ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
        ASSERT_GT(line.soonestAnswerUs(), ms(200));
        ASSERT_NO_FATAL_FAILURE(twoAttempts(300, 450, 600));
        EXPECT_GE(line.lineFreeUs(), twoAttemptsUs + ms(450) + ms(520));
        if (heardAsideSince)
            line.heardAside(live(line.lineFreeUs() + ms(10)));
        EXPECT_EQ(oneFrame(200), heardAsideSince ? Pairing::Doubtful : Pairing::Own);
    }
}

// A write's echo the program could not time (it was kept from looking while the frame went out)
// still came no later after its frame than from when the frame was last seen going: the device
// answers at least that quickly.
TEST_F(OwedAnswersTest, AnAnswerTheProgramCouldNotTimeShowsTheDeviceAtLeastThatQuick)
{
    learnPace(8, 500);
    ASSERT_GT(line.soonestAnswerUs(), ms(200));
    const std::int64_t goingUs = nextFrameUs();
    line.ask(goingUs, writeOf(9), 1000, 1, 0);
    line.frameSent(goingUs + ms(300), goingUs);
    ASSERT_EQ(line.noteReply(live(goingUs + ms(350)), echoOf(9)).pairing, Pairing::Own);
    line.attemptsEnded(goingUs + ms(350));
    EXPECT_EQ(oneFrame(200), Pairing::Own);
}

// Read too late to be timed, a reply that may have come before the soonest answer waits for the
// line's quiet; borne out by it, it still shows the device answers that soon (from when its frame
// was last seen going out), once the next request goes out with nothing said otherwise: an answer
// that quick is then the device's own, not a reply in doubt.
TEST_F(OwedAnswersTest, AnAnswerReadTooLateToTimeShowsOnceBorneOutThatTheDeviceIsThatQuick)
{
    learnPace(8, 500);
    const std::int64_t soonestBeforeUs = line.soonestAnswerUs();
    ASSERT_GT(soonestBeforeUs, ms(380));
    readLate = true;
    ASSERT_EQ(oneFrame(soonestBeforeUs / 1000 + 30), Pairing::OwnOnceQuiet);
    readLate = false;
    EXPECT_EQ(oneFrame(soonestBeforeUs / 1000 - 10), Pairing::Own);
}

TEST_F(OwedAnswersTest, OneOddAnswerNeverSetsThePaceTwoDo)
{
    struct Case {
        const char* name;
        std::int64_t tookMs;  // far off the pace of 100 ms
        Pairing pairing;
        bool readLate = false;
    };
    // Sooner than the soonest answer a reply is in doubt, but it still tells the device may have
    // got quicker: even read late by a busy machine, it came by the time it was read.
    for (const Case& c : {Case{"far slow", 1000, Pairing::Own}, Case{"far quick", 10, Pairing::Doubtful},
                          Case{"far quick, read late", 15, Pairing::Doubtful, true}}) {
        SCOPED_TRACE(c.name);
        line.forget();
        readLate = false;
        learnPace(4, 100);
        readLate = c.readLate;
        const std::int64_t soonest = line.soonestAnswerUs();
        const std::int64_t answerTime = line.answerTimeUs();
        EXPECT_EQ(oneFrame(c.tookMs), c.pairing);
        EXPECT_EQ(line.soonestAnswerUs(), soonest);
        EXPECT_EQ(line.answerTimeUs(), answerTime);
        EXPECT_EQ(oneFrame(c.tookMs), c.pairing);
        EXPECT_LE(line.soonestAnswerUs(), ms(c.tookMs));
        EXPECT_GE(line.answerTimeUs(), ms(c.tookMs));
        EXPECT_EQ(oneFrame(c.tookMs), Pairing::Own);
    }
}

// A device that got quicker is followed once it has so answered six times: the slow answers before
// them no longer set how long a read listens. Fewer, or not three times as quick, they still do. One
// late answer among the quick ones does not keep it from being followed.
TEST_F(OwedAnswersTest, ADeviceThatGotQuickerIsFollowedOnceItHasSoAnsweredSixTimes)
{
    struct Case {
        const char* name;
        int quickAnswers;
        std::int64_t quickMs;
        bool followed;
        std::int64_t lateAmongMs = 0;  // one answer this slow after the first three quick ones
    };
    for (const Case& c : {Case{"six times", 6, 60, true}, Case{"five times", 5, 60, false}, Case{"not three times as quick", 6, 250, false},
                          Case{"six times, one late answer among them", 6, 60, true, 900},
                          Case{"five times, one late answer among them", 5, 60, false, 900}}) {
        SCOPED_TRACE(c.name);
        line.forget();
        learnPace(1, 60);
        learnPace(2, 700);
        learnPace(3, c.quickMs);
        if (c.lateAmongMs > 0) {
            ASSERT_EQ(oneFrame(c.lateAmongMs), Pairing::Own);
        }
        learnPace(c.quickAnswers - 3, c.quickMs);
        EXPECT_EQ(line.answerTimeUs() < ms(700), c.followed);
    }
}

// A quick answer taken as the device's own (not left in doubt, so no copy) is part of how far it
// swings, however far below the rest: the next as quick is its own answer, not a doubt to wait out.
TEST_F(OwedAnswersTest, AQuickAnswerTakenAsTheDevicesOwnWidensItsSwing)
{
    for (std::int64_t tookMs : {130, 400, 450, 500, 420, 480, 520, 460})
        ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
    EXPECT_EQ(oneFrame(141), Pairing::Own);
}

// A read's reply sooner than the device answers is left in doubt: it may be a copy. Asked again, the
// read is answered in the device's usual time, saying the same: the quick reply was the first
// frame's own answer, and the next as quick is the device's. Saying otherwise, it may have been a
// copy, and one as quick is still in doubt.
TEST_F(OwedAnswersTest, AQuickReplyInDoubtThatTheRequestsOwnAnswerBearsOutWidensTheSwing)
{
    for (const bool sameAsOwn : {true, false}) {
        SCOPED_TRACE(sameAsOwn ? "its own answer says the same" : "its own answer says otherwise");
        line.forget();
        for (std::int64_t tookMs : {400, 450, 500, 420, 480, 520, 460, 440})
            ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, readForm, 1000, 2, 0);
        line.frameSent(sentUs);
        ASSERT_EQ(line.noteReply(live(sentUs + ms(140)), readReply(sameAsOwn ? 5 : 6)).pairing, Pairing::Doubtful);
        waitedQuiet();
        const std::int64_t againUs = sentUs + ms(2000);
        line.frameSent(againUs);
        ASSERT_EQ(line.noteReply(live(againUs + ms(450)), readReply(5)).pairing, Pairing::Own);
        line.attemptsEnded(againUs + ms(450));
        learnPace(3, 470);
        EXPECT_EQ(oneFrame(139), sameAsOwn ? Pairing::Own : Pairing::Doubtful);
    }
}

// The same quick answer taken by a read whose second attempt's answer then came too: that answer,
// taken as well, says nothing against the first.
TEST_F(OwedAnswersTest, AQuickAnswerTakenStaysTakenThoughALaterAttemptsAnswerFollows)
{
    for (std::int64_t tookMs : {300, 480, 350, 420, 310, 470, 390, 440})
        ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
    ASSERT_NO_FATAL_FAILURE(twoAttempts(80, 90, 400));
    EXPECT_EQ(oneFrame(60), Pairing::Own);
}

// A device that answered in 200 ms, then left a request unanswered in its time and answered it
// 450 ms after its frame: it may be that slow now.
TEST_F(OwedAnswersTest, AnAnswerGivenUpOnRaisesTheAnswerTimeUntilAnAnswerAloneShowsThePaceAgain)
{
    struct Case {
        const char* name;
        std::int64_t nextTookMs;
        std::function<void(const OwedAnswers& line)> check;
    };
    const auto paceOf = [](int answers, std::int64_t tookMs) {
        Record fresh;
        fresh.learnPace(answers, tookMs);
        return fresh.line;
    };
    const std::int64_t soonestOf200 = paceOf(4, 200).soonestAnswerUs();
    const Case cases[] = {
        {"the old pace again: the late answer is forgotten", 200,
         [&](const OwedAnswers& line) { EXPECT_EQ(line.answerTimeUs(), paceOf(5, 200).answerTimeUs()); }},
        // Odd after four of 200 ms, were it not for the answer given up on.
        {"as slow as twice the late answer: the device got that slow", 800,
         [&](const OwedAnswers& line) { EXPECT_LT(line.soonestAnswerUs(), soonestOf200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        learnPace(4, 200);
        const std::int64_t sentUs = unanswered(100);
        ASSERT_TRUE(line.inDoubt());
        line.heardAside(live(sentUs + ms(450)));
        EXPECT_GE(line.answerTimeUs(), ms(450));
        waitedQuiet();
        EXPECT_EQ(oneFrame(c.nextTookMs), Pairing::Own);
        c.check(line);
    }
}

// A device answers in turn: once it has echoed a later write, the answer given up on before it,
// past its wait, no longer keeps the next read's prompt answer waiting for the line's quiet.
TEST_F(OwedAnswersTest, AnEchoPastTheWaitOfAnAnswerGivenUpOnEndsIt)
{
    learnPace(4, 100);
    unanswered();
    waitedQuiet();
    EXPECT_EQ(oneFrame(100, writeOf(5), echoOf(5)), Pairing::Own);
    EXPECT_EQ(oneFrame(100), Pairing::Own);
}

TEST_F(OwedAnswersTest, WithNothingKnownTheAnswerTimeIsTheWholeWaitUntilTwoWholeWaitsPassInSilence)
{
    struct Case {
        const char* name;
        std::function<void(Record& t)> before;
        std::int64_t answerTimeMs;  // of a request of 3 attempts of 100 ms
    };
    const Case cases[] = {
        {"a fresh line", [](Record&) {}, 700},
        {"one silent wait", [](Record& t) { t.unanswered(); }, 700},
        {"two silent waits", [](Record& t) {
             t.unanswered();
             t.unanswered();
         }, 100},
        // A reply found long after it came says the device talks, though not how fast.
        {"two silent waits, then a reply",
         [](Record& t) {
             t.unanswered();
             const std::int64_t sentUs = t.unanswered();
             t.line.heardAside({sentUs + ms(10), sentUs + ms(2000), sentUs + ms(2000), 0});
         },
         700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        c.before(*this);
        ASSERT_FALSE(line.paceKnown());
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, readForm, 100, 3, 0);
        EXPECT_EQ(line.answerTimeUs(), ms(c.answerTimeMs));
        line.frameSent(sentUs);
        line.attemptsEnded(sentUs + ms(100));
        // Given up on a time-out past its attempts, or at the end of its whole wait.
        EXPECT_EQ(line.lineFreeUs(), sentUs + (c.answerTimeMs == 100 ? ms(200) : ms(700)));
    }
}

TEST_F(OwedAnswersTest, AReplyIsPairedByItsFormAndItsTime)
{
    struct Case {
        const char* name;
        QuestionForm asked;
        ReplyForm reply;
        std::int64_t tookMs;
        Pairing pairing;
    };
    // The device answers in 100 ms; it was last asked a write of register 5.
    const Case cases[] = {
        {"in its time", readForm, readReply(), 100, Pairing::Own},
        {"sooner than the soonest answer", readForm, readReply(), 30, Pairing::Doubtful},
        {"an earlier request's echo", readForm, echoOf(5), 100, Pairing::SetAside},
        {"an earlier request's function", writeOf(9), readReply(), 100, Pairing::SetAside},
        {"another register's echo: the device's answer, wrong, once quiet", writeOf(9), echoOf(6), 100, Pairing::OwnOnceQuiet},
        {"a function no request asked, once quiet", readForm, {4, false, 0, 0, 1, true, 7}, 100, Pairing::OwnOnceQuiet},
        {"a function no request asked, sooner than the soonest answer", readForm, {4, false, 0, 0, 1, true, 7}, 30, Pairing::Doubtful},
        {"its own echo, at once", writeOf(9), echoOf(9), 5, Pairing::Own},
        {"its own echo, far late", writeOf(9), echoOf(9), 3000, Pairing::Own},
        {"an echo a recent request had too, at once", writeOf(5), echoOf(5), 5, Pairing::Doubtful},
        {"an echo a recent request had too, in its time", writeOf(5), echoOf(5), 100, Pairing::Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        learnPace(4, 100);
        ASSERT_EQ(oneFrame(100, writeOf(5), echoOf(5)), Pairing::Own);
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, c.asked, 1000, 3, 0);
        line.frameSent(sentUs);
        EXPECT_EQ(line.noteReply(live(sentUs + ms(c.tookMs)), c.reply).pairing, c.pairing);
        EXPECT_EQ(line.inDoubt(), c.pairing != Pairing::Own);
    }
}

// A copy of an answer to another function (an old write's echo, on a read), or a stray frame of the
// device's, is no answer of this request's form: taken at once as the device's wrong answer, the next
// attempt went out while the frame's own answer was still to come, and that answer, and the next
// attempt's after it, were taken a frame behind, into the next row.
TEST_F(OwedAnswersTest, AReplyOfNoRequestsFormIsTheDevicesAnswerOnlyOnceTheLineStaysQuietAfterIt)
{
    const ReplyForm strayEcho = echoOf(6);
    struct Case {
        const char* name;
        bool paceKnown;
        std::int64_t strayMs;
        Pairing stray;
        std::optional<Pairing> ownAfter;  // the frame's own answer, 100 ms after it
    };
    const Case cases[] = {
        {"sooner than the device answers: waited quiet, asked again", true, 10, Pairing::Doubtful, {}},
        {"in the device's time, its own answer after it", true, 90, Pairing::OwnOnceQuiet, Pairing::Doubtful},
        {"in the device's time, nothing after it", true, 90, Pairing::OwnOnceQuiet, {}},
        {"nothing known of the device", false, 90, Pairing::OtherForm, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        if (c.paceKnown)
            learnPace(4, 100);
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, readForm, 1000, 3, 0);
        line.frameSent(sentUs);
        EXPECT_EQ(line.noteReply(live(sentUs + ms(c.strayMs)), strayEcho).pairing, c.stray);
        if (c.ownAfter)
            EXPECT_EQ(line.noteReply(live(sentUs + ms(100)), readReply()).pairing, *c.ownAfter);
        else if (c.stray == Pairing::OwnOnceQuiet)  // as long as the device takes to answer
            EXPECT_GE(line.confirmQuietUntilUs(), sentUs + ms(c.strayMs) + line.answerTimeUs());
    }
}

// Three attempts of a read, the first answered in its time: every attempt asks the same, so a whole
// answer to the second that says otherwise is not this request's, nor is the first beyond doubt.
TEST_F(OwedAnswersTest, ALaterWholeAnswerThatSaysOtherwiseLeavesTheLineInDoubt)
{
    struct Case {
        const char* name;
        ReplyForm second;
        Pairing pairing;
    };
    ReplyForm broken = readReply(2);
    broken.intact = false;
    const Case cases[] = {
        {"the same answer", readReply(1), Pairing::Own},
        {"another answer", readReply(2), Pairing::Doubtful},
        {"another answer, broken", broken, Pairing::Own},
        {"the request's exception", {0x83, false, 0, 0, 2, true, 5}, Pairing::Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        learnPace(4, 100);
        const std::int64_t firstUs = nextFrameUs();
        line.ask(firstUs, readForm, 100, 3, 0);
        for (int frame = 0; frame < 3; ++frame)
            line.frameSent(firstUs + ms(100) * frame);
        ASSERT_EQ(line.noteReply(live(firstUs + ms(100)), readReply(1)).pairing, Pairing::Own);
        EXPECT_EQ(line.noteReply(live(firstUs + ms(200)), c.second).pairing, c.pairing);
        EXPECT_EQ(line.inDoubt(), c.pairing == Pairing::Doubtful);
    }
}

TEST_F(OwedAnswersTest, AFramesDeadlineIsFixedWhenItIsSentAndEndsOnlyWithItsOwnAnswer)
{
    learnPace(4, 20);
    // A write of three attempts of 100 ms: each frame is owed until its whole wait, 700 ms after the first.
    const std::int64_t firstUs = nextFrameUs();
    line.ask(firstUs, writeOf(1), 100, 3, 0);
    for (int frame = 0; frame < 3; ++frame)
        line.frameSent(firstUs + ms(100) * frame);
    line.attemptsEnded(firstUs + ms(300));
    ASSERT_EQ(line.lineFreeUs(), firstUs + ms(700));
    // The first frame's answer, just before the others' deadline: it answers none of them, and
    // moves neither.
    EXPECT_EQ(line.noteReply(live(firstUs + ms(690)), echoOf(1)).pairing, Pairing::Own);
    EXPECT_EQ(line.lineFreeUs(), firstUs + ms(700));
    EXPECT_EQ(line.noteReply(live(firstUs + ms(694)), echoOf(1)).pairing, Pairing::Own);
    EXPECT_EQ(line.lineFreeUs(), firstUs + ms(700));
    EXPECT_EQ(line.noteReply(live(firstUs + ms(698)), echoOf(1)).pairing, Pairing::Own);
    EXPECT_FALSE(line.owesAnything());
    EXPECT_LT(line.lineFreeUs(), firstUs + ms(698));
}

// Should the reply taken be a copy, the read's own answer comes before the next frame or sooner
// after it than any answer of the device. It is due an answer time after the later of its frame
// and the reply heard before the one taken (one request at a time).
TEST_F(OwedAnswersTest, AReadsLastWordWaitsForItsOwnAnswerAfterTheReplyHeardBeforeIt)
{
    learnPace(4, 100);
    ASSERT_EQ(oneFrame(100, writeOf(5), echoOf(5)), Pairing::Own);
    const std::int64_t sentUs = nextFrameUs();
    line.ask(sentUs, readForm, 1000, 1, 0);
    line.frameSent(sentUs);
    ASSERT_EQ(line.noteReply(live(sentUs + ms(90)), echoOf(5)).pairing, Pairing::SetAside);
    ASSERT_EQ(line.noteReply(live(sentUs + ms(150)), readReply()).pairing, Pairing::OwnOnceQuiet);
    line.quietConfirmed();
    line.attemptsEnded(sentUs + ms(150));
    EXPECT_GE(line.lineFreeUs(), sentUs + ms(90) + line.answerTimeUs() - line.soonestAnswerUs());
}

// A reply that says just what a recent request's reply said may be a copy of it: where what it
// taught shortened the answer time (the answer given up on before it is forgotten), the read's own
// answer is still awaited by the pace before it. A reply that says something new costs no such wait.
TEST_F(OwedAnswersTest, AReadWhoseReplySaysWhatARecentOneSaidWaitsForItsOwnByThePaceBeforeIt)
{
    for (bool sameAsBefore : {true, false}) {
        SCOPED_TRACE(sameAsBefore ? "says what the replies before said" : "says something new");
        line.forget();
        learnPace(4, 200);
        const std::int64_t givenUpUs = unanswered(100);
        line.heardAside(live(givenUpUs + ms(450)));
        waitedQuiet();
        const std::int64_t answerBeforeUs = line.answerTimeUs();
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, readForm, 1000, 1, 0);
        line.frameSent(sentUs);
        ASSERT_EQ(line.noteReply(live(sentUs + ms(200)), readReply(sameAsBefore ? 1 : 2)).pairing, Pairing::Own);
        line.attemptsEnded(sentUs + ms(200));
        ASSERT_LT(line.answerTimeUs(), answerBeforeUs);
        const std::int64_t byThePaceBeforeUs = sentUs + answerBeforeUs - line.soonestAnswerUs();
        if (sameAsBefore)
            EXPECT_GE(line.lineFreeUs(), byThePaceBeforeUs);
        else
            EXPECT_LT(line.lineFreeUs(), byThePaceBeforeUs);
    }
}

// A reply taken sooner after its frame than any of the device's recent answers, though not sooner
// than it may answer, may be a copy: the read then waits until its own answer is due, and that answer,
// saying otherwise, leaves the line in doubt. The quickest is of the answers taken: a reply left in
// doubt (a copy, maybe) moves the pace, never that. One within the answers seen costs no such wait.
TEST_F(OwedAnswersTest, AReadTakingAReplyQuickerThanAnyRecentAnswerWaitsUntilItsOwnIsDue)
{
    struct Case {
        const char* name;
        std::int64_t tookMs;
        bool waitsForItsOwn;
        std::int64_t doubtedMs = 0;  // a reply before it, sooner than the soonest answer
        // A read before it that took a copy this soon, its own answer then saying otherwise.
        std::int64_t copyTakenMs = 0;
    };
    const Case cases[] = {
        {"quicker than any seen", 140, true},
        // The one in doubt is the oldest of the last 8: the reply taken pushes it out.
        {"quicker than any taken, after one in doubt quicker still", 140, true, 60},
        {"quicker than any taken, after a copy taken quicker still", 140, true, 0, 130},
        {"within the answers seen", 170, false},
        // 1 ms sooner than the quickest: no time after a frame tells them apart.
        {"as quick as the quickest taken, within what times tell apart", 154, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        const std::vector<std::int64_t> taken{160, 190, 170, 180, 155, 175, 165, 185};
        if (c.doubtedMs > 0) {
            for (std::int64_t tookMs : taken)
                ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
            ASSERT_EQ(oneFrame(c.doubtedMs), Pairing::Doubtful);
        }
        for (auto took = taken.begin() + (c.doubtedMs > 0 ? 1 : 0); took != taken.end(); ++took)
            ASSERT_EQ(oneFrame(*took), Pairing::Own);
        if (c.copyTakenMs > 0) {
            const std::int64_t copiedUs = nextFrameUs();
            line.ask(copiedUs, readForm, 120, 1, 0);
            line.frameSent(copiedUs);
            ASSERT_EQ(line.noteReply(live(copiedUs + ms(c.copyTakenMs)), readReply(3)).pairing, Pairing::Own);
            line.attemptsEnded(copiedUs + ms(c.copyTakenMs));
            ASSERT_EQ(line.noteReply(live(copiedUs + ms(175)), readReply(1)).pairing, Pairing::Doubtful);
            waitedQuiet();
        }
        ASSERT_LT(line.soonestAnswerUs(), ms(140));
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, readForm, 120, 1, 0);
        line.frameSent(sentUs);
        ASSERT_EQ(line.noteReply(live(sentUs + ms(c.tookMs)), readReply(1)).pairing, Pairing::Own);
        line.attemptsEnded(sentUs + ms(c.tookMs));
        const std::int64_t ownDueUs = sentUs + ms(190);
        if (!c.waitsForItsOwn) {
            EXPECT_LT(line.lineFreeUs(), ownDueUs);
            continue;
        }
        EXPECT_GE(line.lineFreeUs(), ownDueUs);
        EXPECT_EQ(line.noteReply(live(sentUs + ms(185)), readReply(2)).pairing, Pairing::Doubtful);
    }
}

// A reply surely quicker than any recent answer and saying just what another question's recent
// reply said is most likely a copy of it: the read's own answer, from a device that may have slowed
// just then, is awaited as long as its time-out lets the device take, and should it never come (its
// frame lost), the reply is not taken but the read asked again. Either alone costs no such wait; nor
// does a reply to a frame the program saw leaving late (it may have come before the frame was seen
// gone), a reply to the question the recent reply answered (its copy says what the read's own
// would), or a read asked again after a doubt whose reply says what its own first reply said.
TEST_F(OwedAnswersTest, AReadTakingAQuickReplyThatSaysWhatARecentOneSaidWaitsOutItsTimeOut)
{
    const QuestionForm anotherRead{3, false, 0x10, 1};
    struct Case {
        const char* name;
        std::int64_t tookMs;
        std::uint32_t says;
        bool waitsOutTimeOut;
        bool sameQuestion = false;
        bool frameSeenLate = false;
        bool askedAgain = false;  // its first reply said 5, and another reply otherwise
    };
    const Case cases[] = {
        {"quicker than any, saying what the last said", 140, 1, true},
        {"quicker than any, saying something new", 140, 2, false},
        {"within the answers seen, saying what the last said", 170, 1, false},
        {"the same question, quicker than any, saying what its last reply said", 140, 1, false, true},
        {"its frame seen leaving late", 140, 1, false, false, true},
        {"asked again, quicker than any, saying what its own first reply said", 140, 5, false, false, false, true},
    };
    constexpr std::int32_t timeOutMs = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        for (std::int64_t tookMs : {160, 190, 170, 180, 155, 175, 165, 185})
            ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
        std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, c.sameQuestion ? readForm : anotherRead, timeOutMs, 1, 0);
        if (c.askedAgain) {
            line.frameSent(sentUs);
            ASSERT_EQ(line.noteReply(live(sentUs + ms(170)), readReply(5)).pairing, Pairing::Own);
            ASSERT_EQ(line.noteReply(live(sentUs + ms(185)), readReply(6)).pairing, Pairing::Doubtful);
            waitedQuiet();
            sentUs += ms(1000);
        }
        // Kept from looking, the program saw the frame still going 12 ms before it saw it gone, and
        // the reply only once it was in.
        line.frameSent(sentUs, c.frameSeenLate ? sentUs - ms(12) : sentUs);
        const std::int64_t heardUs = sentUs + ms(c.tookMs);
        const ReplyTime time = c.frameSeenLate ? ReplyTime{sentUs, heardUs, heardUs, heardUs} : live(heardUs);
        const Pairing pairing = line.noteReply(time, readReply(c.says)).pairing;
        if (pairing == Pairing::OwnOnceQuiet)
            line.quietConfirmed();
        else
            ASSERT_EQ(pairing, Pairing::Own);
        line.attemptsEnded(heardUs);
        if (c.waitsOutTimeOut)
            EXPECT_GE(line.lineFreeUs(), sentUs + ms(timeOutMs));
        else
            EXPECT_LT(line.lineFreeUs(), sentUs + ms(timeOutMs));
        EXPECT_EQ(line.takenMayBeEarlierAnswer(), c.waitsOutTimeOut);
    }
}

// A read whose reply came too soon, dropped as most likely a copy (quicker than any answer taken and
// saying what another question's recent reply said, nothing following it) or left in doubt (sooner
// than the device answers), is asked again on the line waited quiet: a reply saying the same once
// more, quicker than any answer taken, is its own, with no wait for another (a copy follows its
// original, not each frame; a device that got quicker says the same again). One saying what another
// recent reply said, not what the read's first reply said, is still most likely a copy.
TEST_F(OwedAnswersTest, AReadAskedAgainAfterAReplyTooSoonTakesTheSameReplyAsItsOwn)
{
    const QuestionForm anotherRead{3, false, 0x10, 1};
    const QuestionForm thirdRead{3, false, 0x20, 1};
    constexpr std::int32_t timeOutMs = 400;
    struct Case {
        const char* name;
        std::int64_t firstTookMs;  // its reply, saying 1: taken and dropped, or sooner than the device answers
        std::int64_t againTookMs;
        std::uint32_t againSays;
        bool waitsOutTimeOut;
    };
    const Case cases[] = {
        {"dropped as a copy, the same reply again", 140, 140, 1, false},
        {"dropped as a copy, then what another recent reply said", 140, 140, 3, true},
        {"in doubt for its quickness, the same reply again", 10, 120, 1, false},
        {"in doubt for its quickness, then what another recent reply said", 10, 120, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        for (std::int64_t tookMs : {160, 190, 170, 180, 155, 175, 165})
            ASSERT_EQ(oneFrame(tookMs), Pairing::Own);
        ASSERT_EQ(oneFrame(185, thirdRead, readReply(3)), Pairing::Own);
        std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, anotherRead, timeOutMs, 1, 0);
        line.frameSent(sentUs);
        const Pairing first = line.noteReply(live(sentUs + ms(c.firstTookMs)), readReply(1)).pairing;
        if (first == Pairing::Own) {
            line.attemptsEnded(sentUs + ms(c.firstTookMs));
            ASSERT_TRUE(line.takenMayBeEarlierAnswer());
            line.takenAnswerDropped();
        } else {
            ASSERT_EQ(first, Pairing::Doubtful);
        }
        waitedQuiet();

        sentUs += ms(1000);
        line.frameSent(sentUs);
        const std::int64_t heardUs = sentUs + ms(c.againTookMs);
        ASSERT_EQ(line.noteReply(live(heardUs), readReply(c.againSays)).pairing, Pairing::Own);
        line.attemptsEnded(heardUs);
        EXPECT_EQ(line.lineFreeUs() >= sentUs + ms(timeOutMs), c.waitsOutTimeOut);
        EXPECT_EQ(line.takenMayBeEarlierAnswer(), c.waitsOutTimeOut);
    }
}

// A reply taken later than any answer at the pace known when it came may be an earlier frame's, or
// the device got that slow and may slow further: the read's own answer is awaited several times as
// long as the reply took (within its whole wait), and after that reply as long as it took. A reply a
// few ms late against a long time-out costs a wait of its own size, not the whole wait.
TEST_F(OwedAnswersTest, AReadAnsweredLateWaitsSeveralTimesAsLongForItsOwnWithinItsWholeWait)
{
    struct Case {
        const char* name;
        int paceAnswers;
        std::int64_t paceMs;
        std::int64_t tookMs;
        std::int32_t timeOutMs;
        int attempts;
        bool late;
    };
    const Case cases[] = {
        {"in its time", 4, 100, 100, 500, 3, false},
        {"late, within a short whole wait", 4, 100, 300, 100, 1, true},
        {"late, within a long whole wait", 4, 100, 300, 500, 3, true},
        // Judged by the pace before it: what it teaches makes it look in time.
        {"late for the one answer known", 1, 100, 250, 500, 3, true},
        {"a few ms late against a long time-out", 8, 2, 28, 5000, 3, true},
        // Read as it came: late by what the device swings, though no later than a busy machine
        // could have made an answer in time.
        {"read live, late by the device's swing alone", 1, 2, 23, 5000, 3, true},
    };
    constexpr std::int64_t replyTakesUs = 5'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        learnPace(c.paceAnswers, c.paceMs);
        const std::int64_t sentUs = nextFrameUs();
        const std::int64_t heardUs = sentUs + ms(c.tookMs);
        line.ask(sentUs, readForm, c.timeOutMs, c.attempts, replyTakesUs);
        line.frameSent(sentUs);
        ASSERT_EQ(line.noteReply(live(heardUs), readReply()).pairing, Pairing::Own);
        line.attemptsEnded(heardUs);
        const std::int64_t wholeWaitEndsUs = sentUs + (2 * c.attempts + 1) * ms(c.timeOutMs);
        const std::int64_t freeUs = line.lineFreeUs();
        EXPECT_GE(freeUs, sentUs + line.answerTimeUs() - line.soonestAnswerUs());
        if (!c.late) {
            EXPECT_LT(freeUs, wholeWaitEndsUs);
            continue;
        }
        EXPECT_GE(freeUs, std::min(wholeWaitEndsUs, sentUs + 4 * ms(c.tookMs)));
        EXPECT_LE(freeUs, std::max(wholeWaitEndsUs, heardUs + replyTakesUs + OwedAnswers::mayTakeUs(ms(c.tookMs))));
        EXPECT_LT(freeUs, sentUs + 100 * ms(c.tookMs));
        EXPECT_GE(freeUs, heardUs + replyTakesUs + OwedAnswers::mayTakeUs(ms(c.tookMs)) - line.soonestAnswerUs());
    }
}

// A device that has lately answered about as slowly twice (an odd answer left out of its pace, and
// another among its last 16) swings that far: a reply that slow is not held for as a late answer
// whose own may follow. Slow only once, or between that and its pace, it is.
TEST_F(OwedAnswersTest, AReplyAsSlowAsTheDeviceAnsweredTwiceLatelyIsItsSwingNotALateAnswer)
{
    struct Case {
        const char* name;
        std::int64_t longAgoMs;  // an answer 9 answers back, out of the last 8; 0: none
        std::int64_t oddMs;      // the last answer, left out of the pace of 60 ms
        std::int64_t tookMs;
        bool late;
    };
    const Case cases[] = {
        {"swung that far twice", 300, 190, 260, false},
        {"slow only once", 0, 190, 260, true},
        {"between its pace and the odd answer", 400, 400, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        learnPace(4, 60);
        if (c.longAgoMs > 0) {
            ASSERT_EQ(oneFrame(c.longAgoMs), Pairing::Own);
        }
        learnPace(8, 60);
        ASSERT_EQ(oneFrame(c.oddMs), Pairing::Own);
        ASSERT_GT(ms(c.tookMs), OwedAnswers::mayTakeUs(line.answerTimeUs()));
        const std::int64_t sentUs = nextFrameUs();
        const std::int64_t heardUs = sentUs + ms(c.tookMs);
        line.ask(sentUs, readForm, 280, 3, 0);
        line.frameSent(sentUs);
        ASSERT_EQ(line.noteReply(live(heardUs), readReply()).pairing, Pairing::Own);
        line.attemptsEnded(heardUs);
        const std::int64_t wholeWaitEndsUs = sentUs + 7 * ms(280);
        EXPECT_GE(line.lineFreeUs(), sentUs + line.answerTimeUs() - line.soonestAnswerUs());
        EXPECT_EQ(line.lineFreeUs() >= wholeWaitEndsUs, c.late);
    }
}

// Frames a device never answered may be answers it still owes, one request at a time: a reply later
// than it answers frames sent alone may be the oldest one's, however long ago it went out. The line is
// then held quiet as long as that answer would have taken (no longer than one given up on is awaited),
// until the rest have come, or the line stayed quiet that long; a reply in its own time shows the
// device done with them. A read's late reply stands only where another follows it in the hold: should
// the line stay quiet, it may have been the oldest one's answer, its own frame lost, and the read is
// asked again.
TEST_F(OwedAnswersTest, AReplyLateAfterFramesLeftUnansweredHoldsTheLineUntilTheirAnswersMayHaveCome)
{
    constexpr std::int32_t timeOutMs = 400;
    const std::int64_t holdUs = OwedAnswers::mayTakeUs(3 * ms(timeOutMs));  // as long as the whole wait
    const auto readAnswered = [&](std::int64_t tookMs) {
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, readForm, timeOutMs, 1, 0);
        if (line.waitQuietBeforeAsking())
            waitedQuiet();
        line.frameSent(sentUs);
        const std::int64_t heardUs = sentUs + ms(tookMs);
        EXPECT_NE(line.noteReply(live(heardUs), readReply()).pairing, Pairing::Doubtful);
        line.attemptsEnded(heardUs);
        return heardUs;
    };

    learnPace(8, 2);
    unanswered(timeOutMs);
    unanswered(timeOutMs);
    const std::int64_t heardUs = readAnswered(450);
    EXPECT_GE(line.lineFreeUs(), heardUs + holdUs);
    EXPECT_TRUE(line.takenMayBeEarlierAnswer());
    // The answers still owed come, each a while after the one before: the line is held after each.
    EXPECT_EQ(line.noteReply(live(heardUs + ms(900)), readReply()).pairing, Pairing::Doubtful);
    EXPECT_FALSE(line.takenMayBeEarlierAnswer());
    EXPECT_GE(line.quietUntilUs(), heardUs + ms(900) + holdUs);

    // Then a reply later still is not held for them: a reply in its own time showed the device done
    // with the frames before, or the line stayed quiet through the hold.
    for (const std::int64_t firstMs : {2, 450}) {
        SCOPED_TRACE(firstMs);
        line.forget();
        learnPace(8, 2);
        unanswered(timeOutMs);
        const std::int64_t firstUs = readAnswered(firstMs);
        EXPECT_EQ(line.lineFreeUs() >= firstUs + holdUs, firstMs == 450);
        EXPECT_EQ(line.takenMayBeEarlierAnswer(), firstMs == 450);
        const std::int64_t laterUs = readAnswered(450);
        EXPECT_LT(line.lineFreeUs(), laterUs + holdUs);
        EXPECT_FALSE(line.takenMayBeEarlierAnswer());
    }
}

// After a frame left unanswered, a read's reply in its own time may still be that frame's late
// answer: one request at a time, the read's own then follows it within an answer time, and the read
// listens that long. A write's own echo shows the device done with what it was asked before.
TEST_F(OwedAnswersTest, AReadAnsweredInItsOwnTimeAfterAFrameLeftUnansweredListensForItsOwnAnswer)
{
    for (const bool writeFirst : {false, true}) {
        SCOPED_TRACE(writeFirst ? "a write answered first" : "the read first");
        line.forget();
        learnPace(8, 100);
        unanswered(400);
        if (writeFirst)
            answeredAfter100Ms(writeOf(9), echoOf(9));
        const std::int64_t heardUs = answeredAfter100Ms();
        EXPECT_EQ(line.lineFreeUs() >= heardUs + line.answerTimeUs(), !writeFirst);
    }
}

// One request at a time, a device answers what it was asked before first: a reply heard later after
// a read's first frame than the device answers, while an earlier frame was never answered, is that
// frame's answer, and of the read's two frames one is still unanswered when the line has been waited
// quiet. The read after it listens for that answer as long as the late reply showed the device may
// take (a device slowed to 1.2 s, its time-out 300 ms, answered a read's last frame after the line
// was waited quiet: the read after took it).
TEST_F(OwedAnswersTest, ALateReplyAfterAFrameLeftUnansweredAnswersItNotTheReadsOwnFrames)
{
    for (const bool unansweredBefore : {false, true}) {
        SCOPED_TRACE(unansweredBefore ? "a frame unanswered before" : "none");
        line.forget();
        learnPace(8, 100);
        if (unansweredBefore)
            unanswered(100);
        const std::int64_t firstUs = nextFrameUs();
        line.ask(firstUs, readForm, 100, 2, 0);
        line.frameSent(firstUs);
        line.frameSent(firstUs + ms(100));
        line.attemptsEnded(firstUs + ms(200));
        for (const std::int64_t heardMs : {600, 700})
            ASSERT_EQ(line.noteReply(live(firstUs + ms(heardMs)), readReply()).pairing, Pairing::Doubtful);
        waitedQuiet();
        const std::int64_t heardUs = answeredAfter100Ms();
        EXPECT_EQ(line.lineFreeUs() >= heardUs + OwedAnswers::mayTakeUs(ms(600)), unansweredBefore);
    }
}

// Each attempt asks the same: a reply in doubt that says just what a recent read's reply said, while
// an earlier frame was never answered, is that frame's answer (another attempt of that read's), and
// the read's own frame is still unanswered once the line has been waited quiet: the read after it
// listens for that answer. One that says something else may be the read's own. (A device slowed to
// 300 ms, its time-out 140 ms, answered a read's second attempt in the next read's wait, and that
// read's own answer in the read after it.)
TEST_F(OwedAnswersTest, AReplyInDoubtSayingWhatARecentReadsSaidAfterAFrameLeftUnansweredIsThatFramesAnswer)
{
    for (const bool saysTheSame : {false, true}) {
        SCOPED_TRACE(saysTheSame ? "says what the reads before said" : "says something else");
        line.forget();
        learnPace(8, 100);
        unanswered(100);
        const std::int64_t sentUs = nextFrameUs();
        line.ask(sentUs, readForm, 100, 1, 0);
        line.frameSent(sentUs);
        // Sooner than the device answers.
        ASSERT_EQ(line.noteReply(live(sentUs + ms(30)), readReply(saysTheSame ? 1 : 9)).pairing, Pairing::Doubtful);
        waitedQuiet();
        const std::int64_t heardUs = answeredAfter100Ms();
        EXPECT_EQ(line.lineFreeUs() >= heardUs + line.answerTimeUs(), saysTheSame);
    }
}

// With nothing known of the device yet (another address's frame was all its first request heard,
// say), a read's reply after a frame left unanswered may be that frame's late answer, and the read's
// own may come as late as its whole wait lets it: the read listens that long.
TEST_F(OwedAnswersTest, WithNothingKnownAReadAnsweredAfterAFrameLeftUnansweredListensThroughItsWholeWait)
{
    unanswered(400);
    const std::int64_t sentUs = answeredAfter100Ms() - ms(100);
    EXPECT_GE(line.lineFreeUs(), sentUs + 3 * ms(400));
}

// The read's own may follow that late answer as late as the device answered lately, an odd slow
// answer left out of its pace included: the read listens that long. (A device 100 ms quick that
// answered once in 700 ms, its frame given up on, answered it 4 s late as the next read's frame went
// out, and that read's own answer came 600 ms after: taken by the read after it, and so on.)
TEST_F(OwedAnswersTest, AReadAnsweredInItsOwnTimeAfterAFrameLeftUnansweredListensAsLongAsTheDeviceAnsweredLately)
{
    for (const bool slowAnswerBefore : {false, true}) {
        SCOPED_TRACE(slowAnswerBefore ? "after a 700 ms answer" : "no slow answer");
        line.forget();
        learnPace(7, 100);
        ASSERT_NE(oneFrame(slowAnswerBefore ? 700 : 100), Pairing::Doubtful);
        ASSERT_LT(line.answerTimeUs(), ms(300));
        // Asked soon after: the device may have worked on that frame only as long.
        const std::int64_t unansweredUs = unanswered(400, true);
        const std::int64_t heardUs = answeredAfter100Ms(readForm, readReply(), unansweredUs + ms(400));
        EXPECT_EQ(line.lineFreeUs() >= heardUs + OwedAnswers::mayTakeUs(ms(700)), slowAnswerBefore);
    }
}

// One request at a time, the device may have worked on a frame left unanswered until that read's
// reply came, from when the frame went out (or the reply before it came, where later): the read's
// own answer then follows as late, up to eight times what its longest answer may take, and the read
// listens that long. Past the time an answer given up on is awaited, only where the device has said
// nothing since that frame (it may have been working on it all along: a device taking one request at
// a time, 239 ms quick, then 1 s and 3.5 s late on one frame, answered every read two frames behind),
// and where the read can listen that long: its own answer, come after a shorter wait, would look
// timely after the next frame. One that answered a later attempt since and then fell quiet that long
// was done with it.
TEST_F(OwedAnswersTest, AReadAnsweredInItsOwnTimeAfterAFrameLeftUnansweredListensAsLongAsTheDeviceMayHaveWorkedOnIt)
{
    struct Case {
        const char* what;
        std::int64_t askedAfterMs;
        bool answeredSince;
        std::int64_t listensAtLeastMs, listensUnderMs;
    };
    for (const Case& c : {Case{"asked 500 ms after that frame", 500, false, 600, 100'000},
                          Case{"asked 1.5 s after it, nothing heard since", 1'500, false, 1'000, 100'000},
                          Case{"asked 5 s after it, longer than the read could listen", 5'000, false, 0, 600},
                          Case{"asked 5 s after it, a later attempt answered since", 5'000, true, 0, 600}}) {
        SCOPED_TRACE(c.what);
        line.forget();
        learnPace(8, 100);
        std::int64_t unansweredUs = 0;
        if (c.answeredSince) {
            // Its first attempt unanswered, its second answered in the device's time.
            unansweredUs = nextFrameUs();
            line.ask(unansweredUs, readForm, 400, 2, 0);
            line.frameSent(unansweredUs);
            line.frameSent(unansweredUs + ms(400));
            ASSERT_EQ(line.noteReply(live(unansweredUs + ms(500)), readReply()).pairing, Pairing::Own);
            line.attemptsEnded(unansweredUs + ms(500));
        } else {
            unansweredUs = unanswered(400, true);
        }
        const std::int64_t heardUs = answeredAfter100Ms(readForm, readReply(), unansweredUs + ms(c.askedAfterMs));
        EXPECT_GE(line.lineFreeUs(), heardUs + OwedAnswers::mayTakeUs(ms(c.listensAtLeastMs)));
        EXPECT_LT(line.lineFreeUs(), heardUs + OwedAnswers::mayTakeUs(ms(c.listensUnderMs)));
    }
}

// A program stopped past a read's first frame (lost) and its whole wait saw the line quiet at every
// look since: the answer after its next attempt is that attempt's, timed from it, and a little late
// for a busy machine it costs a wait of its own size, not one of the stop's.
TEST_F(OwedAnswersTest, AReplyAfterAStopPastTheFirstFramesWholeWaitIsTimedFromTheAttemptItAnswers)
{
    learnPace(8, 5);
    const std::int64_t firstUs = nextFrameUs();
    line.ask(firstUs, readForm, 100, 3, 2'000);
    line.frameSent(firstUs);
    const std::int64_t secondUs = firstUs + ms(20'050);
    line.frameSent(secondUs);
    const std::int64_t heardUs = secondUs + ms(30);
    // Listened to without a break since a moment before the second attempt.
    const NotedReply noted = line.noteReply({heardUs - 1000, heardUs, heardUs, secondUs - 1000}, readReply());
    ASSERT_EQ(noted.pairing, Pairing::Own);
    EXPECT_EQ(noted.replyMs, 30);
    line.attemptsEnded(heardUs);
    EXPECT_LT(line.lineFreeUs(), secondUs + ms(700));
}

TEST_F(OwedAnswersTest, AReplyReadWhileTheProgramWasNotListeningTeachesNoPace)
{
    struct Case {
        const char* name;
        std::int64_t quietMs;  // the line last seen quiet before the reply
        std::int64_t listenedSinceMs;
        bool teaches;
    };
    // A reply read 400 ms after its frame went out at 1000 ms.
    const Case cases[] = {
        {"read as it came", 1399, 0, true},
        {"read a little late", 1380, 0, true},
        {"found long after it came", 1010, 0, false},
        {"its frame sent before a break in listening", 1399, 1200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwedAnswers fresh;
        fresh.ask(ms(1000), readForm, 1000, 1, 0);
        fresh.frameSent(ms(1000));
        EXPECT_EQ(fresh.noteReply({ms(c.quietMs), ms(1400), ms(1400), ms(c.listenedSinceMs)}, readReply()).pairing,
                  Pairing::Own);
        EXPECT_EQ(fresh.paceKnown(), c.teaches);
    }
}

// A new port, a new device: the record then answers every question as a fresh one does.
TEST_F(OwedAnswersTest, ForgetLeavesNothingOfTheLineBefore)
{
    struct Case {
        const char* name;
        std::function<void(Record& t)> history;
    };
    const Case cases[] = {
        {"a pace, a write, a doubt and a frame given up on",
         [](Record& t) {
             t.learnPace(4, 400);
             t.oneFrame(400, writeOf(5), echoOf(5));
             t.unanswered();
         }},
        {"two silent waits", [](Record& t) {
             t.unanswered();
             t.unanswered();
         }},
    };
    const auto probe = [](OwedAnswers& line, std::int64_t atUs) {
        std::vector<std::string> seen;
        const auto note = [&](const char* what, std::int64_t value) { seen.push_back(what + std::to_string(value)); };
        note("asked ", line.anythingAsked());
        note("pace known ", line.paceKnown());
        note("in doubt ", line.inDoubt());
        line.ask(atUs, readForm, 100, 3, 0);
        note("answer time ", line.answerTimeUs());
        line.frameSent(atUs);
        note("echo of 5 ", static_cast<int>(line.noteReply(live(atUs + ms(20)), echoOf(5)).pairing));
        line.attemptsEnded(atUs + ms(300));
        note("free ", line.lineFreeUs() - atUs);
        note("quiet until ", line.quietUntilUs() - atUs);
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.forget();
        c.history(*this);
        line.forget();
        OwedAnswers fresh;
        const std::int64_t atUs = nextFrameUs();
        EXPECT_EQ(probe(line, atUs), probe(fresh, atUs));
    }
}

}  // namespace
