#pragma once
// Sees every name made in a folder (inotify's IN_CREATE and IN_MOVED_TO), even one taken away again
// at once: proof that a save made no file there, which a look at the folder afterwards, or a kill
// at one of the save's steps, could miss.

#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

class NamesMade {
public:
    explicit NamesMade(const std::string& folder)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~NamesMade()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    NamesMade(const NamesMade&) = delete;
    NamesMade& operator=(const NamesMade&) = delete;

    bool watching() const { return fd_ >= 0; }

    // The names made since the watch began or since the last call, in order. The event is queued
    // before the call that made the name returns, so nothing needs to be waited for.
    std::vector<std::string> sinceLastLook()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(fd_, events, sizeof events)) > 0;) {
            for (const char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                names.emplace_back(event->len > 0 ? event->name : "");
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int fd_ = -1;
};
