#include "tests/support/protected_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far longer than any test holds a setting, even under the sanitizers on a busy machine.
constexpr auto patience = std::chrono::minutes(10);

// Waits by the clock for the exclusive lock; false once the patience is spent.
bool lockWithin(int descriptor, std::chrono::steady_clock::duration patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

ProtectedFolders::ProtectedFolders(const std::string& setting, Start start)
    : setting_(setting), path_("/proc/sys/fs/" + setting)
{
    if (geteuid() != 0) {
        failure_ = "planting another user's files needs root";
        return;
    }
    lock_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (lock_.get() < 0) {
        failure_ = "fs." + setting_ + " is not found here";
        return;
    }
    if (!lockWithin(lock_.get(), patience)) {
        failure_ = "another test run held fs." + setting_ + " for ten minutes";
        ADD_FAILURE() << failure_;
        return;
    }
    if (start == Start::on)
        turnOn();
}

ProtectedFolders::~ProtectedFolders()
{
    if (turnedOn_)
        std::ofstream(path_) << "0\n";
}

bool ProtectedFolders::on() const { return failure_.empty() && (value() == "1" || value() == "2"); }

bool ProtectedFolders::turnOn()
{
    if (!failure_.empty())
        return false;
    if (on())
        return true;
    std::ofstream(path_) << "1\n";
    turnedOn_ = value() == "1";
    if (!turnedOn_)
        failure_ = "fs." + setting_ + " is off here and cannot be turned on";
    return turnedOn_;
}

std::string ProtectedFolders::value() const
{
    std::string value;
    std::ifstream(path_) >> value;
    return value;
}

bool plantLink(const std::string& target, const std::string& link, unsigned owner)
{
    return symlink(target.c_str(), link.c_str()) == 0 && lchown(link.c_str(), owner, owner) == 0;
}

bool makeSharedStickyFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0 && chown(path.c_str(), sharedFolderOwner, sharedFolderOwner) == 0 &&
           chmod(path.c_str(), 01777) == 0;
}
