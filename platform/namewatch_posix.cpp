// POSIX side of the name watch, which the browser's build takes too. On
// Linux it watches the folders with inotify: a look at a path is only a
// stat() or two, but beside a game that writes its log every frame the
// helper would make them every frame, and one read of an empty queue costs
// less. Elsewhere the answer is always "look". namewatch_windows.cpp
// watches the folders with change notifications, since a look there costs
// an open.
#include "platform/namewatch.h"

#ifdef __linux__
#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef __linux__

namespace {

// A name made, removed or renamed in the folder, or the folder itself
// removed or moved, which leaves nothing to watch.
constexpr std::uint32_t nameEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string folderOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

struct NameWatch::State {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A folder that cannot be watched, or one whose watch was lost: every
    // answer is yes from then on.
    bool unwatched = fd < 0;
    bool asked = false;
    // Folders not there yet (a Wine prefix's dosdevices before wineboot
    // made it): the folder they would be made in is watched instead, and
    // they are watched as soon as a name changes there.
    std::vector<std::string> missing;

    void watch(const std::string& path)
    {
        std::string folder = folderOf(path);
        if (fd < 0 || inotify_add_watch(fd, folder.c_str(), nameEvents) >= 0)
            return;
        if (errno == ENOENT && inotify_add_watch(fd, folderOf(folder).c_str(), nameEvents) >= 0)
            missing.push_back(folder);
        else
            unwatched = true;
    }

    void watchWhatIsMadeNow()
    {
        std::vector<std::string> still;
        for (const std::string& folder : missing) {
            if (inotify_add_watch(fd, folder.c_str(), nameEvents) < 0)
                still.push_back(folder);
        }
        missing.swap(still);
    }

    // Whether anything was queued; a watch removed (IN_IGNORED) or events
    // lost (IN_Q_OVERFLOW) make every later answer yes.
    bool takeEvents()
    {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
            any = true;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & (IN_IGNORED | IN_Q_OVERFLOW))
                    unwatched = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (any && !missing.empty())
            watchWhatIsMadeNow();
        return any;
    }
};

NameWatch::NameWatch(const std::string& path) : state(new State)
{
    state->watch(path);
}

NameWatch::NameWatch(const std::vector<std::string>& paths) : state(new State)
{
    for (const std::string& path : paths)
        state->watch(path);
    state->unwatched = state->unwatched || paths.empty();
}

NameWatch::~NameWatch()
{
    if (state->fd >= 0)
        close(state->fd);
    delete state;
}

// Any name that changed in a folder makes the answer yes: the caller's look
// then tells whether it was the file's.
bool NameWatch::mayHaveChanged()
{
    bool changed = state->takeEvents();
    if (state->unwatched || !state->asked) {
        state->asked = true;
        return true;
    }
    return changed;
}

void NameWatch::lookAgain()
{
    state->asked = false;
}

#else

NameWatch::NameWatch(const std::string&) : state(nullptr) {}

NameWatch::NameWatch(const std::vector<std::string>&) : state(nullptr) {}

NameWatch::~NameWatch() = default;

bool NameWatch::mayHaveChanged()
{
    return true;
}

void NameWatch::lookAgain() {}

#endif

}  // namespace platform
