/*
 * Takes an exclusive flock within a time limit and, when that fails, names the processes holding
 * it. The wait is a blocking flock call, which has no time-out of its own, so a timer signal sent
 * to the waiting thread interrupts it. lockInTurn sets up that alarm first, then retries after
 * each interruption until the deadline has passed, and finally looks the holders up in
 * /proc/locks.
 */
#include "tests/support/lock_in_turn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Does nothing, but has to exist: the signal's default action would end the process, and an
// ignored signal would not interrupt flock.
extern "C" void interruptWait(int) {}

// Splits a duration into whole seconds and the rest: 1.5 s becomes 1 s and 500000000 ns.
timespec timespecOf(std::chrono::nanoseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

// A signal to this thread alone, at `first` and every second after it, for the scope's life: it
// ends a blocking call (EINTR), and a signal that came just before the call began is followed by
// another. Nothing of it is left pending when the scope ends.
class ThreadAlarm {
public:
    explicit ThreadAlarm(std::chrono::nanoseconds first) : signal_(SIGRTMIN + 4)
    {
        struct sigaction action {};
        action.sa_handler = interruptWait;  // without SA_RESTART
        sigemptyset(&action.sa_mask);
        sigaction(signal_, &action, &previousAction_);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal_);
        pthread_sigmask(SIG_UNBLOCK, &set, &previousMask_);
        sigevent event {};
        // The signal goes to the thread that runs this constructor, so the object must be made and
        // destroyed in the thread that blocks.
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal_;
        event._sigev_un._tid = gettid();
        created_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        // The interval comes first, then the first expiry. A first expiry of zero would disarm the
        // timer, so a patience of 0 becomes 1 ns.
        const itimerspec when{timespecOf(std::chrono::seconds(1)), timespecOf(std::max(first, std::chrono::nanoseconds(1)))};
        armed_ = created_ && timer_settime(timer_, 0, &when, nullptr) == 0;
    }
    ~ThreadAlarm()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal_);
        // Blocked before the timer is deleted, so a late signal stays pending and the loop below
        // can take it. The old mask and action come back only after that; a leftover signal would
        // otherwise meet the previous action.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        if (created_)
            timer_delete(timer_);
        const timespec now{0, 0};
        while (sigtimedwait(&set, nullptr, &now) == signal_) {
        }
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        sigaction(signal_, &previousAction_, nullptr);
    }
    ThreadAlarm(const ThreadAlarm&) = delete;
    ThreadAlarm& operator=(const ThreadAlarm&) = delete;

    bool armed() const { return armed_; }

private:
    int signal_;
    struct sigaction previousAction_ {};
    sigset_t previousMask_ {};
    timer_t timer_ {};
    bool created_ = false;
    bool armed_ = false;
};

// The arguments in cmdline are separated by NULs, shown here as spaces. An unreadable or empty
// file, as for a process that has ended, gives "gone".
std::string commandLineOf(const std::string& pid)
{
    std::ifstream file("/proc/" + pid + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return text.empty() ? "gone" : text;
}

}  // namespace

bool lockInTurn(int descriptor, std::chrono::steady_clock::duration patience, std::string& why)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const ThreadAlarm alarm(patience);
    // Without the timer flock could block with no end, so the lock is not even tried.
    if (!alarm.armed()) {
        why = std::string("no timer for the wait: ") + std::strerror(errno);
        return false;
    }
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            why = std::string("flock: ") + std::strerror(errno);
            return false;
        }
        // Checked only after an interruption, so a free lock is taken even with no patience.
        // Another signal arriving early just leads to a new flock call.
        if (std::chrono::steady_clock::now() >= deadline) {
            why = "held by " + lockHolders(descriptor);
            return false;
        }
    }
    return true;
}

std::string lockHolders(int descriptor)
{
    struct stat info {};
    if (fstat(descriptor, &info) != 0)
        return "nobody listed";
    // /proc/locks names a file as "MAJOR:MINOR:INODE", the device's numbers in hex.
    char file[64];
    // Device 8:17 with inode 42 gives "08:11:42"; the inode stays decimal.
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string holders;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, kind, advisory, access, pid, id;
        words >> number >> kind >> advisory >> access >> pid >> id;
        // A holder's line reads like "1: FLOCK ADVISORY WRITE 812 08:11:42 0 EOF". In a waiter's
        // line the arrow takes the second place, so kind is not "FLOCK" and the line is passed
        // over.
        if (kind != "FLOCK" || id != file)  // "->" marks a waiter
            continue;
        holders += (holders.empty() ? "" : ", ") + ("pid " + pid + " (" + commandLineOf(pid) + ")");
    }
    return holders.empty() ? "nobody listed" : holders;
}
