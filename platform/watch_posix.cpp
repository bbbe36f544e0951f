// POSIX side of the file watch: inotify on the file and its directory.
// watch_windows.cpp waits on directory notifications and looks at the file
// itself.
#include "platform/ending.h"
#include "platform/ending_posix.h"
#include "platform/keyboard_posix.h"
#include "platform/logplace.h"
#include "platform/watch.h"
#include "text/ascii.h"

#include <cerrno>
#include <climits>
#include <chrono>
#include <utility>
#include <cstdint>
#include <poll.h>
#include <thread>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#include <sys/timerfd.h>
#endif

namespace platform {

namespace {

#ifdef __linux__
// The game appends through a handle it keeps open (IN_MODIFY), may empty and
// rewrite the file in place (IN_MODIFY again), or change it by other means
// that touch its attributes or close it after writing.
constexpr std::uint32_t contentEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// A writer that closes the file after each dump (an engine's condump) writes
// it in many small writes, a line and its line end apart: once it has been
// seen to close, only the close, when the dump is whole, wakes the wait.
constexpr std::uint32_t closingWriterEvents = contentEvents & ~IN_MODIFY;
// A writer seen to close is trusted to close again within CLOSEDMS; when it
// does not, it may have begun to append through a handle it keeps, and the
// wait goes back to every change (and has the caller look again once).
// A timer of its own, set once and ringing every half of that, tells when
// that is due: a ring that finds no close since the ring before finds the
// writer late, half a second to a second after its last close. So the wait
// between two closes sleeps without a timeout and reads no clock: a timeout
// set and cancelled around every sleep costs a writer that closes every
// frame about a tenth of what its wakes cost, and each ring is a wake, two
// a second against a hundred closes.
constexpr int CLOSEDMS = 1000;
constexpr int RINGMS = CLOSEDMS / 2;

// On the directory: the file removed, made anew or renamed over.
constexpr std::uint32_t entryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
#endif

std::string directoryOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string entryOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounded up: a poll that wakes a little early would otherwise spin.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

// Without inotify (another POSIX system, or none to be had) fd stays -1 and
// a wait only sleeps: the caller's fallback interval keeps it prompt.
struct FileWatch::State {
    std::string path;
    std::string entry;    // the file's name in its directory
    int fd = -1;
    int fileWatch = -1;   // -1 while the file is missing
    int directoryWatch = -1;
    // The writer closes the file after writing: only its closes wake the
    // wait, until none has come between two rings of closesTimer.
    bool closes = false;
    bool closedSinceRing = false;
    // Rings every RINGMS while closes holds (-1: none could be made, and
    // only every change wakes the wait).
    int closesTimer = -1;

#ifdef __linux__
    // The closes' timer is made with the watch, so that the helper holds as
    // many descriptors all evening whatever the writer does.
    void open()
    {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0)
            closesTimer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        restoreWatches();
    }

    // A watch lost (the file removed, the directory gone) is set up again,
    // so the helper never sleeps on a file that is no longer the one at the
    // path.
    void restoreWatches()
    {
        if (fd < 0)
            return;
        if (directoryWatch < 0)
            directoryWatch = inotify_add_watch(fd, directoryOf(path).c_str(), entryEvents | IN_ONLYDIR);
        if (fileWatch < 0)
            watchFile();
    }

    void watchFile()
    {
        int wd = inotify_add_watch(fd, path.c_str(), closes ? closingWriterEvents : contentEvents);
        if (wd >= 0)
            fileWatch = wd;
    }

    // Asking for the same path again replaces the watch's events.
    void expectCloses(bool closing)
    {
        closes = closing;
        if (fileWatch >= 0)
            watchFile();
        if (!closing && closesTimer >= 0)
            ringEvery(0);
    }

    void closed()
    {
        closedSinceRing = true;
        if (!closes && ringEvery(RINGMS))
            expectCloses(true);
    }

    // 0 stops the timer.
    bool ringEvery(int ms)
    {
        if (closesTimer < 0)
            return false;
        struct itimerspec ring = {};
        ring.it_value.tv_sec = ms / 1000;
        ring.it_value.tv_nsec = (ms % 1000) * 1000000L;
        ring.it_interval = ring.it_value;
        return timerfd_settime(closesTimer, 0, &ring, nullptr) == 0;
    }

    // The timer rang: returns whether the writer is late, not having closed
    // since the ring before.
    bool closesLate()
    {
        std::uint64_t rings = 0;
        if (read(closesTimer, &rings, sizeof rings) < 0 && errno == EAGAIN)
            return false;
        bool late = !closedSinceRing;
        closedSinceRing = false;
        return late;
    }

