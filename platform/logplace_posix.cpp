// POSIX side of the console log's place: the C:\helper.log of a Wine
// prefix, found as Wine finds it. logplace_windows.cpp looks at
// C:\helper.log itself and at the copy in the VirtualStore.
#include "platform/logplace.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

std::string environmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string virtualStoreLog()
{
    return "";
}

namespace {

// What wineboot makes dosdevices/c: link to.
constexpr std::string_view USUALDRIVE = "../drive_c";

bool sameFolder(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Spelling out where a link leads takes a look at every folder on the way,
// ten times what the rest of a lookup costs; the spelling is kept while the
// link reads the same and leads to the same folder.
class LinkedDrive {
public:
    const std::string& spelled(const std::string& link, std::string_view target, const struct stat& folder)
    {
        if (!(link == lastLink && target == lastTarget && known && sameFolder(folder, lastFolder))) {
            std::error_code error;
            drive = std::filesystem::canonical(link, error).string();
            lastLink = link;
            lastTarget = target;
            lastFolder = folder;
            known = !error;
        }
        return drive;
    }

private:
    std::string lastLink;
    std::string lastTarget;
    struct stat lastFolder {};
    bool known = false;
    std::string drive;
};

LinkedDrive linkedDrive;

// Wine's C: drive is wherever dosdevices/c: links to; drive_c is only what
// wineboot links it to. The usual link costs one readlink() and no more,
// since every refresh looks the log up; another one a stat() or two.
void findDrive(LogLocation& where)
{
    where.drive = where.prefix + "/drive_c";
    std::string link = where.prefix + "/dosdevices/c:";
    char target[4096];
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target))
        return;
    const std::string_view text(target, static_cast<std::size_t>(length));
    if (text == USUALDRIVE)
        return;
    struct stat folder, usual;
    if (stat(link.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return;
    if (stat(where.drive.c_str(), &usual) == 0 && sameFolder(folder, usual))
        return;
    const std::string& drive = linkedDrive.spelled(link, text, folder);
    if (drive.empty())
        return;
    where.drive = drive;
    where.driveLinked = true;
}

long long writtenAt(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

// The names in the drive equal to helper.log in any letter case.
std::vector<std::string> namesLikeTheLog(const std::string& drive)
{
    std::vector<std::string> found;
    DIR* folder = opendir(drive.c_str());
    if (folder == nullptr)
        return found;
    while (const dirent* entry = readdir(folder)) {
        if (isLogNameInAnyCase(entry->d_name))
            found.push_back(entry->d_name);
    }
    closedir(folder);
    return found;
}

// A folder's names are read again only when it may have changed since: a
// name made, removed or renamed in it changes its time of change. A change
// within the file system's granule of time of the last read could leave the
// time as it was, so a read made that soon after the folder changed is not
// trusted.
class NameCache {
public:
    const std::vector<std::string>& namesIn(const std::string& drive)
    {
        struct stat info;
        if (stat(drive.c_str(), &info) != 0) {
            forget();
            return names;
        }
        if (!(drive == folder && sameState(info)))
            read(drive, info);
        return names;
    }

private:
    static constexpr long long SETTLEDNS = 3'000'000'000LL;  // FAT keeps two seconds

    static long long nanoseconds(const timespec& time)
    {
        return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
    }

    bool sameState(const struct stat& info) const
    {
        return settled && info.st_dev == device && info.st_ino == inode &&
               nanoseconds(info.st_mtim) == modified && nanoseconds(info.st_ctim) == changed;
    }

    void read(const std::string& drive, const struct stat& info)
    {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        names = namesLikeTheLog(drive);
        folder = drive;
        device = info.st_dev;
        inode = info.st_ino;
        modified = nanoseconds(info.st_mtim);
        changed = nanoseconds(info.st_ctim);
        settled = nanoseconds(now) - std::max(modified, changed) >= SETTLEDNS;
    }

    void forget()
    {
        names.clear();
        folder.clear();
    }

    std::string folder;
    dev_t device = 0;
    ino_t inode = 0;
    long long modified = 0;
    long long changed = 0;
    bool settled = false;
    std::vector<std::string> names;
};

// The helper looks the log up on every refresh; one drive is all it reads.
NameCache driveNames;

void findName(LogLocation& where)
{
    where.path = where.drive + "/" + std::string(LOGNAME);
    where.watched = {where.path};
    struct stat info;
    if (lstat(where.path.c_str(), &info) == 0)
        return;
    std::vector<DriveEntry> names;
    for (const std::string& name : driveNames.namesIn(where.drive))
        names.push_back({name, writtenAt(where.drive + "/" + name)});
    int chosen = chooseLogEntry(names, where.name);
    if (chosen >= 0)
        where.path = where.drive + "/" + names[chosen].name;
}

}  // namespace

LogLocation lookUpLogInPrefix(const std::string& prefix)
{
    LogLocation where;
    where.rule = LogLocation::Rule::WinePrefix;
    where.prefix = prefix;
    findDrive(where);
    findName(where);
    // Where C: is depends on the link in dosdevices too.
    where.watched.push_back(prefix + "/dosdevices/c:");
    return where;
}

LogLocation lookUpDefaultLog()
{
    std::string prefix = environmentText("WINEPREFIX");
    if (!prefix.empty())
        return lookUpLogInPrefix(prefix);
    // Steam and Heroic name a Proton game's data so, and leave WINEPREFIX
    // to Proton itself, inside the game's process.
    std::string proton = environmentText("STEAM_COMPAT_DATA_PATH");
    if (!proton.empty()) {
        LogLocation where = lookUpLogInPrefix(proton + "/pfx");
        where.rule = LogLocation::Rule::ProtonPrefix;
        return where;
    }
    LogLocation where = lookUpLogInPrefix(environmentText("HOME") + "/.wine");
    where.rule = LogLocation::Rule::HomeWine;
    return where;
}

// The helper finds the log in the Wine prefix it is given, as Wine does.
bool reachDefaultLog(const std::string& path, std::vector<std::pair<std::string, std::string>>& environment)
{
    const std::filesystem::path log = std::filesystem::absolute(path);
    const std::filesystem::path prefix = log.parent_path().parent_path();
    if (log != std::filesystem::path(lookUpLogInPrefix(prefix.string()).path))
        return false;
    environment.emplace_back("WINEPREFIX", prefix.string());
    return true;
}

const char* defaultLogWords()
{
    return "PREFIX/drive_c/helper.log, where the helper looks for it";
}

}  // namespace platform
