// The request engine against the simulated device, through the program's real port: attempts,
// checks, error walk, trace, and the limits of the reply buffer.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "description/description_store.h"
#include "link/line_port.h"
#include "link/line_settings.h"
#include "link/modbus_engine.h"
#include "link/modbus_request.h"
#include "link/modbus_status.h"
#include "link/owed_answers.h"
#include "link/request_limits.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "tests/link/link_device_test.h"
#include "tests/link/link_test_buffers.h"
#include "tests/support/late_devices.h"
#include "tests/support/paired_rows.h"
#include "tests/support/trace_text.h"

namespace {

// The terminal hands on what the device wrote a moment after the device is done: wait on the
// port until its input stops growing, so that the next request finds all of it as stale input.
void waitForTheLineToSettle()
{
    int seen = serial::bytesWaitingIn(serialPort);
    for (int now; (now = serial::waitForInput(serialPort, seen, 100)) > seen;)
        seen = now;
}

using Lines = std::vector<std::string>;

// Three attempts each answered with a flood of noise, in which the reply is lost, are passed over
// and time out, unless the reply behind the noise reaches the program in some attempt's time: the
// terminal hands on what the device wrote when the machine lets it, and every attempt asks the
// same, so the program rightly takes it. Judged by what the program read (its trace): a good
// outcome only on a reply that is the device's answer and passed its check.
void expectSpoiltUnlessTheAnswerCameThrough(std::uint16_t status, const Lines& trace, const std::string& answer,
                                            const std::string& checkPassed)
{
    if (status != statusGood) {
        EXPECT_EQ(status, statusTimeout);
        return;
    }
    EXPECT_EQ(modbusRequest.values[0], 42);
    const auto passed = std::find(trace.begin(), trace.end(), checkPassed);
    ASSERT_TRUE(passed != trace.end() && passed != trace.begin()) << ::testing::PrintToString(trace);
    const std::string& reply = *(passed - 1);
    EXPECT_TRUE(reply.ends_with(answer)) << reply;
}

const std::string readRequest = frameWithCrc("01 03 00 0A 00 01");

struct Outcome {
    Lines trace;
    std::uint16_t status = 0;
    std::size_t requests = 0;
    // How many requests the device had taken when its first answer went out (all, if none did):
    // how many the program had had time to send by then, however late the machine let it run.
    std::size_t requestsBeforeFirstAnswer = 0;
};

class RequestEngine : public LinkDeviceTest {
protected:
    explicit RequestEngine(DeviceOptions options = {.baud = 115200}) : LinkDeviceTest(options) {}

    void SetUp() override
    {
        LinkDeviceTest::SetUp();  // Zr12: device-error rows only
        device.setHoldingRegister(0x000A, 42);
        answerOnceAtTheDevicesPace();
    }

    Outcome run(bool write, std::uint16_t table = 4, std::uint16_t value = 0)
    {
        const std::size_t mark = traceLines().size();
        modbusRequest.deviceAddress = 1;
        modbusRequest.startRegister = 0x000A;
        modbusRequest.registerTable = table;
        modbusRequest.count = 1;
        modbusRequest.values[0] = value;
        if (write)
            modbusWrite();
        else
            modbusRead();
        Outcome outcome;
        outcome.trace = timeless(traceSince(mark));
        outcome.status = modbusRequest.status;
        outcome.requests = device.requests().size();
        outcome.requestsBeforeFirstAnswer = requestsBeforeFirstAnswer();
        device.clearRequests();
        return outcome;
    }

    std::size_t requestsBeforeFirstAnswer() const
    {
        std::optional<std::chrono::steady_clock::time_point> first;
        for (const auto& answered : device.answerTimesByRequest())
            if (answered && (!first || *answered < *first))
                first = answered;
        const std::vector<std::chrono::steady_clock::time_point> taken = device.requestTimes();
        if (!first)
            return taken.size();
        return static_cast<std::size_t>(std::count_if(taken.begin(), taken.end(), [&](auto t) { return t <= *first; }));
    }

    // The lines of `attempts` failed attempts that each end with the same lines after the request.
    static Lines repeated(int attempts, const std::string& request, const Lines& afterRequest)
    {
        Lines lines;
        for (int n = 1; n <= attempts; ++n) {
            lines.push_back("Запрос " + std::to_string(n) + ": " + request);
            lines.insert(lines.end(), afterRequest.begin(), afterRequest.end());
            lines.push_back("");
        }
        return lines;
    }

