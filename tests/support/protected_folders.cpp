#include "tests/support/protected_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/lock_in_turn.h"

namespace {

// Far longer than any test holds a setting, even under the sanitizers on a busy machine, and
// shorter than the test's own time limit (tests/CMakeLists.txt sets both); PARAMORA_SETTING_LOCK_WAIT
// may say otherwise, as for the shell checks. The waits of one process share it, so that a run of a
// whole test program ends its waiting in that time too.
std::chrono::seconds waitInAll()
{
    static const std::chrono::seconds wait = [] {
        const char* given = std::getenv("PARAMORA_SETTING_LOCK_WAIT");
        char* end = nullptr;
        const long seconds = given ? std::strtol(given, &end, 10) : -1;
        return std::chrono::seconds(given && *given && !*end && seconds >= 0 ? seconds : PARAMORA_SETTING_LOCK_WAIT);
    }();
    return wait;
}

std::chrono::steady_clock::duration& waitLeft()
{
    static std::chrono::steady_clock::duration left = waitInAll();
    return left;
}

// GTEST_SKIP returns from the function it is in: the test returns on its own (ready()).
void skipTest(const std::string& why) { GTEST_SKIP() << why; }

}  // namespace

ProtectedFolders::ProtectedFolders(const std::string& setting, Start start)
    : setting_(setting), path_("/proc/sys/fs/" + setting)
{
    if (geteuid() != 0) {
        failure_ = "planting another user's files needs root";
        skipTest(failure_);
        return;
    }
    lock_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (lock_.get() < 0) {
        failure_ = "fs." + setting_ + " is not found here";
        skipTest(failure_);
        return;
    }
    std::string why;
    const auto began = std::chrono::steady_clock::now();
    const bool locked = lockInTurn(lock_.get(), waitLeft(), why);
    waitLeft() -= std::min(waitLeft(), std::chrono::steady_clock::now() - began);
    if (!locked) {
        failure_ = "fs." + setting_ + " was not free for as long as this test program waits (" +
                   std::to_string(waitInAll().count()) + " s in all): " + why;
        ADD_FAILURE() << failure_;
        return;
    }
    found_ = value();
    if (start == Start::on && !turnOn()) {
        skipTest(failure_);
        return;
    }
    ready_ = true;
}

ProtectedFolders::~ProtectedFolders()
{
    if (changed_)
        std::ofstream(path_) << found_ << "\n";
}

bool ProtectedFolders::on() const { return failure_.empty() && (value() == "1" || value() == "2"); }

bool ProtectedFolders::turnOn(int level)
{
    if (!failure_.empty())
        return false;
    const std::string wanted = std::to_string(level);
    if (value() == wanted)
        return true;
    std::ofstream(path_) << wanted << "\n";
    changed_ = true;
    if (value() != wanted)
        failure_ = "fs." + setting_ + " cannot be set to " + wanted + " here";
    return failure_.empty();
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

bool makeSharedStickyFolder(const std::string& path, mode_t mode, gid_t group)
{
    return mkdir(path.c_str(), 0777) == 0 && chown(path.c_str(), sharedFolderOwner, group) == 0 &&
           chmod(path.c_str(), mode) == 0;
}
