#include "platform/shell/in_place_write.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shell/save_hooks.h"

namespace shell {
namespace {

bool writeAllAt(int descriptor, std::string_view bytes, off_t at)
{
    while (!bytes.empty()) {
        const ssize_t written = pwrite(descriptor, bytes.data(), bytes.size(), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        at += written;
    }
    return true;
}

// Blank lines over the bytes [from, to) of the file. Each byte is the one its offset gives in the
// repeated blank line, so a two-byte line end stays aligned with the file's own UTF-16 units.
std::string blankBytes(std::string_view blankLine, std::size_t from, std::size_t to)
{
    std::string bytes;
    for (std::size_t at = from; at < to; ++at)
        bytes += blankLine[at % blankLine.size()];
    return bytes;
}

bool syncedWriteAt(int descriptor, std::string_view bytes, off_t at)
{
    return writeAllAt(descriptor, bytes, at) && fsync(descriptor) == 0;
}

// A file system that cannot change a size (FAT through FUSE refuses growth by ftruncate, even to
// the size the file has) is not asked for the size the file already has.
bool cutTo(int descriptor, off_t size)
{
    struct stat info {};
    return (fstat(descriptor, &info) == 0 && info.st_size == size) || ftruncate(descriptor, size) == 0;
}

// One step on the file opened anew, closed after it.
bool onItsOwnDescriptor(const OpenForWriting& open, const std::function<bool(int)>& step)
{
    const int descriptor = open();
    if (descriptor < 0)
        return false;
    const bool done = step(descriptor);
    return ::close(descriptor) == 0 && done;
}

}  // namespace

bool overwriteInPlace(const OpenForWriting& open, std::string_view bytes, std::string_view blankLine,
                      const std::string* old)
{
    struct stat info {};
    if (blankLine.empty() ||
        !onItsOwnDescriptor(open, [&](int descriptor) { return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode); }))
        return false;
    const auto oldSize = static_cast<std::size_t>(info.st_size);
    // Whole blank lines up to the old end at least, so none of the old content shows after the new.
    const std::size_t oldEnd = (oldSize + blankLine.size() - 1) / blankLine.size() * blankLine.size();
    const std::size_t paddedSize = std::max(bytes.size(), oldEnd);
    if (paddedSize > oldSize) {
        // From the old content's last byte, written again as it is, where that byte is known:
        // fusefat refuses a write that starts right at the end of some files.
        const bool lastByteKnown = old && oldSize > 0 && old->size() == oldSize;
        const std::string growth = (lastByteKnown ? old->substr(oldSize - 1) : std::string()) +
                                   blankBytes(blankLine, oldSize, paddedSize);
        const bool grown = onItsOwnDescriptor(open, [&](int descriptor) {
            // The room first, without a change the file shows (a plain fallocate would show zeros).
            const int reserved = fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(paddedSize));
            if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
                return false;
            if (syncedWriteAt(descriptor, growth, info.st_size - (lastByteKnown ? 1 : 0)))
                return true;
            cutTo(descriptor, info.st_size);
            return false;
        });
        if (!grown)
            return false;
        reportSaveStep(SaveStep::grown);
    }
    std::string padded(bytes);
    padded += blankBytes(blankLine, bytes.size(), paddedSize);
    if (onItsOwnDescriptor(open, [&](int descriptor) { return syncedWriteAt(descriptor, padded, 0); })) {
        reportSaveStep(SaveStep::placed);
        if (onItsOwnDescriptor(open, [&](int descriptor) {
                return cutTo(descriptor, static_cast<off_t>(bytes.size())) && fsync(descriptor) == 0;
            })) {
            reportSaveStep(SaveStep::cut);
            return true;
        }
    }
    if (old)
        putBack(open, *old);
    return false;
}

bool putBack(const OpenForWriting& open, const std::string& old)
{
    return onItsOwnDescriptor(open, [&](int descriptor) { return syncedWriteAt(descriptor, old, 0); }) &&
           onItsOwnDescriptor(open, [&](int descriptor) {
               return cutTo(descriptor, static_cast<off_t>(old.size())) && fsync(descriptor) == 0;
           });
}

bool readWhole(int descriptor, std::string& bytes)
{
    bytes.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(descriptor, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

}  // namespace shell
