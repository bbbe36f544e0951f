// Windows side of the console log's place: C:\helper.log, or the copy of
// it that Windows keeps in the VirtualStore for an old program.
// logplace_posix.cpp finds the log in a Wine prefix's C: drive.
#include "platform/logplace.h"
#include "platform/text.h"
#include "platform/text_windows.h"

#include <windows.h>

namespace platform {

std::string environmentText(const char* name)
{
    std::wstring wideName(name, name + std::char_traits<char>::length(name));
    std::wstring value(256, L'\0');
    for (;;) {
        DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0)
            return "";
        if (length < value.size()) {
            value.resize(length);
            return utf8Text(value);
        }
        value.resize(length);
    }
}

// A 32-bit program without a manifest that may not write in C:\ itself is
// given this folder in its place, without a word; a 64-bit one never sees
// it.
std::string virtualStoreLog()
{
    std::string local = environmentText("LOCALAPPDATA");
    if (local.empty())
        return "";
    return local + "\\VirtualStore\\" + std::string(LOGNAME);
}

namespace {

bool exists(const std::string& path)
{
    std::wstring wide = widePath(path);
    return !wide.empty() && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// A Windows program has no use for a prefix's Linux paths: drive_c is all
// it could name.
LogLocation lookUpLogInPrefix(const std::string& prefix)
{
    LogLocation where;
    where.rule = LogLocation::Rule::WinePrefix;
    where.prefix = prefix;
    where.drive = prefix + "/drive_c";
    where.path = consoleLogIn(prefix);
    where.watched = {where.path};
    return where;
}

LogLocation lookUpDefaultLog()
{
    LogLocation where;
    where.path = FIXEDLOG;
    where.watched = {FIXEDLOG};
    std::string store = virtualStoreLog();
    if (store.empty())
        return where;
    where.watched.push_back(store);
    if (!exists(FIXEDLOG) && exists(store)) {
        where.rule = LogLocation::Rule::VirtualStore;
        where.path = store;
    }
    return where;
}

// A C:\helper.log that is there is the one the helper reads.
bool reachDefaultLog(const std::string& path, std::vector<std::pair<std::string, std::string>>&)
{
    return samePath(path, FIXEDLOG) || samePath(path, lookUpDefaultLog().path);
}

const char* defaultLogWords()
{
    return "C:\\helper.log, the one the helper reads";
}

}  // namespace platform
