// POSIX side of the disk: a script's files opened beneath their folder by
// openat2() with RESOLVE_BENEATH, so that no link leads out, or where the
// kernel lacks it by a walk that follows no link. disk_windows.cpp checks
// the final path of the handle.
#include "platform/disk.h"
#include "platform/disk_posix.h"
#include "platform/disk_system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/text.h"

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace platform {

namespace {

constexpr const char* THROUGHLINK = "it goes through a link";

// O_NONBLOCK keeps a FIFO without a reader from holding the pass; it is
// taken off once the file is open. Nothing is emptied by the open itself:
// only once the file is known to be the one to write (streamOf).
int writeFlags(WriteMode mode)
{
    return O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (mode == WriteMode::Add ? O_APPEND : 0);
}

// A regular file with one name, emptied when asked; anything else (a FIFO,
// a device a further folder leads to) is written as it is.
bool readyToWrite(int fd, WriteMode mode, std::string& refusal)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode))
        return true;
    if (info.st_nlink > 1) {
        refusal = HARDLINKED;
        return false;
    }
    return mode == WriteMode::Add || ftruncate(fd, 0) == 0;
}

Opened streamOf(int fd, WriteMode mode)
{
    Opened opened;
    if (fd < 0)
        return opened;
    int flags = fcntl(fd, F_GETFL);
    std::FILE* file = flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
                              !readyToWrite(fd, mode, opened.refusal)
                          ? nullptr
                          : fdopen(fd, mode == WriteMode::Add ? "ab" : "wb");
    if (file == nullptr) {
        close(fd);
        return opened;
    }
    opened.file = std::make_unique<StreamFile>(file);
    return opened;
}

bool isLink(int dirfd, const std::string& name)
{
    struct stat info;
    return fstatat(dirfd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// -1 with errno ENOSYS where the kernel, or a sandbox in front of it, has
// no openat2().
int openBeneath(int dirfd, const std::string& rel, int flags)
{
#if defined(__linux__) && defined(SYS_openat2)
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.mode = 0666;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, dirfd, rel.c_str(), &how, sizeof how));
#else
    (void)dirfd, (void)rel, (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

int openInFolder(int dirfd, const std::string& rel, int flags, std::string& refusal)
{
    int fd = openBeneath(dirfd, rel, flags);
    if (fd >= 0)
        return fd;
    int error = errno;
    if (error == EXDEV)
        refusal = LEADSOUT;
    if (error != ENOSYS && error != EPERM)
        return -1;
    return openByWalk(dirfd, rel, flags, refusal);
}

// A further folder is opened by its name each time, as the player gave it.
Opened openBeneathFolder(const std::string& folder, const std::string& rel, WriteMode mode)
{
    Opened opened;
    int dirfd = folder.empty() ? AT_FDCWD : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd == -1)
        return opened;
    int fd = openInFolder(dirfd, rel, writeFlags(mode), opened.refusal);
    if (dirfd != AT_FDCWD)
        close(dirfd);
    if (fd < 0)
        return opened;
    return streamOf(fd, mode);
}

class SystemDisk : public FolderDisk {
public:
    using FolderDisk::FolderDisk;

    Opened openCommandFile(const std::string& path, WriteMode mode) override
    {
        int fd = open(path.c_str(), writeFlags(mode) | O_NOFOLLOW, 0666);
        bool throughLink = fd < 0 && errno == ELOOP;
        Opened opened = streamOf(fd, mode);
        if (throughLink || !opened.refusal.empty())
            opened.refusal = COMMANDFILEISLINK;
        return opened;
    }

protected:
    Opened openBeneath(const std::string& folder, const std::string& rest, WriteMode mode) override
    {
        return openBeneathFolder(folder, rest, mode);
    }
};

}  // namespace

int openByWalk(int dirfd, const std::string& rel, int flags, std::string& refusal)
{
    int at = dirfd;
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = rel.find('/', begin);
        std::string step = rel.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        bool last = end == std::string::npos;
        int next = -2;  // a step that stays where it is
        if (last)
            next = openat(at, step.c_str(), flags | O_NOFOLLOW, 0666);
        else if (!step.empty() && step != ".")
            next = openat(at, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next == -1 && isLink(at, step))
            refusal = THROUGHLINK;
        if (next != -2 && at != dirfd)
            close(at);
        if (next == -1 || last)
            return next;
        if (next != -2)
            at = next;
        begin = end + 1;
    }
}

bool checkFurtherFolder(const std::string& folder, std::string& reason)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        reason = NOFOLDER;
        return false;
    }
    char* real = realpath(folder.c_str(), nullptr);
    bool top = real != nullptr && std::string(real) == "/";
    std::free(real);
    if (top) {
        reason = "it is the top of the file system, which would let a script write anywhere";
        return false;
    }
    return true;
}

std::unique_ptr<Disk> systemDisk(std::vector<std::string> furtherFolders)
{
    return std::make_unique<SystemDisk>(furtherFolders);
}

}  // namespace platform
