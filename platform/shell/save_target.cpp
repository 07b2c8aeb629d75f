#include "platform/shell/save_target.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/regular_file.h"
#include "platform/shell/sticky_folder_guard.h"

namespace shell {
namespace {

// The path the kernel gives the open file; empty without /proc or for a file no longer named.
std::string kernelPathOf(int descriptor)
{
    char path[PATH_MAX];
    const ssize_t length = readlink(files::pathOfDescriptor(descriptor).c_str(), path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path || path[0] != '/')
        return {};
    return std::string(path, static_cast<std::size_t>(length));
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPartOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SaveTarget::find(const std::string& path)
{
    folder_.reset();
    found_.reset();
    name_.clear();
    linkPath_.clear();
    exists_ = made_ = false;
    if (path.empty())
        return false;
    const files::Descriptor file(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (file.get() >= 0)
        return locate(file.get(), path);
    if (errno != ENOENT)
        return false;
    const files::Descriptor itself(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat link {};
    if (itself.get() >= 0) {
        // A dangling link the kernel followed (it refuses one it would not follow with EACCES).
        if (fstat(itself.get(), &link) != 0 || !S_ISLNK(link.st_mode))
            return false;
        linkPath_ = path;
        return true;
    }
    // A new name in a folder the kernel finds.
    name_ = lastPartOf(path);
    if (name_.empty() || name_ == "." || name_ == "..")
        return false;
    folder_.reset(::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder_.get() >= 0;
}

bool SaveTarget::makeThroughLink()
{
    if (!throughDanglingLink())
        return false;
    // The kernel makes what the link points to, or refuses as it refuses anyone.
    const files::Descriptor made(files::openRegularFile(linkPath_, O_WRONLY | O_CREAT, 0666));
    if (made.get() < 0)
        return false;
    made_ = true;
    if (locate(made.get(), linkPath_))
        return true;
    removeMadeFile();
    exists_ = false;
    return false;
}

bool SaveTarget::locate(int file, const std::string& path)
{
    if (fstat(file, &info_) != 0 || !S_ISREG(info_.st_mode))
        return false;
    exists_ = true;
    found_.reset(fcntl(file, F_DUPFD_CLOEXEC, 0));
    std::string real = kernelPathOf(file);
    if (real.empty()) {
        // Without /proc only a name that is itself the file can be placed.
        struct stat own {};
        if (fstatat(AT_FDCWD, path.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(own, info_))
            return false;
        real = path;
    }
    name_ = lastPartOf(real);
    folder_.reset(::open(folderOf(real).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder_.get() >= 0 && stillStands();
}

bool SaveTarget::stillStands() const
{
    struct stat there {};
    return folder_.get() >= 0 && fstatat(folder_.get(), name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(there, info_);
}

bool SaveTarget::mayReplaceFound() const
{
    struct stat file {};
    return exists_ && fstat(found_.get(), &file) == 0 && mayReplace(file);
}

SaveTarget::NameNow SaveTarget::nameNow() const
{
    struct stat there {};
    if (fstatat(folder_.get(), name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NameNow::free : NameNow::refused;
    return mayReplace(there) ? NameNow::replaceable : NameNow::refused;
}

// `file` stands under the name. A rename ignores its permissions, so they are asked here.
bool SaveTarget::mayReplace(const struct stat& file) const
{
    struct stat folder {};
    return S_ISREG(file.st_mode) && fstat(folder_.get(), &folder) == 0 &&
           faccessat(folder_.get(), name_.c_str(), W_OK, AT_EACCESS) == 0 &&
           !creatingOpenRefused(folder, file, geteuid(), protectedRegularLevel());
}

int SaveTarget::reopen(int access) const
{
    if (!exists_ || !stillStands()) {
        errno = ENOENT;
        return -1;
    }
    const int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int descriptor = ::open(files::pathOfDescriptor(found_.get()).c_str(), flags);
    if (descriptor >= 0 || errno != ENOENT)
        return descriptor;
    // Without /proc: by its name, and only where that is still the file found.
    const int named = ::openat(folder(), name_.c_str(), flags | O_NOFOLLOW);
    struct stat opened {};
    if (named < 0 || (fstat(named, &opened) == 0 && sameFile(opened, info_)))
        return named;
    ::close(named);
    errno = ENOENT;
    return -1;
}

off_t SaveTarget::sizeNow() const
{
    struct stat now {};
    return fstat(found_.get(), &now) == 0 ? now.st_size : -1;
}

void SaveTarget::removeMadeFile()
{
    struct stat there {};
    if (made_ && folder_.get() >= 0 && fstatat(folder_.get(), name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(there, info_) && there.st_size == 0)
        unlinkat(folder_.get(), name_.c_str(), 0);
    made_ = false;
}

}  // namespace shell
