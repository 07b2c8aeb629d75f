#include "platform/shell/atomic_file.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/stat.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/descriptor.h"
#include "platform/shell/file_attributes.h"
#include "platform/shell/in_place_write.h"
#include "platform/shell/save_hooks.h"
#include "platform/shell/write_all.h"

namespace shell {
namespace {

// A rename out of an append-only or immutable folder is refused, and so is the removal of the
// temporary file afterwards: such a folder would keep one for good.
bool folderKeepsEveryName(int folder)
{
    const files::Descriptor opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    int flags = 0;
    return opened.get() >= 0 && ioctl(opened.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// A rename onto a mount point is sure to fail (a file bind-mounted over the target).
bool isMountPoint(const SaveTarget& target)
{
    struct statx extra {};
    if (statx(target.folder(), target.name().c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS,
              &extra) == 0 &&
        (extra.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (extra.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat folder {};
    return fstat(target.folder(), &folder) == 0 && folder.st_dev != target.info().st_dev;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path, std::string_view blankLine)
{
    discard();
    if (blankLine.empty() || !target_.find(path))
        return false;
    blankLine_ = blankLine;
    // A link to no file yet gets its file only once every byte is here, so that a save cut short
    // (a kill, a failed write) leaves no empty file behind it.
    way_ = target_.throughDanglingLink() ? Way::throughLink : chooseWay();
    if (!isOpen())
        discard();
    return isOpen();
}

AtomicFile::Way AtomicFile::chooseWay()
{
    const int folder = target_.folder();
    // Refused as a plain open would refuse it, and as the kernel refuses the user's own `echo >`,
    // even to root, who could hand the file back by a rename.
    if (target_.exists() && !target_.mayReplaceFound())
        return Way::none;
    // In place where a rename would leave the file's other names with the old content, where the
    // folder would keep the temporary file, or where the rename is sure to fail.
    const bool inPlaceOnly =
        target_.exists() && (target_.info().st_nlink > 1 || folderKeepsEveryName(folder) || isMountPoint(target_));
    // Private until the commit gives it the target's owner and mode; a new file gets what any new
    // file of the user gets. A file system without unnamed files gets the named one only at the
    // commit, where the folder takes new files.
    mode_ = target_.exists() ? 0600 : 0666;
    if (!inPlaceOnly &&
        (temporary_.createUnnamed(folder, mode_) || faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0))
        return Way::temporary;
    return target_.exists() ? Way::inPlace : Way::none;
}

bool AtomicFile::write(std::string_view bytes)
{
    if (way_ == Way::temporary && temporary_.descriptor() >= 0 && !writeAll(temporary_.descriptor(), bytes)) {
        discard();
        return false;
    }
    if (way_ == Way::none)
        return false;
    content_.append(bytes);
    return true;
}

bool AtomicFile::commit()
{
    Way way = way_;
    way_ = Way::none;
    if (way == Way::throughLink) {
        way = target_.makeThroughLink() ? chooseWay() : Way::none;
        if (way == Way::temporary && temporary_.descriptor() >= 0 && !writeAll(temporary_.descriptor(), content_))
            way = Way::none;
    }
    bool ok = false;
    if (way == Way::temporary)
        ok = commitTemporary();
    else if (way == Way::inPlace)
        ok = commitInPlace();
    if (ok)
        target_.keepMadeFile();
    discard();
    return ok;
}

// Falls back to writing in place where the temporary file cannot take the target's place as the
// target was: no temporary file, an attribute it cannot be given, a rename the system refuses.
bool AtomicFile::commitTemporary()
{
    if (temporary_.descriptor() < 0) {
        // Named only now, so that a kill leaves the name behind for as short a time as it can.
        if (!temporary_.createNamed(target_.folder(), mode_))
            return target_.exists() && commitInPlace();
        if (!writeAll(temporary_.descriptor(), content_))
            return false;
    }
    const int descriptor = temporary_.descriptor();
    if (fsync(descriptor) != 0)
        return false;
    if (target_.exists()) {
        // From the file found, never from another that took its name since. user.* attributes
        // need read access to it; without it they cannot be kept.
        const files::Descriptor old(target_.reopen(O_RDONLY));
        if (old.get() < 0 || !copyFileAttributes(old.get(), descriptor)) {
            temporary_.remove();
            return commitInPlace();
        }
    }
    reportSaveStep(SaveStep::temporaryWritten);
    if (!replaceTarget()) {
        temporary_.remove();
        return target_.exists() && commitInPlace();
    }
    // Make the new name durable; a failure here no longer endangers either file.
    const files::Descriptor folder(::openat(target_.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        fsync(folder.get());
    reportSaveStep(SaveStep::replaced);
    return true;
}

// A file under a free name takes it at once and is never seen under another. One that replaces a
// file gets a hidden name just before the rename; a rename the system refuses (a bind-mounted
// target) takes the hidden name away again. What stands under the name by then is judged by the
// rule the file found was judged by at the start: another program may have put a file there since
// (in a shared sticky folder, another user's).
bool AtomicFile::replaceTarget()
{
    const SaveTarget::NameNow now = target_.nameNow();
    if (now == SaveTarget::NameNow::free && temporary_.linkAs(target_.name()))
        return temporary_.close();
    const std::string name = now == SaveTarget::NameNow::refused ? std::string() : temporary_.hiddenName();
    if (name.empty() || !renameOnto(name, now))
        return false;
    temporary_.release();
    temporary_.close();
    return true;
}

// A free name is taken without replacing a file put there meanwhile. A file system that renames
// no other way (EINVAL: FUSE) goes by the look just taken.
bool AtomicFile::renameOnto(const std::string& hiddenName, SaveTarget::NameNow now)
{
    const int folder = target_.folder();
    const char* name = target_.name().c_str();
    if (now == SaveTarget::NameNow::free) {
        if (renameForSave(folder, hiddenName.c_str(), name, RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && (errno != EEXIST || target_.nameNow() != SaveTarget::NameNow::replaceable))
            return false;
    }
    return renameForSave(folder, hiddenName.c_str(), name) == 0;
}

// The file found, opened anew for each step (one made in its place where it has gone is never
// written), and reported written only once it reads back as written.
bool AtomicFile::commitInPlace()
{
    // Read through a descriptor of its own, so that a write that fails halfway can put the old
    // bytes back where the user may read them.
    std::string old;
    bool restorable = false;
    {
        const files::Descriptor reader(target_.reopen(O_RDONLY));
        restorable = reader.get() >= 0 && readWhole(reader.get(), old);
    }
    const OpenForWriting openForWriting = [this] { return target_.reopen(O_WRONLY); };
    if (!overwriteInPlace(openForWriting, content_, blankLine_, restorable ? &old : nullptr))
        return false;
    if (confirmedInPlace())
        return true;
    // The file system reported done a write it did not keep: the old bytes go back where they can.
    if (restorable)
        putBack(openForWriting, old);
    return false;
}

// Read through a descriptor opened after the write, which shows what the file system kept: one
// may report done a write it dropped (fusefat). A file the user may write but not read shows only
// its size.
bool AtomicFile::confirmedInPlace()
{
    const int descriptor = target_.reopen(O_RDONLY);
    if (descriptor < 0)
        return errno == EACCES && target_.sizeNow() == static_cast<off_t>(content_.size());
    const files::Descriptor reader(descriptor);
    std::string bytes;
    return readWhole(reader.get(), bytes) && bytes == content_;
}

void AtomicFile::discard()
{
    temporary_.remove();
    target_.removeMadeFile();
    way_ = Way::none;
    content_.clear();
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string_view blankLine)
{
    AtomicFile file;
    return file.open(path, blankLine) && file.write(bytes) && file.commit();
}

}  // namespace shell
