/*
 * Plays a Modbus device on a pseudo-terminal, in RTU or ASCII framing, and spoils its answers on
 * demand. The worker thread in run() takes requests off the line, has libmodbus answer them from
 * its tables over a socket pair, and frames each answer anew with the chosen fault before send()
 * writes it. Answers go out at once, holding up the worker, or wait in a queue sorted by due time;
 * a second thread adds line noise. One mutex guards the tables, faults and records shared with the
 * test, another the writes to the line and its closing. The tables exist from start() to stop():
 * values set outside that time are dropped.
 */
#include "tests/support/simulated_device.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

// Deliberately self-contained: the checksums and the ASCII codec here are written apart from the
// program's own, so that a fault in those cannot hide itself by agreeing with the device.

namespace {

constexpr int requestGapMs = 20;        // silence that ends a request whose length is not known
// collectRequest() drops what arrives beyond this many bytes of one request.
constexpr std::size_t requestLimit = 1024;
// How long send() keeps trying to write one chunk while the far end reads nothing and the
// terminal's buffer stays full.
constexpr int lineWriteLimitMs = 2000;

modbus_t* modbusContext(void* context) { return static_cast<modbus_t*>(context); }
modbus_mapping_t* modbusMapping(void* mapping) { return static_cast<modbus_mapping_t*>(mapping); }

// Running this over a whole frame, its own CRC included, gives 0, which is how answerTo() checks a
// request.
std::uint16_t crc16(const Bytes& bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

void appendCrc(Bytes& bytes)
{
    // Modbus sends the CRC low byte first: 01 03 00 00 00 01 has the CRC 0x0A84 and goes out
    // followed by 84 0A.
    const std::uint16_t crc = crc16(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
}

std::uint8_t lrc(const Bytes& bytes)
{
    unsigned sum = 0;
    for (std::uint8_t byte : bytes)
        sum += byte;
    // The value that brings the sum of all bytes to 0 modulo 256: 01 03 00 00 00 01 adds up to 5,
    // so the LRC is 0xFB. The outer mask turns the 0x100 of a zero sum into 0.
    return static_cast<std::uint8_t>((0x100 - (sum & 0xFF)) & 0xFF);
}

void appendHex(Bytes& text, std::uint8_t byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    text.push_back(static_cast<std::uint8_t>(digits[byte >> 4]));
    text.push_back(static_cast<std::uint8_t>(digits[byte & 15]));
}

// The body 01 03 00 00 00 01 becomes ":010300000001FB" and CR LF. An lrcOffset of 1 makes that FC,
// a well-formed frame with a wrong checksum.
Bytes asciiFrame(const Bytes& body, bool withLrc, int lrcOffset)
{
    Bytes text{':'};
    for (std::uint8_t byte : body)
        appendHex(text, byte);
    if (withLrc)
        appendHex(text, static_cast<std::uint8_t>(lrc(body) + lrcOffset));
    text.push_back('\r');
    text.push_back('\n');
    return text;
}

// The binary body of an ASCII request (without its LRC), or nothing when it is not a good frame.
std::optional<Bytes> asciiBody(const Bytes& text)
{
    // Whatever stands before the colon is skipped, so noise ahead of a request does not spoil it.
    const auto colon = std::find(text.begin(), text.end(), ':');
    if (colon == text.end())
        return std::nullopt;
    Bytes bytes;
    auto at = colon + 1;
    // Gives -1 for a character that is no hex digit; small letters are taken as well as capitals.
    auto digit = [](std::uint8_t c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    while (at != text.end() && *at != '\r') {
        if (at + 1 == text.end() || digit(*at) < 0 || digit(*(at + 1)) < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(digit(*at) * 16 + digit(*(at + 1))));
        at += 2;
    }
    // The frame must end in CR LF and hold at least an address, a function code and the LRC.
    if (at == text.end() || at + 1 == text.end() || *(at + 1) != '\n' || bytes.size() < 3)
        return std::nullopt;
    // The LRC is still among the bytes here, so a good frame adds up to 0 modulo 256; it is taken
    // off only after the check.
    unsigned sum = 0;
    for (std::uint8_t byte : bytes)
        sum += byte;
    if ((sum & 0xFF) != 0)
        return std::nullopt;
    bytes.pop_back();
    return bytes;
}

// Length of an RTU request as its function code tells it; 0 while that is not yet known.
std::size_t expectedRtuLength(const Bytes& frame)
{
    if (frame.size() < 2)
        return 0;
    const std::uint8_t function = frame[1];
    // Address, function code, two 16-bit fields and the CRC: 1 + 1 + 4 + 2 bytes.
    if (function >= 1 && function <= 6)
        return 8;
    // These carry a byte count at index 6, and the other fields take 9 bytes: writing two
    // registers has a count of 4, so the request is 13 bytes long.
    if ((function == 15 || function == 16) && frame.size() >= 7)
        return 9 + std::size_t{frame[6]};
    return 0;
}

// The descriptor must be non-blocking, or the last read would wait for more instead of ending the
// loop.
void drain(int fd)
{
    std::array<std::uint8_t, 512> scratch;
    while (fd >= 0 && ::read(fd, scratch.data(), scratch.size()) > 0) {
    }
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Like the factories below, starts from a default Fault and sets only its own fields. answerTo()
// reads those that shape the bytes, send() those that shape their timing, and handle() and
// deliver() those that need the queue.
Fault Fault::noReply()
{
    Fault f;
    f.silent = true;
    return f;
}

Fault Fault::badCrc()
{
    Fault f;
    f.corruptChecksum = true;
    return f;
}

// The address is replaced before the checksum is worked out, so the frame is valid in all but its
// sender.
Fault Fault::otherAddress(int address)
{
    Fault f;
    f.replyAddress = address;
    return f;
}

Fault Fault::exception(int code)
{
    Fault f;
    f.exceptionCode = code;
    return f;
}

// A negative function stands for the request's own function code with its top bit set.
Fault Fault::deviceError(std::uint16_t code, std::uint16_t registerNumber, int function)
{
    Fault f;
    f.errorReply = true;
    f.errorCode = code;
    f.errorRegister = registerNumber;
    f.errorFunction = function;
    return f;
}

// The replacement is sent whatever the request was, even a malformed one or one for another
// address. Without appendChecksum the bytes go out with no checksum added.
Fault Fault::replaceWith(Bytes bytes, bool appendChecksum)
{
    Fault f;
    f.replacement = std::move(bytes);
    f.replacementChecksum = appendChecksum;
    return f;
}

Fault Fault::garbageFirst(Bytes bytes)
{
    Fault f;
    f.garbageBefore = std::move(bytes);
    return f;
}

Fault Fault::overLong(int lineBytes)
{
    Fault f;
    f.totalLength = lineBytes;
    return f;
}

Fault Fault::delayed(int ms)
{
    Fault f;
    f.delayMs = ms;
    return f;
}

Fault Fault::dribble(int gapMs, int chunkSize)
{
    Fault f;
    f.gapMs = gapMs;
    f.chunkSize = chunkSize;
    return f;
}

// The line closes once this many bytes have gone; 0 closes it without sending any.
Fault Fault::vanish(int afterBytes)
{
    Fault f;
    f.vanishAfter = afterBytes;
    return f;
}

// With a gap of 0 both copies go out as one run of bytes, joined in answerTo(); with a longer one
// deliver() arranges the second copy.
Fault Fault::doubled(int gapMs)
{
    Fault f;
    f.doubledGapMs = gapMs;
    return f;
}

SimulatedDevice::SimulatedDevice(DeviceOptions options) : settings(options) {}

SimulatedDevice::~SimulatedDevice()
{
    stop();
    releaseTerminalNumber();
}

// Refuses while a worker is unjoined or a line is open, so a device that vanished needs stop()
// before it can start again. A failure after the terminal was opened goes through stop(), which
// copes with a half-built device.
bool SimulatedDevice::start()
{
    if (worker.joinable() || lineFd >= 0)
        return false;
    {
        std::lock_guard guard(lock);
        gone = false;
        faults.clear();
        answerDelayMs = 0;
        answerLatencyMs = 0;
        answerSwingMs = 0;
        paceChange.reset();
        swingDraws.reset();
        unanswered = nullptr;
        lineNoise.reset();
        noiseDue.clear();
        requestsTaken = 0;
        requestsBeforeClear = 0;
        requestAnswered.clear();
        sentCopies.clear();
    }
    // These two belong to the worker and have no lock; they can be cleared here because it is not
    // running yet.
    pending.clear();
    nextRequestStart.clear();
    releaseTerminalNumber();
    termios raw{};
    cfmakeraw(&raw);
    std::array<char, 128> name{};
    if (openpty(&lineFd, &terminalFd, name.data(), &raw, nullptr) != 0)
        return false;
    terminalPath = name.data();
    // A child process that inherited the master would keep the terminal alive after closeLine(),
    // and the far end would see no hang-up.
    fcntl(lineFd, F_SETFD, FD_CLOEXEC);
    fcntl(terminalFd, F_SETFD, FD_CLOEXEC);
    // collectRequest() reads until nothing is left, and send() gives up at a deadline; both need a
    // line that never blocks.
    setNonBlocking(lineFd);

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        stop();
        return false;
    }
    libmodbusFd = pair[0];
    relayFd = pair[1];
    setNonBlocking(relayFd);

    // libmodbus never opens the terminal itself: it talks through the socket, and this class
    // carries requests and answers between the socket and the line, spoiling them on demand.
    modbus_t* modbus = modbus_new_rtu(terminalPath.c_str(), static_cast<int>(settings.baud), settings.parity,
                                      settings.dataBits, settings.stopBits);
    // One entry for every 16-bit address, so the setters and getters can index the tables without
    // a range check.
    modbus_mapping_t* tables = modbus_mapping_new(65536, 65536, 65536, 65536);
    context = modbus;
    mapping = tables;
    if (!modbus || !tables) {
        stop();
        return false;
    }
    modbus_set_slave(modbus, settings.address);
    modbus_set_socket(modbus, libmodbusFd);
    modbus_set_byte_timeout(modbus, 0, 100000);
    // Bounds modbus_receive() to half a second of waiting, so a request libmodbus never sees as
    // begun cannot hold the worker for good.
    modbus_set_indication_timeout(modbus, 0, 500000);
    // Started last, since run() uses the descriptors, the context and the tables at once.
    worker = std::thread(&SimulatedDevice::run, this);
    workerClockValid = pthread_getcpuclockid(worker.native_handle(), &workerClock) == 0;
    return true;
}

void SimulatedDevice::stop()
{
    // The threads end before anything they use goes: first noise, then the worker, and only then
    // the descriptors, the context and the tables. The terminal's slave end stays open, so its
    // path is not given to a new terminal yet.
    stopNoise();
    if (worker.joinable()) {
        // Any byte but 'v' makes run() return. It also cuts short a pause in send(), so the join
        // does not wait out a long delay.
        const char quit = 'q';
        [[maybe_unused]] ssize_t ignored = ::write(wakeFds[1], &quit, 1);
        worker.join();
    }
    closeLine();
    for (int* fd : {&libmodbusFd, &relayFd, &wakeFds[0], &wakeFds[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (context) {
        // Its socket was closed just above; the context must not keep a number that may soon name
        // another file.
        modbus_set_socket(modbusContext(context), -1);
        modbus_free(modbusContext(context));
    }
    if (mapping)
        modbus_mapping_free(modbusMapping(mapping));
    context = nullptr;
    mapping = nullptr;
}

void SimulatedDevice::setCoil(std::uint16_t address, bool on)
{
    std::lock_guard guard(lock);
    if (mapping)
        modbusMapping(mapping)->tab_bits[address] = on ? 1 : 0;
}

void SimulatedDevice::setDiscreteInput(std::uint16_t address, bool on)
{
    std::lock_guard guard(lock);
    if (mapping)
        modbusMapping(mapping)->tab_input_bits[address] = on ? 1 : 0;
}

void SimulatedDevice::setHoldingRegister(std::uint16_t address, std::uint16_t value)
{
    std::lock_guard guard(lock);
    if (mapping)
        modbusMapping(mapping)->tab_registers[address] = value;
}

void SimulatedDevice::setInputRegister(std::uint16_t address, std::uint16_t value)
{
    std::lock_guard guard(lock);
    if (mapping)
        modbusMapping(mapping)->tab_input_registers[address] = value;
}

bool SimulatedDevice::coil(std::uint16_t address) const
{
    std::lock_guard guard(lock);
    return mapping && modbusMapping(mapping)->tab_bits[address] != 0;
}

std::uint16_t SimulatedDevice::holdingRegister(std::uint16_t address) const
{
    std::lock_guard guard(lock);
    return mapping ? modbusMapping(mapping)->tab_registers[address] : 0;
}

void SimulatedDevice::queueFault(const Fault& fault, int requests)
{
    std::lock_guard guard(lock);
    // A count of 0 or less is ignored: handle() removes an entry when its count reaches exactly 0,
    // which such an entry would never do.
    if (requests > 0)
        faults.push_back({fault, requests});
}

void SimulatedDevice::clearFaults()
{
    std::lock_guard guard(lock);
    faults.clear();
}

// The worker itself waits out this delay, so requests arriving meanwhile queue up behind it. With
// setAnswerLatency() each answer is due at its own time after its request arrived, and several can
// be under way at once. Both share one swing.
void SimulatedDevice::setAnswerDelay(int ms, int swingMs)
{
    std::lock_guard guard(lock);
    answerDelayMs = ms;
    answerSwingMs = swingMs;
    swungAnswers = 0;
}

void SimulatedDevice::setAnswerLatency(int ms, int swingMs)
{
    std::lock_guard guard(lock);
    answerLatencyMs = ms;
    answerSwingMs = swingMs;
    swungAnswers = 0;
}

// The count runs over requests taken from now on: with 2, the next two keep the old pace and the
// third is the first at the new one.
void SimulatedDevice::changePaceAfter(int requests, int ms, int swingMs)
{
    std::lock_guard guard(lock);
    paceChange = PaceChange{std::max(requests, 0), ms, swingMs};
}

// With the lock held.
void SimulatedDevice::applyPaceChange()
{
    // The change keeps the mode in use: a latency stays a latency, anything else becomes a delay.
    if (answerLatencyMs > 0)
        answerLatencyMs = paceChange->ms;
    else
        answerDelayMs = paceChange->ms;
    answerSwingMs = paceChange->swingMs;
    swungAnswers = 0;
    paceChange.reset();
}

void SimulatedDevice::drawSwingAtRandom(unsigned seed)
{
    std::lock_guard guard(lock);
    // The draws depend on the seed alone, so a run can be repeated.
    swingDraws.emplace(seed);
}

void SimulatedDevice::leaveUnanswered(std::function<bool(const Bytes& rtuRequest)> which)
{
    // handle() calls this, and the function given to setFaultFor(), with the lock held, so neither
    // should take long.
    std::lock_guard guard(lock);
    unanswered = std::move(which);
}

void SimulatedDevice::setFaultFor(std::function<std::optional<Fault>(const Bytes& rtuRequest)> which)
{
    std::lock_guard guard(lock);
    faultFor = std::move(which);
}

void SimulatedDevice::addLineNoise(int everyNth, int delayMs, Bytes noise)
{
    std::lock_guard guard(lock);
    // handle() divides by everyNth, so it is kept at 1 or more.
    lineNoise = LineNoise{std::max(everyNth, 1), delayMs, std::move(noise)};
    noiseStopping = false;
    if (!noiseWorker.joinable())
        noiseWorker = std::thread(&SimulatedDevice::runNoise, this);
}

void SimulatedDevice::runNoise()
{
    // The lock is given up only while waiting and while writing. After each wait the queue is
    // looked at afresh, because handle() may have put an earlier entry in front.
    std::unique_lock guard(lock);
    while (!noiseStopping) {
        if (noiseDue.empty()) {
            noiseProgress.wait(guard);
            continue;
        }
        const auto due = noiseDue.front().first;
        if (std::chrono::steady_clock::now() < due) {
            noiseProgress.wait_until(guard, due);
            continue;
        }
        const Bytes noise = std::move(noiseDue.front().second);
        noiseDue.pop_front();
        // Writing can wait for a chunk that send() has under way; with the lock still held, the
        // worker and the test would wait too.
        guard.unlock();
        {
            std::lock_guard line(lineWrite);
            if (lineFd >= 0) {
                // One attempt only: what a full terminal does not take is lost.
                [[maybe_unused]] ssize_t ignored = ::write(lineFd, noise.data(), noise.size());
            }
        }
        guard.lock();
    }
}

void SimulatedDevice::stopNoise()
{
    {
        std::lock_guard guard(lock);
        noiseStopping = true;
    }
    noiseProgress.notify_all();
    if (noiseWorker.joinable())
        noiseWorker.join();
}

std::vector<Bytes> SimulatedDevice::requests() const
{
    std::lock_guard guard(lock);
    return receivedRequests;
}

std::vector<Bytes> SimulatedDevice::answers() const
{
    std::lock_guard guard(lock);
    return sentAnswers;
}

std::vector<std::chrono::steady_clock::time_point> SimulatedDevice::requestTimes() const
{
    std::lock_guard guard(lock);
    return receivedTimes;
}

std::vector<std::chrono::steady_clock::time_point> SimulatedDevice::answerTimes() const
{
    std::lock_guard guard(lock);
    return sentTimes;
}

std::vector<std::optional<std::chrono::steady_clock::time_point>> SimulatedDevice::answerTimesByRequest() const
{
    std::lock_guard guard(lock);
    return requestAnswered;
}

std::vector<SimulatedDevice::SentCopy> SimulatedDevice::copiesSent() const
{
    std::lock_guard guard(lock);
    return sentCopies;
}

void SimulatedDevice::clearRequests()
{
    std::lock_guard guard(lock);
    receivedRequests.clear();
    receivedTimes.clear();
    sentTimes.clear();
    sentAnswers.clear();
    requestAnswered.clear();
    sentCopies.clear();
    // Requests keep their running numbers across a clear, and this marks where the records now
    // begin, so an answer still on its way is not put down to a newer request.
    requestsBeforeClear = requestsTaken;
    handledRequests = 0;
}

bool SimulatedDevice::waitForRequests(std::size_t count, int timeoutMs) const
{
    std::unique_lock guard(lock);
    // Counts requests since the last clearRequests() that are dealt with: the answer has been
    // sent, or it is settled that none will be.
    return progress.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return handledRequests >= count; });
}

// Runs on the caller's thread; the line's own lock keeps these bytes from falling inside a chunk
// the worker is writing.
void SimulatedDevice::sendUnasked(const Bytes& bytes) { send(bytes, Fault{}); }

void SimulatedDevice::vanish()
{
    // With no worker to ask, the line is closed here. Otherwise the worker closes it, so that it
    // never polls a descriptor closed beneath it, and this waits up to five seconds; vanished()
    // tells whether it happened.
    if (!worker.joinable()) {
        closeLine();
        return;
    }
    const char leave = 'v';
    [[maybe_unused]] ssize_t ignored = ::write(wakeFds[1], &leave, 1);
    std::unique_lock guard(lock);
    progress.wait_for(guard, std::chrono::seconds(5), [&] { return gone; });
}

bool SimulatedDevice::vanished() const
{
    std::lock_guard guard(lock);
    return gone;
}

termios SimulatedDevice::lineSettings() const
{
    termios settingsNow{};
    // Both ends share one terminal, so the slave kept open here shows the speed and modes the
    // program under test has set.
    if (terminalFd >= 0)
        tcgetattr(terminalFd, &settingsNow);
    return settingsNow;
}

double SimulatedDevice::answeringCpuMs() const
{
    timespec used{};
    if (!worker.joinable() || !workerClockValid || clock_gettime(workerClock, &used) != 0)
        return 0;
    return static_cast<double>(used.tv_sec) * 1000.0 + static_cast<double>(used.tv_nsec) / 1e6;
}

void SimulatedDevice::run()
{
    while (lineFd >= 0) {
        deliverDueAnswers();
        // Bytes already read do not make poll() report the line again, so a request left over from
        // the last read is taken without waiting.
        if (!nextRequestStart.empty()) {
            handle(collectRequest());
            continue;
        }
        pollfd watch[2] = {{lineFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        const int ready = poll(watch, 2, msUntilNextDue());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready == 0)
            continue;
        // Commands come before requests, so a busy line cannot put off stopping.
        if (watch[1].revents & POLLIN) {
            char command = 0;
            if (::read(wakeFds[0], &command, 1) == 1 && command == 'v') {
                // Sets lineFd to -1, which ends the loop; answers still pending are never sent.
                closeLine();
                continue;
            }
            return;
        }
        if (watch[0].revents & POLLIN) {
            const Bytes request = collectRequest();
            if (!request.empty())
                handle(request);
        } else if (watch[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the far end for a moment; do not spin on it.
            poll(watch + 1, 1, 1);
        }
    }
}

int SimulatedDevice::msUntilNextDue() const
{
    if (pending.empty())
        return -1;
    using namespace std::chrono;
    const auto left = duration_cast<microseconds>(pending.front().due - steady_clock::now()).count();
    // Rounded up: 300 µs left gives 1 ms. Rounding down would give 0, and run() would spin until
    // the answer fell due.
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

void SimulatedDevice::deliverDueAnswers()
{
    while (!pending.empty() && pending.front().due <= std::chrono::steady_clock::now()) {
        // Moved out before it is sent, because deliver() may insert a copy into the same queue,
        // which would invalidate a reference into it.
        const PendingAnswer answer = std::move(pending.front());
        pending.pop_front();
        // A copy is noted with its request but not counted as handled, since its first answer was.
        if (answer.copy) {
            noteCopy(answer.request, send(answer.line, Fault{}));
            continue;
        }
        deliver(answer.line, answer.fault, answer.request);
        countHandled();
    }
}

// Returns one request: as soon as its length is known and reached, or after 20 ms of silence. In
// the second case it may be incomplete or even empty, and the callers and answerTo() have to cope
// with that.
Bytes SimulatedDevice::collectRequest()
{
    Bytes frame = std::move(nextRequestStart);
    nextRequestStart.clear();
    for (;;) {
        std::array<std::uint8_t, 512> chunk;
        const ssize_t got = ::read(lineFd, chunk.data(), chunk.size());
        if (got > 0) {
            const std::size_t room = requestLimit - frame.size();
            const auto taken = static_cast<long>(std::min(std::size_t(got), room));
            frame.insert(frame.end(), chunk.begin(), chunk.begin() + taken);
        }
        const auto lineEnd = std::find(frame.begin(), frame.end(), '\n');
        const std::size_t length = settings.ascii ? (lineEnd == frame.end() ? 0 : std::size_t(lineEnd - frame.begin()) + 1)
                                                  : expectedRtuLength(frame);
        // Two 8-byte requests read as 16 bytes give the first now and leave the second in
        // nextRequestStart for the next call.
        if (length != 0 && frame.size() >= length) {
            // Requests sent while the device was busy arrive back to back: each is one request.
            nextRequestStart.assign(frame.begin() + static_cast<long>(length), frame.end());
            frame.resize(length);
            return frame;
        }
        pollfd more{lineFd, POLLIN, 0};
        if (poll(&more, 1, requestGapMs) <= 0 || !(more.revents & POLLIN))
            return frame;
    }
}

void SimulatedDevice::handle(const Bytes& lineRequest)
{
    Fault fault;
    int latencyMs = 0;
    const auto arrived = std::chrono::steady_clock::now();
    // The request's running number, read without the lock because, once started, only this thread
    // changes it.
    const std::size_t request = requestsTaken;
    {
        std::lock_guard guard(lock);
        receivedRequests.push_back(lineRequest);
        receivedTimes.push_back(arrived);
        requestAnswered.emplace_back();
        ++requestsTaken;
        // A queued fault is used up even when faultFor then replaces it whole; an unanswered
        // request is silent whatever either of them chose.
        if (!faults.empty()) {
            fault = faults.front().fault;
            if (--faults.front().remaining == 0)
                faults.pop_front();
        }
        if (faultFor)
            if (const std::optional<Fault> chosen = faultFor(rtuFormOf(lineRequest)))
                fault = *chosen;
        if (unanswered && unanswered(rtuFormOf(lineRequest)))
            fault.silent = true;
        if (lineNoise && ++lineNoise->requestsSeen % static_cast<std::size_t>(lineNoise->everyNth) == 0) {
            const auto due = arrived + std::chrono::milliseconds(lineNoise->delayMs);
            // upper_bound keeps the queue sorted by time and puts equal times in order of arrival.
            const auto at = std::upper_bound(noiseDue.begin(), noiseDue.end(), due,
                                             [](auto time, const auto& other) { return time < other.first; });
            noiseDue.insert(at, {due, lineNoise->bytes});
            noiseProgress.notify_all();
        }
        // Comes before the swing is worked out, so the request that uses up the count already has
        // the new pace.
        if (paceChange && paceChange->requestsLeft-- == 0)
            applyPaceChange();
        // A delay of 50 with a swing of 10 gives 50, 60, 40 and 50 again. The step advances with
        // each request, answered or not.
        int swing = std::array{0, answerSwingMs, -answerSwingMs}[swungAnswers++ % 3];
        // With a swing of 10 the remainder is 0 to 20, hence -10 to 10; a swing of 0 leaves only
        // 0.
        if (swingDraws)
            swing = static_cast<int>((*swingDraws)() % unsigned(2 * answerSwingMs + 1)) - answerSwingMs;
        if (answerDelayMs > 0)
            fault.delayMs += answerDelayMs + swing;
        if (answerLatencyMs > 0)
            latencyMs = answerLatencyMs + swing;
    }
    // Worked out on arrival even when it is sent later: a write takes effect now, and a read shows
    // the tables as they are now.
    const std::optional<Bytes> line = answerTo(lineRequest, fault);
    if (line && latencyMs > 0) {
        PendingAnswer answer{arrived + std::chrono::milliseconds(latencyMs + fault.delayMs), *line, fault, request};
        // The fault's own delay is already part of the due time; send() would otherwise wait for
        // it a second time.
        answer.fault.delayMs = 0;
        const auto at = std::upper_bound(pending.begin(), pending.end(), answer.due,
                                         [](auto due, const PendingAnswer& other) { return due < other.due; });
        pending.insert(at, std::move(answer));
        return;
    }
    if (line)
        deliver(*line, fault, request);
    countHandled();
}

// The request as an RTU frame with its CRC (an ASCII request decoded), or nothing when it is not
// a good ASCII frame.
Bytes SimulatedDevice::rtuFormOf(const Bytes& lineRequest) const
{
    if (!settings.ascii)
        return lineRequest;
    std::optional<Bytes> body = asciiBody(lineRequest);
    if (!body)
        return {};
    // With a CRC in place of its LRC, an ASCII request passes through the same checks and the same
    // RTU context as any other.
    appendCrc(*body);
    return *body;
}

// The answer as it goes on the line, or nothing for a request left unanswered.
std::optional<Bytes> SimulatedDevice::answerTo(const Bytes& lineRequest, const Fault& fault)
{
    const Bytes rtuRequest = rtuFormOf(lineRequest);
    const bool wellFormed = rtuRequest.size() >= 4 && crc16(rtuRequest) == 0;
    const bool forUs = wellFormed && rtuRequest[0] == settings.address;

    std::optional<Bytes> body;  // the answer without its checksum
    // The first that applies decides: silence, replacement, exception, error reply, then
    // libmodbus.
    if (fault.silent) {
    } else if (fault.replacement) {
        body = *fault.replacement;
    } else if (fault.exceptionCode >= 0) {
        // Modbus marks an exception with the function code's top bit: function 3 is answered with
        // 0x83.
        if (forUs)
            body = Bytes{rtuRequest[0], static_cast<std::uint8_t>(rtuRequest[1] | 0x80),
                         static_cast<std::uint8_t>(fault.exceptionCode)};
    } else if (fault.errorReply) {
        if (forUs) {
            const int function = fault.errorFunction >= 0 ? fault.errorFunction : rtuRequest[1] | 0x80;
            body = Bytes{rtuRequest[0],
                         static_cast<std::uint8_t>(function),
                         static_cast<std::uint8_t>(fault.errorRegister >> 8),
                         static_cast<std::uint8_t>(fault.errorRegister & 0xFF),
                         static_cast<std::uint8_t>(fault.errorCode >> 8),
                         static_cast<std::uint8_t>(fault.errorCode & 0xFF)};
        }
    } else if (forUs || (wellFormed && rtuRequest[0] == 0)) {
        // Address 0 is a broadcast: libmodbus carries it out without replying, so the answer comes
        // back empty and nothing is sent.
        Bytes answer = answerFromLibmodbus(rtuRequest);
        if (answer.size() >= 4) {
            // libmodbus's CRC comes off here; a new checksum is added below, after the faults have
            // changed the body.
            answer.resize(answer.size() - 2);
            body = answer;
        }
    }

    if (body) {
        if (fault.replyAddress >= 0 && !body->empty())
            (*body)[0] = static_cast<std::uint8_t>(fault.replyAddress);
        const bool checksum = !fault.replacement || fault.replacementChecksum;
        if (fault.totalLength > 0) {
            // Pad the body so that the whole frame on the line reaches totalLength bytes.
            const auto total = std::size_t(std::max(fault.totalLength, 5));
            // An ASCII frame of n body bytes is 2n + 5 characters, always odd, so an even total is
            // rounded up: 20 gives 8 bytes and 21 characters. In RTU a total of 300 gives 298
            // bytes and the CRC. A body already long enough is not cut.
            const std::size_t target = settings.ascii ? (total - 5 + 1) / 2 : total - (checksum ? 2 : 0);
            if (body->size() < target)
                body->resize(target, 0x55);
        }
        Bytes line = fault.garbageBefore;
        Bytes frame;
        if (settings.ascii) {
            frame = asciiFrame(*body, checksum, fault.corruptChecksum ? 1 : 0);
        } else {
            frame = *body;
            if (checksum)
                appendCrc(frame);
            if (fault.corruptChecksum && !frame.empty())
                frame.back() ^= 0xFF;
        }
        line.insert(line.end(), frame.begin(), frame.end());
        if (fault.doubledGapMs == 0)
            line.insert(line.end(), frame.begin(), frame.end());
        return line;
    }
    return std::nullopt;
}

void SimulatedDevice::deliver(const Bytes& line, const Fault& fault, std::optional<std::size_t> request)
{
    {
        std::lock_guard guard(lock);
        // Recorded before sending, so a test that has read the answer off the line finds it in
        // answers().
        sentAnswers.push_back(line);
    }
    const auto firstByte = send(line, fault);
    if (fault.doubledGapMs > 0 && request)
        sendCopy(line, *request, fault.doubledGapMs);
    std::lock_guard guard(lock);
    sentTimes.push_back(std::chrono::steady_clock::now());
    // With five requests taken before the clear, number 4 is dropped and number 6 goes into slot
    // 1. The first comparison must come before the subtraction, which is unsigned and would wrap.
    if (request && *request >= requestsBeforeClear && *request - requestsBeforeClear < requestAnswered.size())
        requestAnswered[*request - requestsBeforeClear] = firstByte;
}

void SimulatedDevice::sendCopy(const Bytes& line, std::size_t request, int gapMs)
{
    bool eachItsOwnLatency = false;
    {
        std::lock_guard guard(lock);
        eachItsOwnLatency = answerLatencyMs > 0;
    }
    // With a plain delay the worker waits out the gap and nothing else is sent meanwhile. With a
    // latency the copy joins the queue, so answers to other requests can go between the two.
    if (!eachItsOwnLatency) {
        Fault again;
        again.delayMs = gapMs;
        noteCopy(request, send(line, again));
        return;
    }
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(gapMs);
    PendingAnswer copy{due, line, Fault{}, request, true};
    const auto at = std::upper_bound(pending.begin(), pending.end(), copy.due,
                                     [](auto due, const PendingAnswer& other) { return due < other.due; });
    pending.insert(at, std::move(copy));
}

void SimulatedDevice::noteCopy(std::size_t request, std::optional<std::chrono::steady_clock::time_point> at)
{
    std::lock_guard guard(lock);
    if (at && request >= requestsBeforeClear)
        sentCopies.push_back({request - requestsBeforeClear, *at});
}

void SimulatedDevice::countHandled()
{
    {
        std::lock_guard guard(lock);
        ++handledRequests;
    }
    progress.notify_all();
}

Bytes SimulatedDevice::answerFromLibmodbus(const Bytes& rtuRequest)
{
    // Leftovers of an earlier reply would otherwise be read as part of this one.
    drain(relayFd);
    if (::write(relayFd, rtuRequest.data(), rtuRequest.size()) != ssize_t(rtuRequest.size()))
        return {};
    std::array<std::uint8_t, MODBUS_RTU_MAX_ADU_LENGTH> query{};
    const int received = modbus_receive(modbusContext(context), query.data());
    if (received > 0) {
        // modbus_reply() reads and writes the tables that the test's setters and getters use.
        std::lock_guard guard(lock);
        modbus_reply(modbusContext(context), query.data(), received, modbusMapping(mapping));
    }
    // Whatever libmodbus did not take belongs to no request.
    fcntl(libmodbusFd, F_SETFL, fcntl(libmodbusFd, F_GETFL) | O_NONBLOCK);
    drain(libmodbusFd);
    fcntl(libmodbusFd, F_SETFL, fcntl(libmodbusFd, F_GETFL) & ~O_NONBLOCK);

    Bytes answer;
    std::array<std::uint8_t, 512> chunk;
    // The reply was written to the socket before modbus_reply() returned, so reading until nothing
    // is left gets all of it.
    for (ssize_t got; (got = ::read(relayFd, chunk.data(), chunk.size())) > 0;)
        answer.insert(answer.end(), chunk.begin(), chunk.begin() + got);
    return answer;
}

// Returns when the first byte went on the line, if one did.
std::optional<std::chrono::steady_clock::time_point> SimulatedDevice::send(const Bytes& lineBytes, const Fault& fault)
{
    // Pauses end early when the test stops the device.
    auto pause = [&](int ms) {
        pollfd wake{wakeFds[0], POLLIN, 0};
        // Only looks at the wake pipe and leaves the command in it, so run() still finds and obeys
        // it.
        return wakeFds[0] < 0 || poll(&wake, 1, ms) == 0;
    };
    std::optional<std::chrono::steady_clock::time_point> firstByte;
    if (fault.delayMs > 0 && !pause(fault.delayMs))
        return firstByte;
    const std::size_t limit =
        fault.vanishAfter >= 0 ? std::min(lineBytes.size(), std::size_t(fault.vanishAfter)) : lineBytes.size();
    // Eight bytes in chunks of 3 go as 3, 3 and 2 with two gaps; without a gap everything is one
    // chunk.
    const std::size_t chunk =
        fault.gapMs > 0 ? std::size_t(std::max(fault.chunkSize, 1)) : std::max<std::size_t>(limit, 1);
    for (std::size_t at = 0; at < limit; at += chunk) {
        if (at > 0 && fault.gapMs > 0 && !pause(fault.gapMs))
            return firstByte;
        // Held for one chunk and not through the pauses: noise can fall between chunks but not
        // inside one, and closeLine() cannot close the descriptor during a write.
        std::lock_guard guard(lineWrite);
        const std::size_t end = std::min(limit, at + chunk);
        const std::int64_t deadline = nowMs() + lineWriteLimitMs;
        for (std::size_t put = at; put < end && lineFd >= 0 && nowMs() < deadline;) {
            const ssize_t wrote = ::write(lineFd, lineBytes.data() + put, end - put);
            if (wrote > 0) {
                // Taken once the byte is on the line: a thread the machine stops between taking
                // the time and writing would otherwise record an answer earlier than it went.
                if (!firstByte)
                    firstByte = std::chrono::steady_clock::now();
                put += std::size_t(wrote);
            } else {
                pollfd room{lineFd, POLLOUT, 0};
                poll(&room, 1, 10);
            }
        }
    }
    // Comes after the loop has let go of lineWrite, which closeLine() takes itself.
    if (fault.vanishAfter >= 0)
        closeLine();
    return firstByte;
}

void SimulatedDevice::closeLine()
{
    {
        std::lock_guard guard(lineWrite);
        if (lineFd >= 0)
            ::close(lineFd);
        lineFd = -1;
    }
    {
        // The two locks are taken one after the other, never together, so no order between them
        // has to be kept. The notice wakes a test waiting in vanish().
        std::lock_guard guard(lock);
        gone = true;
    }
    progress.notify_all();
}

// Put off until the next start() or the destructor: while the slave end is open, the dead path
// cannot come to name somebody else's new terminal.
void SimulatedDevice::releaseTerminalNumber()
{
    if (terminalFd >= 0)
        ::close(terminalFd);
    terminalFd = -1;
}
