// POSIX side of the files: plain open(), stat() and pread(), and standard
// streams claimed before any file opens. files_windows.cpp shares handles
// with the game.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A standard stream that is closed when the program starts would be handed
// to the next file it opens: the console log would be read as key presses,
// or report lines written into a slot file. Each closed one gets /dev/null
// before main() opens anything. It lives beside openShared() so that every
// program that opens a file through the shim links it.
bool claimClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
    return true;
}

const bool standardStreamsClaimed = claimClosedStandardStreams();

#ifdef __EMSCRIPTEN__
// The page's memory file system tidies a path's text before it looks
// anything up: "missing/" and "x/." name a file missing or x there, made
// when it is not, and "nodir/../x" names x. POSIX looks each step up in
// turn: every step before the last must be a directory, and a path whose
// last step is a directory ("/", "." or "..") never opens as a file. So
// the page walks a path as POSIX would, and refuses what the helper
// refuses.
bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool namesFileStepByStep(const std::string& path)
{
    const std::size_t last = path.rfind('/');
    const std::string name = last == std::string::npos ? path : path.substr(last + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    // Each step in order, so that "nodir" is looked up before "nodir/..".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!isDirectory(path.substr(0, slash)))
            return false;
    }
    return true;
}

// The memory file system holds names as text, and reads the bytes of a
// path as UTF-8 whether they are or not (storedName() in files.h).
bool continues(const std::string& text, std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    if (at >= text.size())
        return false;
    const auto byte = static_cast<unsigned char>(text[at]);
    return byte >= low && byte <= high;
}

// The length of the UTF-8 character at `at`, or 0 when the bytes there are
// none (a stray byte, a cut or overlong sequence, a surrogate).
std::size_t characterLength(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(text, at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continues(text, at + 1, low, high) && continues(text, at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(text, at + 1, low, high) && continues(text, at + 2) && continues(text, at + 3) ? 4 : 0;
    }
    return 0;
}

// U+10FF00 to U+10FFFF: the characters that stand for single bytes.
bool standsForByte(const std::string& text, std::size_t at)
{
    return static_cast<unsigned char>(text[at]) == 0xF4 && static_cast<unsigned char>(text[at + 1]) == 0x8F &&
           static_cast<unsigned char>(text[at + 2]) >= 0xBC;
}

void storeByte(std::string& name, unsigned char byte)
{
    name += '\xF4';
    name += '\x8F';
    name += static_cast<char>(0xBC | (byte >> 6));
    name += static_cast<char>(0x80 | (byte & 0x3F));
}

std::string stored(const std::string& path)
{
    return platform::storedName(path);
}
#else
// The system holds names as bytes, and looks a path up step by step itself.
const std::string& stored(const std::string& path)
{
    return path;
}

bool namesFileStepByStep(const std::string&)
{
    return true;
}
#endif

}  // namespace

namespace platform {

#ifdef __EMSCRIPTEN__
std::string storedName(const std::string& path)
{
    std::string name;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t length = characterLength(path, at);
        if (length > 0 && !(length == 4 && standsForByte(path, at))) {
            name.append(path, at, length);
            at += length;
            continue;
        }
        // A stray byte, or each byte of a character that stands for one.
        for (const std::size_t end = at + std::max<std::size_t>(length, 1); at < end; ++at)
            storeByte(name, static_cast<unsigned char>(path[at]));
    }
    return name;
}
#endif

bool canCreateIn(const std::string& directory)
{
    return access(directory.c_str(), W_OK | X_OK) == 0;
}

std::FILE* openShared(const std::string& named, const char* mode)
{
    const std::string& path = stored(named);
    if (!namesFileStepByStep(path))
        return nullptr;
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
std::FILE* openRegular(const std::string& named)
{
    const std::string& path = stored(named);
    if (!namesFileStepByStep(path))
        return nullptr;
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

bool stampHeld(std::FILE* file, HeldFileStamp& stamp)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return false;
    stamp.size = static_cast<long long>(info.st_size);
    stamp.written = static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
    return true;
}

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

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

// Straight to the descriptor, so that no part of the bytes waits in the
// stream's buffer for a close that may fail. A regular file that had some
// of them is cut back to its size before; a device such as /dev/full has
// no size to go back to, and kept nothing.
bool appendWhole(std::FILE* file, std::string_view bytes)
{
    int fd = fileno(file);
    struct stat before;
    bool sized = fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    bool written = writeAll(fd, bytes);
    if (!written && sized) {
        while (ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    return std::fclose(file) == 0 && written;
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

FileStamp stampOf(const std::string& path)
{
    FileStamp stamp;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return stamp;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return stamp;
    stamp.exists = true;
    stamp.size = size;
    stamp.written = time.time_since_epoch().count();
    return stamp;
}

long long fileClockSecondsAgo(int seconds)
{
    const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
    return then.time_since_epoch().count();
}

}  // namespace platform
