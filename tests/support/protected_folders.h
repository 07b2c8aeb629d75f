#pragma once
// Files another user planted in a shared sticky folder (as /tmp is), which the kernel guards where
// fs.protected_symlinks and fs.protected_regular are on (most distributions' default).
//
// The settings are the machine's, and every test run on it (another clone's suite, the sanitizer
// build's) may look at one at the same time. A test that needs one holds its lock from before it
// reads the setting to after it put it back: an exclusive flock(2) on the setting's own file under
// /proc/sys/fs, which every run on the machine sees and which leaves no file anywhere. The shell
// checks take the same lock (tests/support/machine_setting.sh). The lock is waited for in turn
// (lock_in_turn.h).

#include <string>

#include <sys/types.h>

#include "platform/files/descriptor.h"

// One of the kernel's protections of shared sticky folders (fs.protected_symlinks: another user's
// link is not followed; fs.protected_regular: another user's file is not opened to be made), held
// for the scope's life: on from the start, or as found until turnOn(). The value found is put back
// at the scope's end.
class ProtectedFolders {
public:
    enum class Start { on, asFound };

    explicit ProtectedFolders(const std::string& setting = "protected_symlinks", Start start = Start::on);
    ~ProtectedFolders();
    ProtectedFolders(const ProtectedFolders&) = delete;
    ProtectedFolders& operator=(const ProtectedFolders&) = delete;

    // Whether the test can go on: the setting is held (and on, where it starts on). Where it
    // cannot, the test has been told why, once, and only has to return: a skip where the setting
    // cannot be had here, a failure naming the holder where another run held its lock for longer
    // than any test takes.
    bool ready() const { return ready_; }
    // Empty while the setting is held (and, once asked for, on); otherwise why not.
    const std::string& failure() const { return failure_; }
    bool on() const;
    // Sets the setting to `level` for the rest of the scope's life: 0 off; for protected_regular 1
    // guards folders anyone may write, 2 those its group may write too. False (with failure())
    // where it cannot.
    bool turnOn(int level = 1);

private:
    std::string value() const;

    std::string setting_;
    std::string path_;
    files::Descriptor lock_;  // released after the destructor has put the setting back
    std::string found_;
    bool ready_ = false;
    bool changed_ = false;
    std::string failure_;
};

// A link at `link` to `target`, owned by `owner` as if that user had made it.
bool plantLink(const std::string& target, const std::string& link, unsigned owner);

// A folder as /tmp is: sticky, anyone may make files in it (or, with mode 01770, its group
// `group`), and of a user who is neither the test's nor the one who plants files there.
inline constexpr unsigned sharedFolderOwner = 4321;
bool makeSharedStickyFolder(const std::string& path, mode_t mode = 01777, gid_t group = sharedFolderOwner);
