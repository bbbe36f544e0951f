// The console log in a Wine prefix, found as Wine finds C:\helper.log.
#include "platform/logplace.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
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

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Wine's C: drive is wherever dosdevices/c: links to; drive_c is only what
// wineboot links it to. The usual link costs one readlink() and no more,
// since every refresh looks the log up.
void findDrive(LogLocation& where)
{
    where.drive = where.prefix + "/drive_c";
    std::string link = where.prefix + "/dosdevices/c:";
    char target[4096];
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target))
        return;
    if (std::string_view(target, static_cast<std::size_t>(length)) == USUALDRIVE)
        return;
    if (!isDirectory(link))
        return;
    std::error_code error, usual;
    std::filesystem::path resolved = std::filesystem::canonical(link, error);
    if (error || resolved == std::filesystem::canonical(where.drive, usual))
        return;
    where.drive = resolved.string();
    where.driveLinked = true;
}

long long writtenAt(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

// The names in the drive equal to helper.log in any letter case, with
// their times. Read only when helper.log itself is not there.
std::vector<DriveEntry> namesLikeTheLog(const std::string& drive)
{
    std::vector<DriveEntry> found;
    DIR* folder = opendir(drive.c_str());
    if (folder == nullptr)
        return found;
    while (const dirent* entry = readdir(folder)) {
        if (isLogNameInAnyCase(entry->d_name))
            found.push_back({entry->d_name, writtenAt(drive + "/" + entry->d_name)});
    }
    closedir(folder);
    return found;
}

void findName(LogLocation& where)
{
    where.path = where.drive + "/" + std::string(LOGNAME);
    where.watched = {where.path};
    struct stat info;
    if (lstat(where.path.c_str(), &info) == 0)
        return;
    std::vector<DriveEntry> names = namesLikeTheLog(where.drive);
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
    return where;
}

LogLocation lookUpDefaultLog()
{
    std::string prefix = environmentText("WINEPREFIX");
    if (!prefix.empty())
        return lookUpLogInPrefix(prefix);
    LogLocation where = lookUpLogInPrefix(environmentText("HOME") + "/.wine");
    where.rule = LogLocation::Rule::HomeWine;
    return where;
}

}  // namespace platform