    static void useStandardExceptionRow()
    {
        deviceErrorCodes.clear();
        deviceErrorCodes.append() = DeviceErrorCode{errorKindException, 0, 0, 0, ""};
    }
};

TEST_F(RequestEngine, GoodReadAndWriteTraceTheirExchangeAndStopAtOnce)
{
    const Outcome read = run(false);
    EXPECT_EQ(read.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);
    EXPECT_EQ(read.trace, (Lines{"Запрос 1: " + readRequest, "Ответ через # мс: " + frameWithCrc("01 03 02 00 2A"),
                                 "Проверка CRC16 OK"}));

    const Outcome write = run(true, 4, 7);
    EXPECT_EQ(write.status, statusGood);
    EXPECT_EQ(write.trace, (Lines{"Запрос 1: " + frameWithCrc("01 06 00 0A 00 07"),
                                  "Ответ через # мс : " + frameWithCrc("01 06 00 0A 00 07"), "Проверка CRC16 OK",
                                  "Значение регистра 7 записано"}));
    EXPECT_EQ(device.holdingRegister(0x000A), 7);
}

TEST_F(RequestEngine, FailuresAreRetriedUpToRepeatCountWithTheirTrace)
{
    struct Case {
        const char* name;
        Fault fault;
        std::uint16_t status;
        Lines afterRequest;
        // No frame had an answer of this device's: they are awaited as long as a late device may
        // take, and the wait ends the trace.
        bool awaited = false;
    };
    const std::string goodReply = "Ответ через # мс: " + frameWithCrc("01 03 02 00 2A");
    Bytes corrupted = crcFrame("01 03 02 00 2A");
    corrupted.back() ^= 0xFF;  // as the device spoils it
    const Case cases[] = {
        {"bad CRC", Fault::badCrc(), statusChecksumError, {"Ответ через # мс: " + traced(corrupted), "Ошибка CRC16"}},
        {"other address", Fault::otherAddress(2), statusWrongAddress,
         {"Ответ через # мс: " + frameWithCrc("02 03 02 00 2A"), "Проверка CRC16 OK", "Адрес устройства не соответствует"},
         true},
        {"device error", Fault::deviceError(5), statusDeviceError,
         {"Ответ через # мс: " + frameWithCrc("01 83 FF 01 00 05"), "Проверка CRC16 OK", "Ошибка: Недействительные параметры"}},
        // Without a standard-exception row an exception reply is only another function code.
        {"exception, no kind-0 row", Fault::exception(2), statusWrongFunction,
         {"Ответ через # мс: " + frameWithCrc("01 83 02"), "Проверка CRC16 OK", "Функциональный код не соответствует"}},
        // No reply is this short: noise, passed over, and the attempt waits on.
        {"reply too short", Fault::replaceWith(hexBytes("01 03"), false), statusTimeout,
         {"Помехи на линии: 01 03 ", "Превышено время ожидания"}, true},
        // Last: a device silent through a whole wait leaves its next answer in doubt for a moment
        // while nothing is known of its latency (it may be that request's).
        {"silent", Fault::noReply(), statusTimeout, {"Превышено время ожидания"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waitTimer = c.status == statusTimeout ? 60 : 5000;
        device.queueFault(c.fault, 3);
        Outcome outcome = run(false);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.requests, 3u);
        // A case that left the line in doubt (another address) has the next one wait for its quiet.
        if (!outcome.trace.empty() && outcome.trace.front() == quietWaitLine)
            outcome.trace.erase(outcome.trace.begin());
        Lines expected = repeated(3, readRequest, c.afterRequest);
        if (c.awaited)
            expected.push_back(quietWaitLine);
        EXPECT_EQ(outcome.trace, expected);
    }

    // Failed attempts, then a good one: the request succeeds with the value of the good reply.
    // Replies are counted against the frames in turn, so the last frame, whose answer was taken for
    // the one before, is still awaited until its deadline.
    waitTimer = 60;
    device.queueFault(Fault::noReply());
    device.queueFault(Fault::badCrc());
    const Outcome recovered = run(false);
    ASSERT_FALSE(recovered.trace.empty());
    EXPECT_EQ(recovered.status, statusGood);
    EXPECT_EQ(recovered.requests, 3u);
    EXPECT_EQ(Lines(recovered.trace.end() - 2, recovered.trace.end()), (Lines{"Проверка CRC16 OK", quietWaitLine}));
    EXPECT_EQ(modbusRequest.values[0], 42);

    // Fewer than one attempt means one.
    repeatCount = 0;
    device.queueFault(Fault::noReply(), 3);
    EXPECT_EQ(run(false).requests, 1u);
}

// Read replies with a good CRC whose data does not fit the request: each attempt fails and says
// why, and no value comes from them (above all not the reply's own CRC).
TEST_F(RequestEngine, ReadRepliesWithoutTheRequestedDataFailAndAreRetried)
{
    struct Case {
        std::uint16_t table;
        const char* reply;  // without its CRC
        const char* why;
    };
    const Case cases[] = {
        {4, "01 03 00", "Число байт данных в ответе не соответствует запросу: 0 вместо 2"},
        {4, "01 03 01 12", "Число байт данных в ответе не соответствует запросу: 1 вместо 2"},
        {4, "01 03 04 00 2A 00 2B", "Число байт данных в ответе не соответствует запросу: 4 вместо 2"},
        {4, "01 03 02 12", "Ответ короче, чем указано в нем: байт данных 1 из 2"},
        {4, "01 03", "Ответ не содержит числа байт данных"},
        {3, "01 04 00", "Число байт данных в ответе не соответствует запросу: 0 вместо 2"},
        {3, "01 04 02 12", "Ответ короче, чем указано в нем: байт данных 1 из 2"},
        {0, "01 01 00", "Число байт данных в ответе не соответствует запросу: 0 вместо 1"},
        {0, "01 01 02 01 00", "Число байт данных в ответе не соответствует запросу: 2 вместо 1"},
        {0, "01 01 01", "Ответ короче, чем указано в нем: байт данных 0 из 1"},
        {1, "01 02 00", "Число байт данных в ответе не соответствует запросу: 0 вместо 1"},
    };
    constexpr std::uint16_t untouched = 0xBEEF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        device.queueFault(Fault::replaceWith(hexBytes(c.reply)), 3);
        Outcome outcome = run(false, c.table, untouched);
        EXPECT_EQ(outcome.status, statusMalformedReply);
        EXPECT_EQ(outcome.requests, 3u);
        EXPECT_EQ(modbusRequest.values[0], untouched);
        // The read's last word may take long enough to show, on a busy machine.
        if (!outcome.trace.empty() && outcome.trace.back() == quietWaitLine)
            outcome.trace.pop_back();
        const std::string function = c.table == 4 ? "03" : c.table == 3 ? "04" : c.table == 1 ? "02" : "01";
        EXPECT_EQ(outcome.trace, repeated(3, frameWithCrc("01 " + function + " 00 0A 00 01"),
                                          {"Ответ через # мс: " + frameWithCrc(c.reply), "Проверка CRC16 OK", c.why}));
    }
}

TEST_F(RequestEngine, StandardExceptionRepliesEndTheAttempts)
{
    useStandardExceptionRow();
    struct Case {
        const char* reply;  // to a read of a holding register, without its CRC
        std::uint16_t status;
        const char* line;
        std::size_t requests;
    };
    const Case cases[] = {
        {"01 83 02", 12, "Код ошибки 02: Адрес не существует", 1},
        {"01 83 05", 15, "Код 05: Данные не готовы, требуется время на ответ", 1},
        {"01 83 08", 18, "Код ошибки 08: Ошибка четности", 1},
        // An exception reply with a code the protocol does not define still ends the attempts.
        {"01 83 09", statusWrongFunction, "Функциональный код не соответствует", 1},
        // An exception reply to any of the functions the link knows ends them, whichever was asked.
        {"01 81 01", 11, "Код ошибки 01: Недопустимый код функции", 1},
        {"01 86 06", 16, "Код 06: Сервер занят, повторите запрос позже", 1},
        {"01 8F 07", 17, "Код ошибки 07: Невозможно выполнить запрос", 1},
        {"01 90 02", 12, "Код ошибки 02: Адрес не существует", 1},
        // Other functions with the high bit set are only another function code: tried again.
        {"01 87 02", statusWrongFunction, "Функциональный код не соответствует", 3},
        {"01 91 02", statusWrongFunction, "Функциональный код не соответствует", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        device.queueFault(Fault::replaceWith(hexBytes(c.reply)), 3);
        const Outcome outcome = run(false);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.requests, c.requests);
        EXPECT_EQ(outcome.trace, repeated(static_cast<int>(c.requests), readRequest,
                                          {"Ответ через # мс: " + frameWithCrc(c.reply), "Проверка CRC16 OK", c.line}));
        device.clearFaults();
    }
}

// An echo confirms only the write it repeats: another value means the device did not take it,
// another register that it answers some other request.
TEST_F(RequestEngine, AnEchoOfAnotherWriteIsNotASuccessfulWrite)
{
    struct Case {
        const char* echo;  // to the write of 7 to 0x000A
        const char* why;
    };
    const Case cases[] = {
        {"01 06 00 0A 00 08", "Значение регистра не соответствует записанному"},
        {"01 06 00 0B 00 07", "Адрес регистра в ответе не соответствует запросу"},
        {"01 06 01 0A 00 07", "Адрес регистра в ответе не соответствует запросу"},
        {"01 06 00 0A 01 07", "Значение регистра не соответствует записанному"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo);
        device.queueFault(Fault::replaceWith(hexBytes(c.echo)), 3);
        const Outcome outcome = run(true, 4, 7);
        EXPECT_EQ(outcome.status, statusWrongEcho);
        EXPECT_EQ(outcome.trace, repeated(3, frameWithCrc("01 06 00 0A 00 07"),
                                          {"Ответ через # мс : " + frameWithCrc(c.echo), "Проверка CRC16 OK", c.why}));
    }
    // A coil's echo names its coil too, in both bytes.
    for (const char* echo : {"01 05 00 0B FF 00", "01 05 01 0A FF 00"}) {
        device.queueFault(Fault::replaceWith(hexBytes(echo)), 3);
        EXPECT_EQ(run(true, 0, 1).status, statusWrongEcho) << echo;
    }
    // A write of several registers is echoed by its start and its count.
    const Case several[] = {
        {"01 10 00 0B 00 02", "Адрес регистра в ответе не соответствует запросу"},
        {"01 10 00 0A 00 03", "Число регистров в ответе не соответствует запросу"},
    };
    for (const Case& c : several) {
        SCOPED_TRACE(c.echo);
        device.queueFault(Fault::replaceWith(hexBytes(c.echo)), 3);
        const std::size_t mark = traceLines().size();
        modbusRequest.registerTable = 4;
        modbusRequest.count = 2;
        modbusRequest.values[0] = 7;
        modbusRequest.values[1] = 8;
        modbusWrite();
        EXPECT_EQ(modbusRequest.status, statusWrongEcho);
        const std::vector<std::string> lines(traceLines().begin() + static_cast<std::ptrdiff_t>(mark), traceLines().end());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.why), 3) << ::testing::PrintToString(lines);
    }
}

