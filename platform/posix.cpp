// POSIX side of the platform shim.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace {

// A standard stream that is closed when the program starts would be handed
// to the next file it opens: the console log would be read as key presses,
// or report lines written into a slot file. Each closed one gets /dev/null
// before main() opens anything.
bool claimClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
    return true;
}

const bool standardStreamsClaimed = claimClosedStandardStreams();

}  // namespace

namespace platform {

LogLocation consoleLogLocation()
{
    // A Windows game under Wine writes C:\helper.log into the prefix's
    // drive_c, so that is where the native build looks for it.
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr && prefix[0] != '\0')
        return {LogLocation::Rule::WinePrefix, consoleLogIn(prefix)};
    const char* home = std::getenv("HOME");
    std::string wine = std::string(home != nullptr ? home : "") + "/.wine";
    return {LogLocation::Rule::HomeWine, consoleLogIn(wine)};
}

bool canCreateIn(const std::string& directory)
{
    return access(directory.c_str(), W_OK | X_OK) == 0;
}

// Paths and the terminal are bytes here: nothing to decode.
std::vector<std::string> programArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void writeOutput(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::FILE* openShared(const std::string& path, const char* mode)
{
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr || mode[0] != 'r')
        return file;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// O_NONBLOCK keeps the open of a FIFO from waiting for its writer; once the
// file is known to be regular it is taken off again.
std::FILE* openRegular(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags == -1 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr)
        close(fd);
    return file;
}

namespace {

FileIdentity identityOf(const struct stat& info)
{
    return {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

}  // namespace

bool identify(std::FILE* file, FileIdentity& identity)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return false;
    identity = identityOf(info);
    return true;
}

bool identify(const std::string& path, FileIdentity& identity)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    identity = identityOf(info);
    return true;
}

// A look at the path is one stat(), which costs less than any watch.
NameWatch::NameWatch(const std::string&) : state(nullptr) {}

NameWatch::~NameWatch() = default;

bool NameWatch::mayHaveChanged()
{
    return true;
}

void NameWatch::lookAgain() {}

bool deletePending(std::FILE*)
{
    return false;
}

long long fileSize(std::FILE* file)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}

std::size_t readAt(std::FILE* file, long long position, char* buffer, std::size_t size)
{
    for (;;) {
        ssize_t got = pread(fileno(file), buffer, size, static_cast<off_t>(position));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return 0;
    }
}

// ---- keyboard -------------------------------------------------------------

namespace {

struct termios savedTerminal;
volatile std::sig_atomic_t terminalChanged = 0;

void restoreTerminal()
{
    if (terminalChanged) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        terminalChanged = 0;
    }
}

void restoreAndDie(int sig)
{
    restoreTerminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void enterKeyMode()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;
    struct termios raw = savedTerminal;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
        return;
    terminalChanged = 1;
    std::atexit(restoreTerminal);
    std::signal(SIGINT, restoreAndDie);
    std::signal(SIGTERM, restoreAndDie);
    std::signal(SIGHUP, restoreAndDie);
}

}  // namespace

struct Keyboard::State {
    bool ended = false;    // end of input seen: nothing is ever waiting again
    bool pending = false;  // a byte read ahead by keyWaiting()
    unsigned char byte = 0;
};

Keyboard::Keyboard() : state(new State)
{
    enterKeyMode();
}

Keyboard::~Keyboard()
{
    restoreTerminal();
    delete state;
}

bool Keyboard::keyWaiting()
{
    if (state->pending)
        return true;
    if (state->ended)
        return false;
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0)
        return false;
    // Readable may mean a byte, the end of a pipe or file, or a closed
    // descriptor; read ahead to tell them apart.
    ssize_t got = read(STDIN_FILENO, &state->byte, 1);
    if (got == 1) {
        state->pending = true;
        return true;
    }
    state->ended = true;
    return false;
}

int Keyboard::readKey()
{
    if (!keyWaiting())
        return -1;
    state->pending = false;
    return state->byte;
}

// ---- file watch -----------------------------------------------------------

namespace {

#ifdef __linux__
// The game appends through a handle it keeps open (IN_MODIFY), may empty and
// rewrite the file in place (IN_MODIFY again), or change it by other means
// that touch its attributes or close it after writing.
constexpr std::uint32_t contentEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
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

#ifdef __linux__
    void open()
    {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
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
        int wd = inotify_add_watch(fd, path.c_str(), contentEvents);
        if (wd >= 0)
            fileWatch = wd;
    }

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
            return true;
        }
        if (event.mask & IN_IGNORED) {
            directoryWatch = -1;
            return true;
        }
        if (event.len == 0 || entry != event.name)
            return false;
        if (event.mask & (IN_CREATE | IN_MOVED_TO))
            watchFile();
        return true;
    }
#else
    void open() {}
    bool takeEvents() { return false; }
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
    delete state;
}

void FileWatch::markSeen()
{
    if (state->fd >= 0)
        state->takeEvents();
}

bool FileWatch::wait(int maxMs, const Keyboard* keyboard)
{
    if (keyboard != nullptr && keyboard->state->pending)
        return true;
    // At the end of a pipe or file standard input is always readable.
    bool keys = keyboard != nullptr && !keyboard->state->ended;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs > 0 ? maxMs : 0);
    for (;;) {
        struct pollfd watched[2];
        nfds_t count = 0;
        if (state->fd >= 0)
            watched[count++] = {state->fd, POLLIN, 0};
        if (keys)
            watched[count++] = {STDIN_FILENO, POLLIN, 0};
        int left = millisecondsUntil(deadline);
        int ready = poll(watched, count, left);
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            return false;
        }
        if (keys && watched[count - 1].revents != 0)
            return true;
        if (state->fd >= 0 && watched[0].revents != 0 && state->takeEvents())
            return true;
        if (ready == 0 || millisecondsUntil(deadline) == 0)
            return false;
    }
}

}  // namespace platform
