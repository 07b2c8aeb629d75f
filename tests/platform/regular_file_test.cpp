#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/descriptor.h"
#include "platform/files/regular_file.h"
#include "tests/support/protected_folders.h"
#include "tests/support/unprivileged_user.h"
#include "tests/support/working_folder.h"

namespace {

using RegularFileTest = WorkingFolderTest;

// Files of /proc say they are empty and are not: the size seen before reading is no bound, and
// one that turns out larger than allowed is refused, not cut short.
TEST_F(RegularFileTest, SizeIsCheckedOnWhatIsReadNotOnlyOnWhatTheFileSays)
{
    std::string bytes;
    ASSERT_EQ(files::readRegularFile("/proc/self/status", 1 << 20, bytes), files::FileRead::done);
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
    EXPECT_EQ(files::readRegularFile("/proc/self/status", 16, bytes), files::FileRead::refused);
    EXPECT_TRUE(bytes.empty());

    writeFileBytes("exact", "0123456789");
    EXPECT_EQ(files::readRegularFile("exact", 10, bytes), files::FileRead::done);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(files::readRegularFile("exact", 9, bytes), files::FileRead::refused);
    EXPECT_EQ(files::readRegularFile("", 10, bytes), files::FileRead::refused);
}

// A file is opened for writing only as a creating open, which the kernel guards in a shared sticky
// folder (as /tmp is, with fs.protected_regular on): another user's file there that anyone may
// write is refused for every access that writes, as `echo >` and `echo >>` to it are, and is still
// read. The user's own file there is opened as anywhere.
TEST_F(RegularFileTest, AnotherUsersFileInASharedStickyFolderIsNeverOpenedForWriting)
{
    const ProtectedFolders protectedFiles("protected_regular");
    if (!protectedFiles.ready())
        return;
    ASSERT_TRUE(makeSharedStickyFolder("shared"));
    for (const char* path : {"shared/theirs.txt", "shared/mine.txt"}) {
        writeFileBytes(path, "old");
        ASSERT_EQ(chmod(path, 0666), 0);
    }
    ASSERT_EQ(chown("shared/theirs.txt", 1234, 1234), 0);
    const UnprivilegedUser user(folder(), {"shared", "shared/theirs.txt"});
    if (!user.failure().empty())
        GTEST_SKIP() << user.failure();
    for (const int flags : {O_WRONLY, O_RDWR, O_WRONLY | O_APPEND, O_WRONLY | O_TRUNC, O_WRONLY | O_CREAT,
                            O_RDWR | O_CREAT, O_WRONLY | O_CREAT | O_APPEND}) {
        SCOPED_TRACE(flags);
        const files::Descriptor theirs(files::openRegularFile("shared/theirs.txt", flags));
        EXPECT_LT(theirs.get(), 0);
        const files::Descriptor mine(files::openRegularFile("shared/mine.txt", flags | O_CREAT));
        EXPECT_GE(mine.get(), 0);
    }
    EXPECT_GE(files::Descriptor(files::openRegularFile("shared/theirs.txt", O_RDONLY)).get(), 0);
    EXPECT_EQ(readFileBytes("shared/theirs.txt"), "old");
}

}  // namespace
