// POSIX side of the files: plain open(), stat() and pread(), and standard
// streams claimed before any file opens. files_windows.cpp shares handles
// with the game.
#include "platform/files.h"
#include "platform/files_posix.h"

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

}  // namespace

namespace platform {

bool canCreateIn(const std::string& directory)
{
    return access(directory.c_str(), W_OK | X_OK) == 0;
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

namespace {

// A log the game rewrites every frame is newer than its last read every
// time it is read, so each read would write the file's access time: an
// inode made dirty and a journal entry a frame. The file's owner may read
// without that; anyone else reads as usual.
int readingFlags(int fd, int flags)
{
#ifdef O_NOATIME
    if (fcntl(fd, F_SETFL, flags | O_NOATIME) == 0)
        return 0;
#endif
    return fcntl(fd, F_SETFL, flags);
}

}  // namespace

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
        readingFlags(fd, flags & ~O_NONBLOCK) == -1) {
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
