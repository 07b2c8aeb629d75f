#pragma once
// Sees whether anyone opens a file (inotify's IN_OPEN), where the file's content or a device's
// settings could not tell: proof that a port held by another program was not even probed. Watching
// a folder for other events (IN_CREATE, IN_MOVED_TO), it names every file made in it, even one
// taken away again at once: proof that a save made no file there, which a look at the folder
// afterwards could miss.

#include <cstdint>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path, std::uint32_t events = IN_OPEN)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), events) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return fd_ >= 0; }

    // True when the file was opened since the watch began or since the last call. The event is
    // queued before open() returns, so nothing needs to be waited for.
    bool openedSinceLastLook()
    {
        bool opened = false;
        for (const Event& event : eventsSinceLastLook())
            opened = opened || (event.mask & IN_OPEN) != 0;
        return opened;
    }

    // The names the watched events named in the folder since the watch began or the last call, in
    // order.
    std::vector<std::string> namesSinceLastLook()
    {
        std::vector<std::string> names;
        for (const Event& event : eventsSinceLastLook())
            names.push_back(event.name);
        return names;
    }

private:
    struct Event {
        std::uint32_t mask;
        std::string name;
    };

    std::vector<Event> eventsSinceLastLook()
    {
        std::vector<Event> seen;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(fd_, events, sizeof events)) > 0;) {
            for (const char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                seen.push_back({event->mask, event->len > 0 ? event->name : ""});
                at += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

    int fd_ = -1;
};
