#pragma once
// Where a save puts its bytes, as the kernel resolves the name the user gave: the folder that
// holds the file (or will hold it) and the file's own name there. No link is walked here: the
// kernel follows a link or refuses it (another user's link in a shared sticky folder, as /tmp is)
// exactly as it would for any program, and every later step works in the folder found, so the
// name cannot be turned elsewhere in between. The file found is held open for the save's life: it
// is the one the save reads, copies and rewrites, told from any other that takes its name by its
// inode, which no other file can take while it is held.

#include <string>

#include <sys/stat.h>

#include "platform/files/descriptor.h"

namespace shell {

class SaveTarget {
public:
    // False when nothing can be saved there: a link the kernel refuses, a missing folder, a name
    // that is not a plain file.
    bool find(const std::string& path);
    // A link the kernel follows to a name where no file stands yet. The file is made there by
    // makeThroughLink(), as a shell's redirection makes it, only once the save holds every byte.
    bool throughDanglingLink() const { return !linkPath_.empty() && !exists_; }
    bool makeThroughLink();

    int folder() const { return folder_.get(); }
    const std::string& name() const { return name_; }
    bool exists() const { return exists_; }
    const struct stat& info() const { return info_; }
    // True where a save may put its bytes in place of the file found: the user may write it (root
    // may write any) and the kernel would let the user open it to make, which it does not for
    // another user's file in a shared sticky folder (fs.protected_regular), even to root. No way of
    // saving touches any other file.
    bool mayReplaceFound() const;
    // What stands under the name at the commit, which another program may have changed since the
    // file was found: nothing, a plain file the same rule lets the save replace, or anything else.
    enum class NameNow { free, replaceable, refused };
    NameNow nameNow() const;
    // The file found, opened anew with `access` (O_RDONLY or O_WRONLY), while it still stands under
    // its name; -1 otherwise (errno ENOENT where it has gone). Never makes a file.
    int reopen(int access) const;
    // The size of the file found as it is now; -1 where it cannot be seen.
    off_t sizeNow() const;
    // Takes away the file makeThroughLink() made, where no save filled it; once saved, it is the
    // user's.
    void removeMadeFile();
    void keepMadeFile() { made_ = false; }

private:
    bool locate(int file, const std::string& path);
    bool mayReplace(const struct stat& file) const;
    bool stillStands() const;

    files::Descriptor folder_;
    files::Descriptor found_;  // the file found, held so that no other file takes its inode number
    std::string name_;
    std::string linkPath_;  // the path given, where it is a link to no file yet
    bool exists_ = false;
    bool made_ = false;
    struct stat info_ {};
};

// The folder part of a path ("." for a bare name) and the last part.
std::string folderOf(const std::string& path);
std::string lastPartOf(const std::string& path);

}  // namespace shell
