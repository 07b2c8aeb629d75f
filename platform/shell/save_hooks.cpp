/*
 * Holds one set of hooks for the whole process and answers the save code from it, with the real
 * behaviour wherever a hook is unset.
 */
#include "platform/shell/save_hooks.h"

#include <cstdio>

#include <fcntl.h>

namespace shell {
namespace {
SaveHooks hooks;
}

void setSaveHooksForTests(SaveHooks newHooks) { hooks = std::move(newHooks); }

void reportSaveStep(SaveStep step)
{
    if (hooks.afterStep)
        hooks.afterStep(step);
}

int renameForSave(int folder, const char* from, const char* to, unsigned flags)
{
    // Both names are looked up in the same folder, so its descriptor is passed twice.
    return hooks.rename ? hooks.rename(folder, from, to, flags) : renameat2(folder, from, folder, to, flags);
}

std::string hiddenNameForSave(std::string randomName)
{
    return hooks.hiddenName ? hooks.hiddenName() : randomName;
}

bool unnamedFilesAllowed() { return !hooks.refuseUnnamedFiles; }

int attributeChangeError() { return hooks.attributeChangeError; }

}  // namespace shell