// A reply, garbled or an exception, is the device's answer to its attempt: a request whose every
// frame was answered owes nothing, and leaves the line once a read's last word is over (an answer
// time after its last frame), never waiting out its frames' time-outs, however late the device.
// (The time-out is five times the device's delay here, so that the two cannot be confused.) The
// device first shows a pace a quarter quicker, on a port opened afresh: a busy machine may delay any
// one answer by a good part of a second, and a later answer sooner than the device has ever answered
// is rightly in doubt, while one far later than it has shown may be an earlier frame's, awaited for
// the whole wait. A machine too busy to time a frame within a wake-up learns nothing from its
// answer: the device is asked again until its pace is known.
TEST_F(RequestEngine, ARequestWhoseEveryFrameWasAnsweredEndsWithItsLastAnswer)
{
    useStandardExceptionRow();
    constexpr int delayMs = 1000;
    device.setAnswerDelay(delayMs * 3 / 4);
    openDevicePort();
    modbusRequest.deviceAddress = 1;
    modbusRequest.startRegister = 0x000A;
    modbusRequest.registerTable = 4;
    modbusRequest.count = 1;
    for (int read = 0; read < 5 && !lineAnswers.paceKnown(); ++read) {
        modbusRead();
        ASSERT_EQ(modbusRequest.status, statusGood);
    }
    ASSERT_TRUE(lineAnswers.paceKnown());
    ASSERT_TRUE(device.waitForRequests(device.requests().size(), 5000));
    device.clearRequests();
    device.setAnswerDelay(delayMs);
    struct Case {
        const char* name;
        std::vector<Fault> faults;  // for the first attempts, one each
        std::uint16_t status;
        std::size_t requests;
    };
    const Case cases[] = {
        {"good at once", {}, statusGood, 1},
        {"bad CRC, then good", {Fault::badCrc()}, statusGood, 2},
        {"short data, then good", {Fault::replaceWith(hexBytes("01 03 02 12"))}, statusGood, 2},
        {"exception", {Fault::exception(2)}, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Fault& fault : c.faults)
            device.queueFault(fault);
        modbusRead();
        const auto done = std::chrono::steady_clock::now();
        EXPECT_EQ(modbusRequest.status, c.status);
        // The device notes an answer's time a moment after the program may have read it.
        ASSERT_TRUE(device.waitForRequests(c.requests, 5000));
        ASSERT_EQ(device.answerTimes().size(), c.requests);
        EXPECT_LT(done - device.requestTimes().back(), std::chrono::milliseconds(waitTimer));
        device.clearRequests();
    }
}

// Once a request has its answer, the answers still owed to its other attempts are dropped unseen,
// garbled or not: they neither fail the request nor show in the trace, which ends with the wait
// for them. (The device is 105 ms late, so the first answer comes after all three attempts of 50 ms,
// or during one on a busy machine, and the last, one request at a time, within the whole wait.)
TEST_F(RequestEngine, AnswersOwedAfterTheRequestHasItsAnswerAreDroppedUnseen)
{
    waitTimer = 50;
    const Fault spoilt[] = {Fault::badCrc(), Fault::otherAddress(2)};
    for (bool constant : {false, true})
        for (const Fault& fault : spoilt) {
            SCOPED_TRACE(std::string(constant ? "each attempt " : "one request at a time, ") +
                         (fault.corruptChecksum ? "bad CRC" : "other address"));
            device.setAnswerDelay(constant ? 0 : 105);
            device.setAnswerLatency(constant ? 105 : 0);
            device.queueFault(Fault{});  // the first attempt's answer is good
            device.queueFault(fault);    // the second one's spoilt
            const Outcome outcome = run(false);
            EXPECT_EQ(outcome.status, statusGood);
            EXPECT_EQ(modbusRequest.values[0], 42);
            // The wait may come in two: for the answers still owed, and for the read's own answer
            // where a spoilt one before left a frame unanswered (the reply may have been its).
            Lines trace = outcome.trace;
            ASSERT_GE(trace.size(), 2u);
            EXPECT_EQ(trace.back(), quietWaitLine);
            while (trace.size() > 1 && trace.back() == quietWaitLine)
                trace.pop_back();
            EXPECT_EQ(trace.back(), "Проверка CRC16 OK");
            EXPECT_EQ(std::count(outcome.trace.begin(), outcome.trace.end(), "Проверка CRC16 OK"), 1);
            device.clearFaults();
        }
}

// A device silent through a whole wait for late answers is silent, not late: from then on a
// request it leaves unanswered does not wait for its own answer, whether the device was silent from
// the start or fell silent after answering, until it answers again. It listens only for what is left
// of the wait of the request before, whose answer may still come: every other request, a time-out.
// (A wait of its own would add the attempts' time and a time-out again: 400 ms a request here.)
TEST_F(RequestEngine, ASilentDeviceCostsEachRequestItsAttemptsOnly)
{
    waitTimer = 100;
    struct Case {
        const char* name;
        int answeredFirst;
    };
    const Case cases[] = {{"silent from the start", 0}, {"silent after answering", 2}};
    constexpr int silentRequests = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.stop();
        ASSERT_TRUE(device.start());
        openDevicePort();
        device.setHoldingRegister(0x000A, 42);
        for (int n = 0; n < c.answeredFirst; ++n)
            EXPECT_EQ(run(false).status, statusGood);
        device.queueFault(Fault::noReply(), 3 * (1 + silentRequests));
        EXPECT_EQ(run(false).status, statusTimeout);  // waits out the answers a late device would give
        const std::size_t mark = traceLines().size();
        for (int n = 0; n < silentRequests; ++n) {
            const Outcome silent = run(false);
            EXPECT_EQ(silent.status, statusTimeout);
            EXPECT_EQ(silent.requests, 3u);
        }
        // Beyond the attempts (300 ms a request), the first still waits its answers out (a device
        // is taken for silent after two whole waits in silence), and each may listen a time-out
        // more: 700 ms in all. Waiting each request's answers out would take 400 ms a request
        // (1.6 s). The line is drawn halfway, on the waits as the program planned them (the trace
        // gives them beside what a busy machine made of them).
        const int eachAttempts = 3 * waitTimer;
        const int silentWaits = silentRequests * waitTimer + eachAttempts;
        const int eachWaitedOut = silentRequests * (waitTimer + eachAttempts);
        EXPECT_LT(plannedWaitsMs(traceSince(mark)), (silentWaits + eachWaitedOut) / 2) << ::testing::PrintToString(traceSince(mark));
        device.setHoldingRegister(0x000A, 43);
        EXPECT_EQ(run(false).status, statusGood);
        EXPECT_EQ(modbusRequest.values[0], 43);
    }
}

// What a device did on one opening of the port says nothing of the next, nor is anything owed on
// it: a late device behind a port reopened after a silent one has its answer awaited, and its
// first answer is taken as it comes, with nothing set aside and nothing asked again (the answers
// its other attempts are owed are then awaited).
TEST_F(RequestEngine, ANewOpeningOfThePortForgetsTheSilence)
{
    waitTimer = 100;
    device.queueFault(Fault::noReply(), 6);
    EXPECT_EQ(run(false).status, statusTimeout);
    EXPECT_EQ(run(false).status, statusTimeout);
    closeSerialPort();
    openDevicePort();
    device.setAnswerDelay(3 * waitTimer + 100);
    const Outcome after = run(false);
    EXPECT_EQ(after.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);
    // Every attempt the program had time for before the answer: all three, unless a busy machine
    // held it up. The first ends by its own time-out, not by a pace learnt on the last opening; a
    // later one sent late may meet the answer in its wait. The device takes one request at a time,
    // so by the request's end it may not have taken the last of them yet: the trace counts them.
    const int requests = static_cast<int>(requestLineCount(after.trace));
    EXPECT_LE(requests, 3);
    EXPECT_LE(after.requests, static_cast<std::size_t>(requests));
    EXPECT_GE(after.requests, std::min<std::size_t>(after.requestsBeforeFirstAnswer, 3));
    const Lines answer = {"Ответ через # мс: " + frameWithCrc("01 03 02 00 2A"), "Проверка CRC16 OK"};
    Lines timedOut = repeated(requests, readRequest, {"Превышено время ожидания"});
    timedOut.insert(timedOut.end(), answer.begin(), answer.end());
    timedOut.push_back(quietWaitLine);
    Lines answeredInItsWait = repeated(requests - 1, readRequest, {"Превышено время ожидания"});
    answeredInItsWait.push_back("Запрос " + std::to_string(requests) + ": " + readRequest);
    answeredInItsWait.insert(answeredInItsWait.end(), answer.begin(), answer.end());
    answeredInItsWait.push_back(quietWaitLine);
    EXPECT_TRUE(after.trace == timedOut || (requests > 1 && after.trace == answeredInItsWait))
        << ::testing::PrintToString(after.trace);
}