    // A wait as long as the writer is trusted to take ends by the timer,
    // should no close come first: one of its rings finds the writer late.
    bool endsByTimer(int maxMs) const { return closes && maxMs >= CLOSEDMS; }

    // Reads what is queued, without blocking. Returns whether any of it may
    // mean the file changed.
    bool takeEvents()
    {
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        // A read takes as many whole events as fit, so one that leaves room
        // for the largest has emptied the queue.
        constexpr ssize_t roomForAny = sizeof buffer - (sizeof(inotify_event) + NAME_MAX + 1);
        for (ssize_t got = sizeof buffer; got > roomForAny;) {
            got = read(fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                changed = concernsFile(*event) || changed;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        restoreWatches();
        return changed;
    }

    // Every watch but the directory's is on the file: a file renamed over
    // keeps the old one's watch as well, and both count, since the helper
    // may still hold the old one open.
    bool concernsFile(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW)
            return true;
        if (event.wd != directoryWatch) {
            if ((event.mask & IN_IGNORED) && event.wd == fileWatch)
                fileWatch = -1;
            if ((event.mask & IN_CLOSE_WRITE) && event.wd == fileWatch)
                closed();
            return true;
        }
        if (event.mask & IN_IGNORED) {
            directoryWatch = -1;
            return true;
        }
        if (event.len == 0 || !sameIgnoringAsciiCase(entry, event.name))
            return false;
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && entry == event.name)
            watchFile();
        return true;
    }
#else
    void open() {}
    bool takeEvents() { return false; }
    void expectCloses(bool) {}
    bool closesLate() { return false; }
    bool endsByTimer(int) const { return false; }
#endif
};

FileWatch::FileWatch(const std::string& path) : state(new State{path, entryOf(path)})
{
    state->open();
}

FileWatch::~FileWatch()
{
    if (state->fd >= 0)
        close(state->fd);
    if (state->closesTimer >= 0)
        close(state->closesTimer);
    delete state;
}

void FileWatch::watchInstead(const std::string& path)
{
    FileWatch fresh(path);
    std::swap(state, fresh.state);
}

bool FileWatch::markSeen()
{
    return state->fd >= 0 && state->takeEvents();
}

// While only closes wake the wait, an append through a handle the writer
// keeps would go untold until the watch goes back to every change.
bool FileWatch::notifies() const
{
    return state->fd >= 0 && state->fileWatch >= 0 && state->directoryWatch >= 0 && !state->closes;
}

bool FileWatch::awaitsCloses() const
{
    return state->closes;
}

bool FileWatch::wait(int maxMs, const Keyboard* keyboard)
{
    if (keyboard != nullptr && keyboard->state->pending)
        return true;
    // At the end of a pipe or file standard input is always readable.
    bool keys = keyboard != nullptr && !keyboard->state->ended;
    bool timed = !state->endsByTimer(maxMs);
    auto deadline = timed ? std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs > 0 ? maxMs : 0)
                          : std::chrono::steady_clock::time_point{};
    for (;;) {
        // An end asked for wakes the wait as a key would.
        if (endRequested())
            return true;
        struct pollfd watched[4];
        nfds_t count = 0;
        if (state->fd >= 0)
            watched[count++] = {state->fd, POLLIN, 0};
        if (endNotice() >= 0)
            watched[count++] = {endNotice(), POLLIN, 0};
        nfds_t timer = count;
        if (state->closes)
            watched[count++] = {state->closesTimer, POLLIN, 0};
        nfds_t stdinAt = count;
        if (keys)
            watched[count++] = {STDIN_FILENO, POLLIN, 0};
        int left = timed ? millisecondsUntil(deadline) : -1;
        int ready = poll(watched, count, left);
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left < 0 ? maxMs : left));
            return false;
        }
        if (ready < 0)
            continue;
        if (keys && watched[stdinAt].revents != 0)
            return true;
        if (state->fd >= 0 && watched[0].revents != 0 && state->takeEvents()) {
            if (keys)
                keyboard->state->noneAtWait = true;
            return true;
        }
        // A writer that stopped closing: every change wakes the wait again,
        // and what it may have appended since its last close is read now.
        if (timer < stdinAt && watched[timer].revents != 0 && state->closesLate()) {
            state->expectCloses(false);
            return true;
        }
        if (timed && (ready == 0 || millisecondsUntil(deadline) == 0))
            return false;
    }
}

// With a writer seen to close, only its close wakes the wait; for one that
// keeps the file open, the next write is all there is to wait for.
bool FileWatch::waitForRest(int maxMs)
{
    return wait(maxMs);
}

}  // namespace platform
