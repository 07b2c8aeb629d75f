/*
 * Makes an 8 MiB FAT or NTFS image and mounts it through a FUSE driver run as a child process. The
 * constructor checks what it needs, makes the image, starts the driver and polls until the folder
 * is a mount point; only then does a watchdog thread start, which kills the driver when the
 * patience runs out. The destructor ends and joins that thread before it stops the driver, so
 * driver_ does not change while the watchdog may use it.
 */
#include "tests/support/fuse_image.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The shell splits the names at spaces, so "mkfs.fat fusefat" passes only if both are found.
bool commandsExist(const char* names)
{
    return std::system(("for t in " + std::string(names) + "; do command -v $t >/dev/null || exit 1; done").c_str()) == 0;
}

// A mounted folder lies on another device than its parent, so differing st_dev values show the
// mount. A failed stat counts as not mounted.
bool isMounted(const std::string& folder)
{
    struct stat inside {}, outside {};
    return stat(folder.c_str(), &inside) == 0 && stat((folder + "/..").c_str(), &outside) == 0 &&
           inside.st_dev != outside.st_dev;
}

pid_t startInForeground(const std::vector<std::string>& command)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> arguments;
        for (const std::string& word : command)
            arguments.push_back(const_cast<char*>(word.c_str()));
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    return child;
}

bool holdsHiddenFile(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".fuse_hidden"))
            return true;
    return false;
}

}  // namespace

void waitForClosesToReachTheDriver(const std::string& folder, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (holdsHiddenFile(folder) && std::chrono::steady_clock::now() < deadline)
        usleep(1000);
}

FuseImage::FuseImage(Kind kind, const std::string& folder, std::chrono::seconds patience) : folder_(folder)
{
    const std::string image = folder + ".img";
    const bool fat = kind == Kind::fat;
    // mkfs.fat counts in blocks of 1024 bytes, so 8192 gives the same 8 MiB as the NTFS branch.
    const std::string make = fat ? "mkfs.fat -C '" + image + "' 8192"
                                 : "truncate -s 8M '" + image + "' && mkntfs -F -f -q '" + image + "'";
    if (geteuid() != 0) {
        failure_ = "mounting an image needs root";
        return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        failure_ = "no /dev/fuse here";
        return;
    }
    if (!commandsExist(fat ? "mkfs.fat fusefat" : "mkntfs ntfs-3g")) {
        failure_ = fat ? "mkfs.fat or fusefat missing" : "mkntfs or ntfs-3g missing";
        return;
    }
    // create_directory returns false for a folder that already exists, so that ends in a failure
    // too.
    if (!std::filesystem::create_directory(folder) || std::system((make + " >/dev/null 2>&1").c_str()) != 0) {
        failure_ = "cannot make the image " + image;
        return;
    }
    // Both drivers are told not to detach; otherwise the child would exit and driver_ would no
    // longer name the serving process.
    driver_ = fat ? startInForeground({"fusefat", "-f", "-o", "rw+", image, folder})
                  : startInForeground({"ntfs-3g", "-o", "no_detach", image, folder});
    const auto mountDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!isMounted(folder) && std::chrono::steady_clock::now() < mountDeadline) {
        // waitpid gives 0 while the driver runs. Once it has been reaped its number may be reused,
        // so driver_ is cleared and nothing signals it later.
        if (driver_ < 0 || waitpid(driver_, nullptr, WNOHANG) != 0) {
            driver_ = -1;
            failure_ = "cannot mount " + image + " through FUSE";
            return;
        }
        usleep(10000);
    }
    if (!isMounted(folder)) {
        failure_ = "the FUSE driver did not mount " + image;
        stopDriver();
        return;
    }
    watchdog_ = std::thread([this, patience] {
        std::unique_lock lock(mutex_);
        // False only if the patience ran out with ending_ still unset; a spurious wake-up goes on
        // waiting.
        if (!ended_.wait_for(lock, patience, [this] { return ending_; })) {
            hung_ = true;
            kill(driver_, SIGKILL);  // every call waiting on it fails at once
        }
    });
}

FuseImage::~FuseImage()
{
    if (watchdog_.joinable()) {
        {
            // Set under the mutex, so the change cannot fall between the watchdog's check and its
            // sleep and be missed.
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        ended_.notify_all();
        watchdog_.join();
    }
    stopDriver();
}

void FuseImage::stopDriver()
{
    if (driver_ < 0)
        return;
    // A lazy unmount takes the folder away even while files on it are still open.
    umount2(folder_.c_str(), MNT_DETACH);
    // The driver is this process's child and not yet waited for, so its number is still its own.
    kill(driver_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(driver_, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        usleep(10000);
    // If the loop above already reaped the driver, this returns -1 and no signal is sent.
    if (waitpid(driver_, nullptr, WNOHANG) == 0) {
        kill(driver_, SIGKILL);
        waitpid(driver_, nullptr, 0);
    }
    driver_ = -1;
}
