// The benchmarks' shared files on Linux: pread and pwrite at the start,
// inotify for the helper's reads and writes. files.h says what each does.
#include "bench/harness/files.h"

#include "bench/harness/child.h"
#include "link/variables.h"
#include "tools/sim/variables.h"

#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace harness {

namespace fs = std::filesystem;

fs::path makeTempDirectory(const std::string& name)
{
    // mkdtemp replaces the six X's inside this string, so it must be writable, and the same string
    // then holds the real directory name to return.
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    return pattern;
}

void writeWhole(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes what is still buffered, so a write that fails only then still shows in the
    // stream's state tested below.
    out.close();
    if (!out)
        fail("cannot write " + path.string());
}

std::string paddedListing(std::string_view name, std::int32_t value, std::size_t width)
{
    std::string line = listingLine(name, value);
    // This also cuts: a line longer than width loses its end, so width must fit the longest value.
    // No line end is added.
    line.resize(width, ' ');
    return line;
}

// Without O_CREAT or O_TRUNC the file must already exist, and its old bytes stay until they are
// overwritten.
GameFile::GameFile(const fs::path& path) : fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC))
{
    if (fd < 0)
        fail("cannot open " + path.string());
}

GameFile::~GameFile()
{
    close(fd);
}

bool GameFile::write(const std::string& bytes)
{
    // The offset is 0 on each call, so bytes shorter than the file leave the old tail behind them.
    return pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

bool dumpAndClose(const fs::path& path, const std::string& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool whole = true;
    for (std::size_t at = 0; at < bytes.size() && whole;) {
        std::size_t end = bytes.find('\n', at);
        // A line end found at the current place goes out alone, else the text before it does:
        // "ab\n\ncd" becomes the writes "ab", "\n", "\n", "cd".
        std::size_t piece = end == std::string::npos ? bytes.size() - at : (end == at ? 1 : end - at);
        whole = ::write(fd, bytes.data() + at, piece) == static_cast<ssize_t>(piece);
        at += piece;
    }
    // close comes first in the test so that the descriptor is released after a short write too.
    return close(fd) == 0 && whole;
}

HeldFile::HeldFile(fs::path path) : path(std::move(path)) {}

HeldFile::~HeldFile()
{
    if (fd >= 0)
        close(fd);
}

bool HeldFile::open()
{
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0;
}

// A read that gives less than it asked for has met the end of the file.
std::string HeldFile::content()
{
    std::string bytes;
    if (!open())
        return bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < sizeof buffer)
            return bytes;
        at += got;
    }
}

std::string HeldFile::added()
{
    std::string bytes;
    if (!open())
        return bytes;
    char buffer[65536];
    ssize_t got;
    // pread leaves the descriptor's own position alone, so content() and added() can be mixed
    // freely; only offset remembers what was given.
    while ((got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset))) > 0) {
        offset += got;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

Notices::Notices() : events(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (events < 0)
        fail("inotify_init1");
}

Notices::~Notices()
{
    close(events);
}

bool Notices::watch(const fs::path& path, Kind kind)
{
    // Events already queued for the old watch stay readable; take() drops them by their watch
    // descriptor.
    if (watched >= 0)
        inotify_rm_watch(events, watched);
    mask = kind == Kind::Reads ? IN_ACCESS : kind == Kind::Writes ? IN_MODIFY : IN_MODIFY | IN_CLOSE_WRITE;
    watched = inotify_add_watch(events, path.c_str(), mask);
    return watched >= 0;
}

long Notices::take()
{
    alignas(inotify_event) char buffer[4096];
    long count = 0;
    ssize_t got;
    // The descriptor is non-blocking, so read fails once the queue is empty, which ends the loop.
    while ((got = read(events, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            if (event->wd == watched && (event->mask & mask))
                ++count;
            // Records vary in size: len counts the name bytes that follow the fixed part.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return count;
}

bool Notices::await(int ms)
{
    struct pollfd ready = {events, POLLIN, 0};
    // poll leaves the events queued, so without a take() the next await returns at once.
    return poll(&ready, 1, ms) != 0;
}

}  // namespace harness
