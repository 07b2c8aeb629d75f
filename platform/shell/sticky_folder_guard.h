#pragma once
// The kernel's guard of files in shared sticky folders (fs.protected_regular): a creating open
// (O_CREAT without O_EXCL, as a shell's `echo >`) of a file that stands there is refused, to root
// too, where the file belongs to neither the opener nor the folder's owner and the folder lets
// others make files in it: anyone (level 1 and 2) or its group (level 2). A save puts the same
// question about the file it found before any way of saving (a rename that hands the new file to
// the old owner, a write in place) could give such a file bytes the kernel keeps from the user's
// own `echo >`. It is asked here rather than by such an open, which would make the file where it
// has gone in the meantime.

#include <sys/stat.h>
#include <sys/types.h>

namespace shell {

// The setting as the kernel holds it now: 0, 1 or 2; the strictest where it cannot be read.
int protectedRegularLevel();

// Whether the kernel refuses user `opener` a creating open of `file`, which stands in `folder`.
bool creatingOpenRefused(const struct stat& folder, const struct stat& file, uid_t opener, int level);

}  // namespace shell
