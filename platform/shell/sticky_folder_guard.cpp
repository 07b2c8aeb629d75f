/*
 * Works out from owners, modes and the kernel's setting whether a creating open of an existing
 * file would be refused.
 */
#include "platform/shell/sticky_folder_guard.h"

#include <string>

#include "platform/files/regular_file.h"

namespace shell {

int protectedRegularLevel()
{
    std::string text;
    if (files::readRegularFile("/proc/sys/fs/protected_regular", 16, text) != files::FileRead::done || text.empty() ||
        text[0] < '0' || text[0] > '9')
        return 2;
    return text[0] - '0';
}

bool creatingOpenRefused(const struct stat& folder, const struct stat& file, uid_t opener, int level)
{
    if (level <= 0 || !S_ISREG(file.st_mode) || (folder.st_mode & S_ISVTX) == 0 || file.st_uid == folder.st_uid ||
        file.st_uid == opener)
        return false;
    // A folder of mode 1770 gives false at level 1 and true at level 2; mode 1777 gives true at
    // both.
    return (folder.st_mode & S_IWOTH) != 0 || (level >= 2 && (folder.st_mode & S_IWGRP) != 0);
}

}  // namespace shell
