#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/descriptor.h"
#include "tests/support/lock_in_turn.h"
#include "tests/support/other_program.h"
#include "tests/support/working_folder.h"

namespace {

// Another process holding the lock on `path` until the scope ends.
class OtherHolder {
public:
    explicit OtherHolder(const std::string& path)
    {
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            char byte = 0;
            if (file < 0 || flock(file, LOCK_EX) != 0 || ::write(ready[1], "h", 1) != 1)
                _exit(1);
            ::close(release[1]);
            while (::read(release[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char byte = 0;
        held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherHolder() { letGo(); }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    void letGo()
    {
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);  // still this process's child, so its number is its own
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// Whether /proc/locks lists a process blocked in the kernel waiting for a flock on the file.
bool waiterQueued(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(file) != std::string::npos)
            return true;
    return false;
}

// Another process holds the lock on a file of the test's, which the test has open as well.
class LockInTurnTest : public WorkingFolderTest {
protected:
    void SetUp() override
    {
        WorkingFolderTest::SetUp();
        writeFileBytes("setting", "0\n");
        holder.emplace("setting");
        ASSERT_TRUE(holder->held());
        mine.reset(::open("setting", O_RDONLY | O_CLOEXEC));
    }
    void TearDown() override
    {
        holder.reset();
        WorkingFolderTest::TearDown();
    }

    std::optional<OtherHolder> holder;
    files::Descriptor mine;
    std::string why;
};

// The wait is the kernel's: it stands in the queue of the lock's waiters while the lock is held,
// and takes it as soon as the holder lets go.
TEST_F(LockInTurnTest, TheWaitIsQueuedInTheKernelAndTakesTheLockOnceLetGo)
{
    auto waited = std::async(std::launch::async, [&] { return lockInTurn(mine.get(), std::chrono::minutes(10), why); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool queued = false;
    while (!(queued = waiterQueued("setting")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(queued) << "no wait in the kernel's queue";
    holder->letGo();
    EXPECT_TRUE(waited.get()) << why;
}

// A wait past its limit says who holds the lock; once the holder lets go the lock is taken, and
// this process is named as its holder.
TEST_F(LockInTurnTest, AWaitPastItsLimitNamesTheHolder)
{
    EXPECT_FALSE(lockInTurn(mine.get(), std::chrono::milliseconds(300), why));
    EXPECT_NE(why.find("pid " + std::to_string(holder->pid()) + " ("), std::string::npos) << why;
    holder->letGo();
    EXPECT_TRUE(lockInTurn(mine.get(), std::chrono::seconds(60), why)) << why;
    EXPECT_EQ(lockHolders(mine.get()).find("pid " + std::to_string(getpid()) + " ("), 0u) << lockHolders(mine.get());
}

// A test of a shared sticky folder whose wait for the setting's lock runs out, another run holding
// it, is a failure that names the holder, said once: no skip beside it repeating the message.
TEST(StickyFolderLockTest, AWaitThatRunsOutFailsTheTestOnceNamingTheHolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the sticky folders' tests skip without root before they wait for the lock";
    const OtherHolder holder("/proc/sys/fs/protected_regular");
    ASSERT_TRUE(holder.held());
    const std::string printed = OtherProgram::output(
        {"env", "PARAMORA_SETTING_LOCK_WAIT=1", std::filesystem::read_symlink("/proc/self/exe"),
         "--gtest_filter=RegularFileTest.AnotherUsersFileInASharedStickyFolderIsNeverOpenedForWriting"});
    const std::string named = "held by pid " + std::to_string(holder.pid()) + " (";
    const auto first = printed.find(named);
    EXPECT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(named, first + 1), std::string::npos) << printed;
    EXPECT_NE(printed.find("[  FAILED  ] RegularFileTest."), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Skipped"), std::string::npos) << printed;
}

}  // namespace
