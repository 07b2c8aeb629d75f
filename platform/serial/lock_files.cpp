#include "platform/serial/lock_files.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/files/regular_file.h"

namespace serial {
namespace {

const std::vector<std::string> systemLockFolders = {"/run/lock", "/var/lock"};
std::vector<std::string> lockFolders = systemLockFolders;

enum class LockState { Absent, Stale, Held };

LockState lockState(const std::string& lockPath)
{
    // Anything but a plain file there (a device, a pipe, a folder) is a mark that cannot be read.
    const int fd = files::openRegularFile(lockPath, O_RDONLY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? LockState::Absent : LockState::Held;
    std::array<char, 128> content{};
    const ssize_t got = ::read(fd, content.data(), content.size());
    ::close(fd);
    if (got <= 0)
        return LockState::Held;
    const std::vector<int> holders = lockHolders({content.data(), static_cast<std::size_t>(got)});
    if (holders.empty())
        return LockState::Held;
    // Held while any reading names a live process other than this one; a process of another user
    // answers EPERM, and is as alive as any.
    for (const int pid : holders)
        if (pid != getpid() && (kill(pid, 0) == 0 || errno == EPERM))
            return LockState::Held;
    return LockState::Stale;
}

}  // namespace

std::vector<int> lockHolders(std::string_view content)
{
    std::vector<int> holders;
    std::size_t at = 0;
    while (at < content.size() && (content[at] == ' ' || content[at] == '\t'))
        ++at;
    const std::size_t digits = at;
    long pid = 0;
    while (at < content.size() && std::isdigit(static_cast<unsigned char>(content[at])) && pid <= 0x7FFFFFFF)
        pid = pid * 10 + (content[at++] - '0');
    const bool ascii = at > digits && (at == content.size() || std::isspace(static_cast<unsigned char>(content[at])));
    if (ascii && pid > 0 && pid <= 0x7FFFFFFF)
        holders.push_back(static_cast<int>(pid));
    // An int's bytes can read as ASCII too ("12\n" and a NUL): both readings are kept.
    if (content.size() == sizeof(int)) {
        int binary = 0;
        std::memcpy(&binary, content.data(), sizeof binary);
        if (binary > 0)
            holders.push_back(binary);
    }
    return holders;
}

bool heldByLockFile(std::string_view devicePath)
{
    const std::size_t slash = devicePath.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? devicePath : devicePath.substr(slash + 1);
    if (name.empty())
        return false;
    for (const std::string& folder : lockFolders)
        if (lockState(folder + "/LCK.." + std::string(name)) == LockState::Held)
            return true;
    return false;
}

void setLockFolders(std::vector<std::string> folders)
{
    lockFolders = folders.empty() ? systemLockFolders : std::move(folders);
}

}  // namespace serial