// A prompt device that does not serve two registers of every three: each row it answers takes its
// answer at once, as it comes, with nothing set aside and nothing asked again; each silent row
// costs its attempts and its wait for a late answer (two silent rows in a run are too few for the
// device to be taken for silent). Judged where the device answered as meant, within a time-out.
TEST_F(RequestEngine, APromptDeviceWithSilentRegistersAnswersEachOfItsRowsAtOnce)
{
    waitTimer = 100;
    device.setAnswerLatency(20);
    device.leaveUnanswered([](const Bytes& request) { return request.size() >= 4 && request[3] % 3 != 0; });
    for (std::uint16_t r = 0; r < 9; ++r)
        device.setHoldingRegister(static_cast<std::uint16_t>(0x0030 + r), static_cast<std::uint16_t>(0x0100 + r));
    modbusRequest.deviceAddress = 1;
    modbusRequest.registerTable = 4;
    modbusRequest.count = 1;
    std::vector<Lines> rows;
    std::vector<std::uint16_t> statuses;
    for (std::uint16_t r = 0; r < 9; ++r) {
        const std::size_t mark = traceLines().size();
        modbusRequest.startRegister = static_cast<std::uint16_t>(0x0030 + r);
        modbusRead();
        rows.push_back(timeless(traceSince(mark)));
        statuses.push_back(modbusRequest.status);
        if (r % 3 == 0) {
            EXPECT_EQ(modbusRequest.values[0], 0x0100 + r);
        }
    }
    const auto sent = device.requestTimes();
    const auto answered = device.answerTimesByRequest();
    ASSERT_EQ(sent.size(), answered.size());
    for (std::size_t r = 0, frame = 0; r < rows.size(); frame += static_cast<std::size_t>(requestLineCount(rows[r])), ++r) {
        SCOPED_TRACE(r);
        // After a silent row the line is waited quiet before asking: its late answer may still come.
        if (r % 3 != 1 && r > 0 && !rows[r].empty() && rows[r].front() == quietWaitLine)
            rows[r].erase(rows[r].begin());
        if (r % 3 != 0) {
            EXPECT_EQ(statuses[r], statusTimeout);
            Lines silent = repeated(3, frameWithCrc("01 03 00 " + traced({std::uint8_t(0x30 + r)}) + "00 01"),
                                    {"Превышено время ожидания"});
            silent.push_back(quietWaitLine);
            EXPECT_EQ(rows[r], silent);
            continue;
        }
        EXPECT_EQ(statuses[r], statusGood);
        ASSERT_LT(frame, answered.size());
        if (answered[frame] && *answered[frame] - sent[frame] < std::chrono::milliseconds(waitTimer)) {
            // A read's last word may follow: few answers known say little of the device's swing; and
            // after a silent row, the wait for the read's own answer should this one be that row's.
            while (rows[r].size() > 3 && rows[r].back() == quietWaitLine)
                rows[r].pop_back();
            ASSERT_EQ(rows[r].size(), 3u) << ::testing::PrintToString(rows[r]);
            EXPECT_EQ(rows[r][2], "Проверка CRC16 OK");
        }
    }
}

// A device slower for its first answers than ever after, whose registers say the same (as runs of
// zeros do): its first prompt answers come sooner than it answered before, saying what the row before
// said, and may be copies; the row is asked again, and the same answer once more is its own. No row
// is lost however the machine holds the answers up (a busy one may make a row before the first
// prompt one pay the same way).
TEST_F(RequestEngine, ADeviceThatGotQuickerLosesNoRowWhoseValueRepeatsTheRowBefore)
{
    waitTimer = 300;
    openDevicePort();  // nothing known of the device
    modbusRequest.deviceAddress = 1;
    modbusRequest.registerTable = 4;
    modbusRequest.count = 1;
    constexpr std::uint16_t rows = 4;
    constexpr std::uint16_t firstPrompt = 2;  // the rows before it are answered 30 ms late
    for (std::uint16_t r = 0; r < rows; ++r)
        device.setHoldingRegister(static_cast<std::uint16_t>(0x0040 + r), 7);
    device.setAnswerDelay(30);
    for (std::uint16_t r = 0; r < rows; ++r) {
        SCOPED_TRACE(r);
        if (r == firstPrompt)
            device.setAnswerDelay(0);
        const std::size_t mark = traceLines().size();
        modbusRequest.startRegister = static_cast<std::uint16_t>(0x0040 + r);
        modbusRead();
        const Lines row = traceSince(mark);
        EXPECT_EQ(modbusRequest.status, statusGood) << ::testing::PrintToString(row);
        EXPECT_EQ(modbusRequest.values[0], 7);
    }
}

// Answers back to back in one burst are the frames they are, and bytes around them noise. Taken
// while the line was listened to, a second frame is a doubled answer (no device answers two frames
// at once): the line is waited quiet, and the request asked again unless the first answered it and
// the second says the same. Where the first was a copy of an earlier answer, the second is its own.
TEST_F(RequestEngine, AnswersBackToBackAreTakenFrameByFrame)
{
    // A device at a pace far above a busy machine's wake-ups: one answering within a millisecond
    // is later than its pace whenever the machine is slow to hand its answer on, and such an answer
    // after the second attempt is timed from the first (the longest it can have taken).
    waitTimer = 500;
    device.setAnswerLatency(300);
    openDevicePort();
    answerOnceAtTheDevicesPace();
    struct Case {
        const char* name;
        Bytes line;  // the answer to the second attempt, the first having gone unanswered
        std::uint16_t status;
        std::size_t requests;
    };
    const Bytes good = crcFrame("01 03 02 00 2A");
    Bytes twoGood = good;
    twoGood.insert(twoGood.end(), good.begin(), good.end());
    Bytes goodThenNoise = good;
    goodThenNoise.insert(goodThenNoise.end(), {0x01, 0x03, 0x02, 0x00});
    Bytes exceptionThenGood = crcFrame("01 83 02");
    exceptionThenGood.insert(exceptionThenGood.end(), good.begin(), good.end());
    Bytes otherRegisterThenGood = crcFrame("01 03 02 00 2B");
    otherRegisterThenGood.insert(otherRegisterThenGood.end(), good.begin(), good.end());
    const Case cases[] = {
        {"two answers", twoGood, statusGood, 2},
        {"an answer and noise", goodThenNoise, statusGood, 2},
        {"another function's answer first", exceptionThenGood, statusGood, 3},
        {"another register's answer first", otherRegisterThenGood, statusGood, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.queueFault(Fault::noReply());
        device.queueFault(Fault::replaceWith(c.line, false));
        const Outcome outcome = run(false);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.requests, c.requests) << ::testing::PrintToString(outcome.trace);
        if (c.status == statusGood) {
            EXPECT_EQ(modbusRequest.values[0], 42);
        }
        device.clearFaults();
    }

    // The first attempt's answer taken, its copy puts the line in doubt, and then the request's own
    // answer comes saying otherwise: the one taken may have been another's, and the request is
    // asked again.
    Bytes otherRegisterTwiceThenGood = crcFrame("01 03 02 00 2B");
    otherRegisterTwiceThenGood.insert(otherRegisterTwiceThenGood.end(), otherRegisterThenGood.begin(), otherRegisterThenGood.end());
    device.queueFault(Fault::replaceWith(otherRegisterTwiceThenGood, false));
    const Outcome outcome = run(false);
    EXPECT_EQ(outcome.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42) << ::testing::PrintToString(outcome.trace);
    EXPECT_EQ(outcome.requests, 2u);
    device.clearFaults();
}

// Answers that came while the program was busy between requests wait on the line together: each
// is an earlier frame's, set aside before the next request's first frame goes out, so that the
// next request's own answer is taken as it comes. (The device, prompt at first, answers a request
// 250 ms after each frame, later than its pace had shown: that request gives them up.)
TEST_F(RequestEngine, AnswersThatWaitedWhileTheProgramWasBusyAreEachTheAnswerTheyAre)
{
    waitTimer = 100;
    repeatCount = 2;
    EXPECT_EQ(run(false).status, statusGood);  // the device answers at once
    // Answered 600 ms after each frame: later than the (2n + 1) time-outs a late answer is awaited.
    device.setAnswerLatency(600);
    const std::int64_t asked = sysclock::milliseconds();
    EXPECT_EQ(run(false).status, statusTimeout);
    // Until both answers are in.
    sysclock::sleep(std::max<std::int64_t>(0, asked + waitTimer + 600 + 30 - sysclock::milliseconds()));
    ASSERT_TRUE(device.waitForRequests(2, 5000));
    device.setAnswerLatency(0);
    const Outcome next = run(false);
    EXPECT_EQ(next.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);
    EXPECT_EQ(next.requests, 1u);  // its own attempt, not asked again
    const std::string setAside = "Ответ на прежний запрос через ";
    ASSERT_GE(next.trace.size(), 3u);
    EXPECT_EQ(next.trace[0].rfind(setAside, 0), 0u) << next.trace[0];
    EXPECT_EQ(next.trace[1].rfind(setAside, 0), 0u) << next.trace[1];
    // The line waited quiet after them shows as such.
    const std::size_t first = next.trace[2] == quietWaitLine ? 3 : 2;
    ASSERT_GT(next.trace.size(), first);
    EXPECT_EQ(next.trace[first], "Запрос 1: " + readRequest);
    EXPECT_EQ(next.trace.back(), "Проверка CRC16 OK");
}

