// POSIX side of the file events: inotify, as Linux has it.
// fileevents_windows.cpp sees nothing.
#include "platform/fileevents.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

FileEvents::FileEvents() : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileEvents::~FileEvents()
{
    if (fd >= 0)
        close(fd);
}

bool FileEvents::available() const
{
    return fd >= 0 && !lost;
}

int FileEvents::watch(const std::string& path, Kind kind)
{
    if (fd < 0)
        return -1;
    const std::filesystem::path file(path);
    const std::filesystem::path parent = file.parent_path();
    const std::filesystem::path directory = parent.empty() ? std::filesystem::path(".") : parent;
    // IN_CLOSE_WRITE is asked for although it is not counted: an event of
    // another kind between two writes keeps the system from merging them.
    const std::uint32_t mask =
        kind == Kind::Reads ? IN_ACCESS
                            : IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO;
    const int wd = inotify_add_watch(fd, directory.c_str(), mask | IN_MASK_ADD);
    if (wd < 0)
        return -1;
    targets.push_back(Target{wd, file.filename().string()});
    return static_cast<int>(targets.size()) - 1;
}

void FileEvents::drain()
{
    if (fd < 0)
        return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return;  // EAGAIN: nothing more waiting
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: count what may have been a rewrite.
                for (Target& target : targets)
                    target.writes += 2;
                continue;
            }
            if (event->mask & IN_IGNORED) {
                lost = true;  // a watched directory went away
                continue;
            }
            if (event->len == 0)
                continue;
            for (Target& target : targets) {
                if (target.wd != event->wd || target.name != event->name)
                    continue;
                if (event->mask & IN_ACCESS)
                    ++target.reads;
                if (event->mask & IN_MODIFY)
                    ++target.writes;
                if (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
                    target.writes += 2;
            }
        }
    }
}

void FileEvents::wait(int maxMs)
{
    if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(maxMs > 0 ? maxMs : 0));
        return;
    }
    struct pollfd events = {fd, POLLIN, 0};
    if (poll(&events, 1, maxMs > 0 ? maxMs : 0) < 0 && errno != EINTR)
        std::this_thread::sleep_for(std::chrono::milliseconds(maxMs > 0 ? maxMs : 0));
    drain();
}

}  // namespace platform