// The program's port as it is; a port in front of it overrides what it changes.
class PortInFront : public LinePort {
public:
    explicit PortInFront(LinePort& port) : real(port) {}
    std::int64_t nowUs() override { return real.nowUs(); }
    void sleepUs(std::int64_t us) override { real.sleepUs(us); }
    bool isOpen() override { return real.isOpen(); }
    bool checkForLoss() override { return real.checkForLoss(); }
    bool lost() override { return real.lost(); }
    int bytesWaitingIn() override { return real.bytesWaitingIn(); }
    int bytesWaitingOut() override { return real.bytesWaitingOut(); }
    int read(std::uint8_t* into, std::size_t capacity) override { return real.read(into, capacity); }
    bool waitForAnyInput(std::int64_t us) override { return real.waitForAnyInput(us); }
    int write(const std::uint8_t* bytes, std::size_t length) override { return real.write(bytes, length); }

protected:
    // The program kept from running until `bytes` wait on the line (2 s at most), and `thenUs` more.
    void keptUntilWaiting(int bytes, std::int64_t thenUs)
    {
        for (const std::int64_t until = real.nowUs() + 2'000'000; real.bytesWaitingIn() < bytes && real.nowUs() < until;)
            real.sleepUs(1'000);
        real.sleepUs(thenUs);
    }

    LinePort& real;
};

// The program's port, but the program is kept from running after each frame until the device's
// whole answer waits on the line, as a busy machine may keep it.
class DeafAfterEachFrame final : public PortInFront {
public:
    DeafAfterEachFrame(LinePort& port, int replyBytes) : PortInFront(port), replyBytes(replyBytes) {}
    int write(const std::uint8_t* bytes, std::size_t length) override
    {
        const int written = real.write(bytes, length);
        keptUntilWaiting(replyBytes, 5'000);  // and a little longer
        return written;
    }

private:
    int replyBytes;
};

// An answer that came while the program was kept from running after its frame had gone out began
// after the frame, for all the program can tell: it is the frame's own, whatever the device's pace.
TEST_F(RequestEngine, AnAnswerAlreadyWaitingWhenTheProgramWakesAfterItsFrameIsItsOwn)
{
    waitTimer = 200;
    repeatCount = 2;
    for (const int latencyMs : {0, 20, 60}) {
        device.setAnswerLatency(latencyMs);
        for (int known = 0; known < 3; ++known)
            ASSERT_EQ(run(false).status, statusGood) << latencyMs;  // the device's pace is known
        DeafAfterEachFrame deaf(linePort(), 7);
        useLinePort(&deaf);
        const Outcome read = run(false);
        useLinePort(nullptr);
        EXPECT_EQ(read.status, statusGood) << latencyMs;
        EXPECT_EQ(modbusRequest.values[0], 42);
        EXPECT_EQ(read.requests, 1u) << latencyMs;
        // Its time unknown, it may be taken once the line has stayed quiet after it.
        Lines trace = read.trace;
        if (!trace.empty() && trace.back() == quietWaitLine)
            trace.pop_back();
        EXPECT_EQ(trace, (Lines{"Запрос 1: " + readRequest, "Ответ через # мс: " + frameWithCrc("01 03 02 00 2A"),
                                "Проверка CRC16 OK"}))
            << latencyMs;
    }
}

// The program's port, but the answer after a frame reaches the program a byte first, the rest only
// after the program has looked at the clock again, and then the program is kept from running until
// `bytes` more wait on the line and `stopUs` more have passed: at that look it has not seen the rest
// come, and it wakes to find it there, with whatever came behind it.
class StoppedAfterTheFirstByte final : public PortInFront {
public:
    StoppedAfterTheFirstByte(LinePort& port, int bytes, std::int64_t stopUs) : PortInFront(port), bytes(bytes), stopUs(stopUs) {}
    std::int64_t nowUs() override
    {
        if (phase == Phase::FirstByteRead && ++looksSinceFirstByte == 2) {
            keptUntilWaiting(bytes, stopUs);
            phase = Phase::Woken;
        }
        return real.nowUs();
    }
    int bytesWaitingIn() override
    {
        switch (phase) {
        case Phase::FrameSent:
            return std::min(real.bytesWaitingIn(), 1);
        case Phase::FirstByteRead:
            return 0;
        case Phase::Woken:
            break;
        }
        return real.bytesWaitingIn();
    }
    int read(std::uint8_t* into, std::size_t capacity) override
    {
        if (phase != Phase::FrameSent)
            return real.read(into, capacity);
        phase = Phase::FirstByteRead;
        looksSinceFirstByte = 0;
        return real.read(into, 1);
    }
    bool waitForAnyInput(std::int64_t us) override
    {
        if (phase == Phase::FirstByteRead) {
            real.sleepUs(us);
            return false;
        }
        return real.waitForAnyInput(us) && bytesWaitingIn() > 0;
    }
    int write(const std::uint8_t* bytes, std::size_t length) override
    {
        phase = Phase::FrameSent;
        return real.write(bytes, length);
    }

private:
    enum class Phase { FrameSent, FirstByteRead, Woken };
    int bytes;
    std::int64_t stopUs;
    Phase phase = Phase::Woken;
    int looksSinceFirstByte = 0;
};

// An answer the program began to read and was then kept from reading on: the rest of it, waiting
// when the program wakes, is of the same burst, however long the program was away (it could not see
// the line fall quiet), and a reply behind it, an earlier request's late answer saying another
// value, is no answer of this read's. Split at the stop, the answer was two pieces of noise and the
// late answer was taken in its place. `ownLine` is the answer as the line carries it; the stop
// outlasts the silence that ends a reply. The device's pace is shown first.
void readStoppedInAnAnswer(SimulatedDevice& device, const Bytes& ownLine, std::int64_t stopUs)
{
    for (int known = 0; known < 3; ++known) {
        modbusRead();
        ASSERT_EQ(modbusRequest.status, statusGood);
    }
    Fault ownThenLate = Fault::replaceWith(hexBytes("01 03 02 00 07"));
    ownThenLate.garbageBefore = ownLine;
    device.queueFault(ownThenLate, 1);
    StoppedAfterTheFirstByte stopped(linePort(), static_cast<int>(ownLine.size()), stopUs);
    useLinePort(&stopped);
    modbusRequest.values[0] = 0;
    modbusRead();
    useLinePort(nullptr);
}

TEST_F(RequestEngine, AnAnswerWhoseReadingWasStoppedAfterItsFirstByteIsWholeAndWhatFollowsItIsNotTaken)
{
    waitTimer = 300;
    repeatCount = 2;
    device.setAnswerLatency(20);
    modbusRequest.deviceAddress = 1;
    modbusRequest.startRegister = 0x000A;
    modbusRequest.registerTable = 4;
    modbusRequest.count = 1;
    const std::size_t mark = traceLines().size();
    readStoppedInAnAnswer(device, hexBytes(frameWithCrc("01 03 02 00 2A")), 5'000);
    EXPECT_EQ(modbusRequest.status, statusGood) << ::testing::PrintToString(traceSince(mark));
    EXPECT_EQ(modbusRequest.values[0], 42) << ::testing::PrintToString(traceSince(mark));
}

TEST_F(RequestEngine, WritesToReadOnlyTablesFailWithoutBeingSent)
{
    for (std::uint16_t table : {1, 3}) {
        modbusRequest.status = statusGood;
        const Outcome outcome = run(true, table, 1);
        EXPECT_EQ(outcome.status, statusIllegalFunction) << table;
        EXPECT_EQ(outcome.requests, 0u);
        EXPECT_TRUE(outcome.trace.empty());
    }
}

// No reply is longer than the buffer: the bytes are noise, of which only what the buffer holds
// is shown, and the attempt waits on (and then the answer a late device may still give).
TEST_F(RequestEngine, RepliesBeyondTheBufferAreDroppedAsNoise)
{
    repeatCount = 1;
    waitTimer = 100;
    device.queueFault(Fault::overLong(300));
    const Outcome outcome = run(false);
    EXPECT_EQ(outcome.status, statusTimeout);
    ASSERT_EQ(outcome.trace.size(), 5u);
    // Its first bytes and how many the buffer held.
    EXPECT_EQ(outcome.trace[1].rfind("Помехи на линии: ", 0), 0u) << outcome.trace[1];
    EXPECT_NE(outcome.trace[1].find("(256 байт)"), std::string::npos) << outcome.trace[1];
    EXPECT_EQ(Lines(outcome.trace.begin() + 2, outcome.trace.end()), (Lines{"Превышено время ожидания", "", quietWaitLine}));
    // The rest was drained: the next request reads cleanly.
    EXPECT_EQ(run(false).status, statusGood);
}

TEST_F(RequestEngine, StaleInputAndGarbageDoNotPassForAReply)
{
    device.sendUnasked(hexBytes("01 03 02 12 34 00 00"));
    device.queueFault(Fault::garbageFirst(hexBytes("00 FF")));
    // Whatever of the stale bytes the discard caught, the value never comes from them.
    const Outcome outcome = run(false);
    EXPECT_EQ(outcome.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);
    EXPECT_GE(outcome.requests, 1u);
}

TEST_F(RequestEngine, NoPortMeansStatusFourAndOneMessage)
{
    closeSerialPort();
    modbusRequest.status = statusGood;
    const Outcome outcome = run(false);
    EXPECT_EQ(outcome.status, statusPortNotOpen);
    EXPECT_TRUE(outcome.trace.empty());
    EXPECT_EQ(unavailablePortTexts, (Lines{"Текущий порт недоступен!"}));
}

// The port goes away during a request: the request ends where the loss shows, whatever attempts
// remain, with the status and the one message of a request made with no port at all. No wait runs
// out its time first: the time-out is long enough to tell.
TEST_F(RequestEngine, ALostPortEndsTheRequestAtOnceAsAClosedPortDoes)
{
    waitTimer = 3000;
    struct Case {
        const char* name;
        bool write;
        int bytesBeforeLoss;  // -1: the device is gone before the request
        std::size_t requestLines;
    };
    const Case cases[] = {
        {"read, half a reply", false, 3, 1},
        {"read, no reply", false, 0, 1},
        {"write, half an echo", true, 4, 1},
        {"read, gone while idle", false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.stop();
        ASSERT_TRUE(device.start());
        openDevicePort();
        unavailablePortTexts.clear();
        if (c.bytesBeforeLoss < 0)
            device.vanish();
        else
            device.queueFault(Fault::vanish(c.bytesBeforeLoss));
        const std::int64_t start = sysclock::milliseconds();
        const Outcome outcome = run(c.write, 4, 7);
        // A wait that ran out would have taken its whole time-out at least, however busy the machine.
        EXPECT_LT(sysclock::milliseconds() - start, waitTimer);
        EXPECT_EQ(outcome.status, statusPortNotOpen);
        EXPECT_EQ(unavailablePortTexts, (Lines{"Текущий порт недоступен!"}));
        EXPECT_TRUE(requestLinesEndAtTheLoss(outcome.trace, static_cast<long>(c.requestLines)))
            << requestLineCount(outcome.trace);
        EXPECT_EQ(std::count(outcome.trace.begin(), outcome.trace.end(), "Превышено время ожидания"), 0);
        // Nothing after the loss: the trace ends with the request or with what came of the reply.
        if (!outcome.trace.empty()) {
            EXPECT_NE(outcome.trace.back(), "");
        }
    }
}

// After a request that timed out the engine waits for answers still on their way; a port that goes
// away meanwhile ends that wait too, and the next request finds it gone.
TEST_F(RequestEngine, ALossWhileLateAnswersAreAwaitedEndsTheWait)
{
    waitTimer = 1500;
    repeatCount = 1;
    device.queueFault(Fault::noReply());
    constexpr int lossMs = 1700;  // the time-out is over, the wait for the answer has 2.8 s to go
    std::thread unplug([this] {
        sysclock::sleep(lossMs);
        device.vanish();
    });
    const std::int64_t start = sysclock::milliseconds();
    const Outcome failed = run(false);
    // Not ended by the loss, the wait would run to the whole wait, three time-outs after the frame:
    // the line lies halfway.
    EXPECT_LT(sysclock::milliseconds() - start, (lossMs + 3 * waitTimer) / 2);
    unplug.join();
    EXPECT_EQ(failed.status, statusTimeout);
    EXPECT_EQ(run(false).status, statusPortNotOpen);
    EXPECT_EQ(unavailablePortTexts, (Lines{"Текущий порт недоступен!"}));
}

// At 1200 baud the reply ends after more than 192 ms without a byte: gaps far below that keep
// one reply together, a gap far above it cuts the reply.
TEST_F(RequestEngine, TheReplyEndsWhenTheLineFallsSilentForLongerThanTheLimit)
{
    portBaud = 1200;
    repeatCount = 1;
    device.queueFault(Fault::dribble(20, 2));
    EXPECT_EQ(run(false).status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);

    // A reply cut in two has no length a reply has: both parts are noise.
    waitTimer = 1000;
    device.queueFault(Fault::dribble(600, 4));
    const Outcome cut = run(false);
    EXPECT_EQ(cut.status, statusTimeout);
    ASSERT_GE(cut.trace.size(), 3u);
    EXPECT_EQ(cut.trace[1], "Помехи на линии: 01 03 02 00 ");
}

// Gaps half the limit (384 ms at 600 baud) below it and half above it, a reply in three pieces.
TEST_F(RequestEngine, GapsOnEitherSideOfTheSilenceLimitKeepOrCutTheReply)
{
    portBaud = 600;
    repeatCount = 1;
    device.queueFault(Fault::dribble(190, 3));
    EXPECT_EQ(run(false).status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);

    // Each piece of the cut reply is noise, passed over while its answer is awaited, and then the
    // answer a late device may still give.
    waitTimer = 1500;
    device.queueFault(Fault::dribble(580, 3));
    const Outcome cut = run(false);
    EXPECT_EQ(cut.status, statusTimeout);
    EXPECT_EQ(cut.trace, (Lines{"Запрос 1: " + readRequest, "Помехи на линии: 01 03 02 ", "Помехи на линии: 00 2A 39 ",
                                "Помехи на линии: 9B ", "Превышено время ожидания", "", quietWaitLine}));
    EXPECT_EQ(run(false).status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);
}

// Kilobytes of noise in front of a reply, far more than the reply buffer holds: the reply is lost
// with it. (9600 baud: a silence limit of 24 ms leaves the device time to write it all as one
// burst.)
TEST_F(RequestEngine, AFloodOfGarbageFailsOnlyTheAttemptsItSpoils)
{
    portBaud = 9600;
    waitTimer = 100;
    Bytes noise(20000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    device.queueFault(Fault::garbageFirst(noise));
    const Outcome once = run(false);
    EXPECT_EQ(once.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);
    // The noise in one burst or, where a busy machine paused the device while it wrote, in more.
    std::size_t afterNoise = 1;
    while (afterNoise < once.trace.size() && once.trace[afterNoise].rfind("Помехи на линии: ", 0) == 0)
        ++afterNoise;
    EXPECT_GT(afterNoise, 1u) << ::testing::PrintToString(once.trace);
    ASSERT_LT(afterNoise, once.trace.size());
    EXPECT_EQ(once.trace[afterNoise], "Превышено время ожидания");

    device.queueFault(Fault::garbageFirst(noise), 3);
    const std::size_t mark = traceLines().size();
    modbusRead();
    const Lines trace = traceSince(mark);
    ASSERT_TRUE(device.waitForRequests(std::size_t(requestLineCount(trace)), 5000));
    expectSpoiltUnlessTheAnswerCameThrough(modbusRequest.status, trace, frameWithCrc("01 03 02 00 2A"),
                                           "Проверка CRC16 OK");
    waitForTheLineToSettle();
    device.clearRequests();
    const Outcome after = run(false);
    EXPECT_EQ(after.status, statusGood) << ::testing::PrintToString(after.trace);
    EXPECT_EQ(modbusRequest.values[0], 42);
}

class AsciiRequestEngine : public LinkDeviceTest {
protected:
    AsciiRequestEngine() : LinkDeviceTest({.baud = 115200, .ascii = true}) {}

    // The port in ASCII, the device's pace shown, and the request set to read holding register
    // 0x000A at address 1.
    void connectInAscii()
    {
        device.setHoldingRegister(0x000A, 42);
        openDevicePort("ASCII");
        answerOnceAtTheDevicesPace("ASCII");
    }
};

TEST_F(AsciiRequestEngine, AsciiFramesCarryTheSameRequestsAndReplies)
{
    connectInAscii();

    const std::size_t mark = traceLines().size();
    modbusRequest.startRegister = 0x000A;
    modbusRead();
    EXPECT_EQ(modbusRequest.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);
    // A busy machine may hand an answer on later or sooner than the device's pace shows: the read's
    // last word is then waited out, or the answer doubted and the request asked again. Each frame
    // is the same ASCII text either way, and the read ends with its answer.
    Lines read = timeless(traceSince(mark));
    if (!read.empty() && read.back() == quietWaitLine)
        read.pop_back();
    ASSERT_GE(read.size(), 3u) << ::testing::PrintToString(read);
    EXPECT_EQ(read.front(), "Запрос 1: :0103000A0001F1");
    EXPECT_EQ(Lines(read.end() - 2, read.end()), (Lines{"Ответ через # мс: :010302002AD0", "Проверка LRC OK"}));
    EXPECT_EQ(framesOtherThan(read, ":0103000A0001F1"), Lines{});

    modbusRequest.values[0] = 7;
    modbusWrite();
    EXPECT_EQ(modbusRequest.status, statusGood);
    EXPECT_EQ(device.holdingRegister(0x000A), 7);

    // A failed request never reports the previous one's outcome. Each fault is the register's own,
    // so that a request asked again on a busy machine meets it too.
    repeatCount = 1;
    waitTimer = 60;
    device.setFaultFor([](const Bytes& request) -> std::optional<Fault> {
        if (request.size() >= 4 && request[3] == 0x0B)
            return Fault::badCrc();
        if (request.size() >= 4 && request[3] == 0x0C)
            return Fault::noReply();
        return std::nullopt;
    });
    modbusRequest.startRegister = 0x000B;
    modbusRead();
    EXPECT_EQ(modbusRequest.status, statusChecksumError);
    EXPECT_EQ(traceLines()[traceLines().size() - 2], "Ошибка LRC");
    modbusRequest.startRegister = 0x000C;
    modbusRead();
    EXPECT_EQ(modbusRequest.status, statusTimeout);
}

TEST_F(AsciiRequestEngine, AnAnswerWhoseReadingWasStoppedAfterItsFirstByteIsWholeAndWhatFollowsItIsNotTaken)
{
    connectInAscii();
    waitTimer = 300;
    repeatCount = 2;
    device.setAnswerLatency(20);
    const std::string ownLine = ":010302002AD0\r\n";
    const std::size_t mark = traceLines().size();
    // An ASCII reply holds together across pauses up to the time-out.
    readStoppedInAnAnswer(device, Bytes(ownLine.begin(), ownLine.end()), 400'000);
    EXPECT_EQ(modbusRequest.status, statusGood) << ::testing::PrintToString(traceSince(mark));
    EXPECT_EQ(modbusRequest.values[0], 42) << ::testing::PrintToString(traceSince(mark));
}

// Gone before answering, or in the middle of the reply's line (its first bytes well on their way
// first): the wait for the first byte or for the line end stops there, long time-out or not.
// Noise, and then, after a pause an ASCII burst holds together, the device's answer: the answer is
// timed from when it came, not as though it had followed the noise back to back.
TEST_F(AsciiRequestEngine, AnAnswerAPauseAfterNoiseInOneBurstIsTimedFromWhenItCame)
{
    connectInAscii();
    waitTimer = 600;
    repeatCount = 1;
    Fault noiseThenAnswer = Fault::dribble(120, 4);
    noiseThenAnswer.garbageBefore = {'x', 'x', 'x', 'x'};
    device.queueFault(noiseThenAnswer);
    const std::size_t mark = traceLines().size();
    modbusRead();
    EXPECT_EQ(modbusRequest.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);
    const std::vector<std::string> lines = traceSince(mark);
    const auto answer = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Ответ через "); });
    ASSERT_NE(answer, lines.end()) << ::testing::PrintToString(lines);
    // Timed from the noise, it would show a few ms. The program times it from when it saw its frame
    // gone, which a busy machine may see some way into the pause.
    EXPECT_GE(std::stoi(answer->substr(std::string("Ответ через ").size())), 60) << *answer;
}

TEST_F(AsciiRequestEngine, ALostPortEndsTheRequestAtOnce)
{
    Fault midLine = Fault::vanish(6);
    midLine.chunkSize = 5;
    midLine.gapMs = 50;
    struct Case {
        const char* name;
        Fault fault;
        Lines replyLines;  // what the trace may show of the reply, "" for nothing
    };
    const Case cases[] = {
        {"before answering", Fault::vanish(0), {""}},
        // The sixth byte goes out just before the loss: a busy machine may read it as well.
        {"mid-line", midLine, {"Помехи на линии: :0103", "Помехи на линии: :01030"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.stop();
        ASSERT_TRUE(device.start());
        connectInAscii();
        unavailablePortTexts.clear();
        waitTimer = 3000;
        device.queueFault(c.fault);
        const std::size_t mark = traceLines().size();
        const std::int64_t start = sysclock::milliseconds();
        modbusRead();
        EXPECT_LT(sysclock::milliseconds() - start, waitTimer);  // no wait ran out
        EXPECT_EQ(modbusRequest.status, statusPortNotOpen);
        EXPECT_EQ(unavailablePortTexts, (Lines{"Текущий порт недоступен!"}));
        const Lines trace = timeless(traceSince(mark));
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace[0], "Запрос 1: :0103000A0001F1");
        const std::string replyLine = trace.size() > 1 ? trace[1] : "";
        EXPECT_NE(std::find(c.replyLines.begin(), c.replyLines.end(), replyLine), c.replyLines.end()) << replyLine;
        EXPECT_TRUE(requestLinesEndAtTheLoss(trace, 1)) << requestLineCount(trace);
    }
}

// Noise in ASCII comes in lines, and none holds this device's frame: each is passed over, and the
// reply behind them, where it is not lost with them, answers.
TEST_F(AsciiRequestEngine, AFloodOfGarbageFailsOnlyTheAttemptsItSpoils)
{
    connectInAscii();
    waitTimer = 100;
    Bytes noise(4000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    device.queueFault(Fault::garbageFirst(noise));
    modbusRead();
    EXPECT_EQ(modbusRequest.status, statusGood);
    EXPECT_EQ(modbusRequest.values[0], 42);

    device.clearRequests();
    device.queueFault(Fault::garbageFirst(noise), 3);
    const std::size_t mark = traceLines().size();
    modbusRead();
    // An answer that came through ends the request before its last attempt.
    const Lines trace = traceSince(mark);
    ASSERT_TRUE(device.waitForRequests(std::size_t(requestLineCount(trace)), 5000));
    expectSpoiltUnlessTheAnswerCameThrough(modbusRequest.status, trace, ":010302002AD0", "Проверка LRC OK");
    waitForTheLineToSettle();
    const std::size_t after = traceLines().size();
    modbusRead();
    EXPECT_EQ(modbusRequest.status, statusGood) << ::testing::PrintToString(traceSince(after));
    EXPECT_EQ(modbusRequest.values[0], 42);
}

// A late answer serves a further attempt of its own request, or the request itself after its last
// attempt, which asks the same; it never passes for a later request's reply, not even where the
// reply names no register (reads) or a write echo repeats a value, nor where the device leaves some
// requests unanswered. Every request the device answered gets its own answer, but for the one right
// after requests left unanswered. Judged by when the device really answered.
class LateDevice : public LinkDeviceTest, public ::testing::WithParamInterface<Lateness> {
protected:
    static constexpr std::uint16_t firstRegister = 0x0010;

    LateDevice() : LinkDeviceTest(GetParam().deviceOptions()) {}

    void SetUp() override
    {
        LinkDeviceTest::SetUp();
        openDevicePort(GetParam().framing.c_str());
        std::vector<std::uint16_t> registers;
        for (int r = 0; r < rows(); ++r) {
            registers.push_back(address(r));
            device.setHoldingRegister(address(r), readValue(r));
        }
        GetParam().applyTo(device, registers);
        modbusRequest.deviceAddress = 1;
        modbusRequest.registerTable = 4;
        modbusRequest.count = 1;
        device.clearRequests();
    }

    int rows() const { return GetParam().unanswered == Unanswered::none && GetParam().anomaly == Anomaly::none ? 3 : 7; }
    static std::uint16_t address(int r) { return static_cast<std::uint16_t>(firstRegister + r); }
    // Each register holds its own value and is written another, so a value tells whose it is.
    static std::uint16_t readValue(int r) { return static_cast<std::uint16_t>(0x0100 + r); }
    static std::uint16_t writtenValue(int r) { return static_cast<std::uint16_t>(0x0200 + r); }
    int rowOfValue(std::uint16_t value) const
    {
        for (int r = 0; r < rows(); ++r)
            if (value == readValue(r) || value == writtenValue(r))
                return r;
        return -1;
    }

    // Reads or writes row r's register as the program does, and what it showed.
    AskedRow ask(int r, bool write)
    {
        const std::size_t mark = traceLines().size();
        modbusRequest.startRegister = address(r);
        modbusRequest.values[0] = write ? writtenValue(r) : 0xBEEF;
        if (write)
            modbusWrite();
        else
            modbusRead();
        const Lines lines = traceSince(mark);
        AskedRow row{static_cast<std::size_t>(requestLineCount(lines)), modbusRequest.status == statusGood};
        if (row.good && write) {
            // Its own echo, of a write the device made: judged with the rest of the run, since a
            // device the machine kept waiting may not have made it yet.
            row.own = isOwnEcho(lastLineAfter(lines, "Ответ через "), lastLineAfter(lines, "Запрос ")) &&
                      device.holdingRegister(address(r)) == writtenValue(r);
        } else if (row.good) {
            row.own = rowOfValue(modbusRequest.values[0]) == r;
        }
        return row;
    }

    // The text after the last line of the trace that starts with `prefix`.
    static std::string lastLineAfter(const Lines& trace, const std::string& prefix)
    {
        for (auto line = trace.rbegin(); line != trace.rend(); ++line)
            if (line->rfind(prefix, 0) == 0)
                return line->substr(line->find(':', prefix.size()) + 2);
        return {};
    }

    // Reads, writes and reads every row again, busy for `between` after each request as the program
    // is between rows, and judges the run; where the machine kept the device waiting so long that
    // too few rows can be judged, runs it again, three times at most.
    void expectEveryRequestGetsItsOwnAnswer(std::chrono::milliseconds between)
    {
        const std::size_t mark = traceLines().size();
        std::vector<AskedRow> asked;
        std::vector<std::size_t> rowMarks;
        for (int pass = 0; pass < 3; ++pass) {
            // The same value to each register would tell one echo from another by the register only.
            for (bool write : {false, true, false})
                for (int r = 0; r < rows(); ++r) {
                    rowMarks.push_back(traceLines().size());
                    asked.push_back(ask(r, write));
                    std::this_thread::sleep_for(between);
                }
            std::size_t frames = 0;
            for (const AskedRow& row : asked)
                frames += row.frames;
            ASSERT_TRUE(device.waitForRequests(frames, 30000));
            if (enoughRowsJudged(rowsToBeAnswered(GetParam(), asked, requestLineTimes(traceLines(), traceTimes, mark),
                                                  device.answerTimesByRequest())))
                break;
        }
        rowMarks.push_back(traceLines().size());
        std::string shown = "trace:";
        for (const std::string& line : traceSince(mark))
            shown += "\n  " + line;
        const std::vector<bool> mustAnswer = expectRowsPaired(
            GetParam(), asked, requestLineTimes(traceLines(), traceTimes, mark), device.answerTimesByRequest(), shown);

        // An answer is timed from the frame it answers by count, which the device took at least its
        // lowest latency to answer, less what a busy machine may take to note a frame sent. A count
        // gone wrong towards a later frame shows a time shorter by a whole time-out.
        const int lowest = GetParam().latencyMs - GetParam().swingMs - GetParam().waitTimerMs * 3 / 4;
        const std::string replyPrefix = "Ответ через ";
        for (std::size_t r = 0; r < asked.size() && r < mustAnswer.size(); ++r)
            for (std::size_t i = rowMarks[r]; mustAnswer[r] && i < rowMarks[r + 1]; ++i) {
                const std::string& line = traceLines()[i];
                if (line.rfind(replyPrefix, 0) == 0) {
                    EXPECT_GE(std::stoi(line.substr(replyPrefix.size())), lowest) << line;
                }
            }
    }
};

TEST_P(LateDevice, EveryRequestGetsItsOwnAnswer) { expectEveryRequestGetsItsOwnAnswer(std::chrono::milliseconds(0)); }

// Answers owed to a request whose wait was skipped may come after it ended, while the program is
// busy before the next: they count and show as the replies they are, never dropped unseen.
class LateDeviceWithWorkBetween : public LateDevice {};

TEST_P(LateDeviceWithWorkBetween, EveryRequestGetsItsOwnAnswer)
{
    expectEveryRequestGetsItsOwnAnswer(std::chrono::milliseconds(GetParam().waitTimerMs / 2));
}

INSTANTIATE_TEST_SUITE_P(Latencies, LateDevice, ::testing::ValuesIn(latenesses()), latenessName);
INSTANTIATE_TEST_SUITE_P(Unanswered, LateDevice, ::testing::ValuesIn(unansweredLatenesses()), latenessName);
INSTANTIATE_TEST_SUITE_P(Anomalies, LateDevice, ::testing::ValuesIn(anomalousLatenesses()), latenessName);
INSTANTIATE_TEST_SUITE_P(Unanswered, LateDeviceWithWorkBetween, ::testing::ValuesIn(unansweredLatenesses()), latenessName);

// The judge of those runs excuses a row's wrong value only where an earlier row's answer, held by
// the machine past what the case means, came while that row was asked: a device 350 ms late, one
// request at a time, row 0's first answer held until just after row 1's frame (as a busy machine
// did in a run of the suite). Not the row after it, and not without that answer.
TEST(LateDeviceJudge, ExcusesOnlyTheRowAnAnswerHeldByTheMachineCameIn)
{
    using namespace std::chrono_literals;
    const Lateness queued{"ASCII", false, 2, 100, 350};
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    // Row 0 two frames, rows 1 and 2 one each; row 0's first answer 521 ms after it.
    const std::vector<std::chrono::steady_clock::time_point> sent{t0, t0 + 101ms, t0 + 520ms, t0 + 900ms};
    struct Case {
        const char* name;
        std::vector<std::optional<std::chrono::steady_clock::time_point>> answered;
        std::size_t wrongRow;
        bool excused;
    };
    const Case cases[] = {
        {"held answer, in the row it came in", {t0 + 521ms, t0 + 871ms, t0 + 1221ms, t0 + 1571ms}, 1, true},
        {"held answer, the row after", {t0 + 521ms, t0 + 871ms, t0 + 1221ms, t0 + 1571ms}, 2, false},
        {"answers in time", {t0 + 350ms, t0 + 700ms, t0 + 1050ms, t0 + 1400ms}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AskedRow> rows{{2, false, false}, {1, true, true}, {1, true, true}};
        rows[c.wrongRow].own = false;
        {
            ::testing::TestPartResultArray failures;
            ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            expectRowsPaired(queued, rows, sent, c.answered, "");
            bool shownAnother = false;
            for (int i = 0; i < failures.size(); ++i)
                shownAnother = shownAnother || std::string(failures.GetTestPartResult(i).message()).find("shows another's answer") != std::string::npos;
            EXPECT_EQ(shownAnother, !c.excused);
        }
    }
}

// One attempt, answered just after its time-out: the answer is still the request's own, and none
// of the answers passes for the next request's. Nothing follows its check but, while the device's
// pace is new, the wait for the read's last word.
TEST_F(RequestEngine, AnAnswerJustAfterTheOnlyAttemptsTimeOutIsStillItsOwn)
{
    repeatCount = 1;
    waitTimer = 100;
    device.setAnswerDelay(waitTimer + 20);
    modbusRequest.deviceAddress = 1;
    modbusRequest.registerTable = 4;
    modbusRequest.count = 1;
    for (std::uint16_t r = 0; r < 3; ++r)
        device.setHoldingRegister(static_cast<std::uint16_t>(0x0010 + r), static_cast<std::uint16_t>(0x0100 + r));
    for (std::uint16_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const std::size_t mark = traceLines().size();
        modbusRequest.startRegister = static_cast<std::uint16_t>(0x0010 + r);
        modbusRead();
        EXPECT_EQ(modbusRequest.status, statusGood);
        EXPECT_EQ(modbusRequest.values[0], 0x0100 + r);
        Lines trace = timeless(traceSince(mark));
        if (!trace.empty() && trace.back() == quietWaitLine)
            trace.pop_back();
        ASSERT_GE(trace.size(), 3u);
        EXPECT_EQ(trace.back(), "Проверка CRC16 OK");
    }
}

}  // namespace
