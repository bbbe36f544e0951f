// Windows side of the disk: a script's file is reached one step at a time
// from its folder, refusing every link and junction on the way, and the
// handle's final path, after short names, must lie in the folder's own.
// disk_posix.cpp lets the kernel keep the open beneath the folder.
#include "platform/disk.h"
#include "platform/disk_system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <map>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_windows.h"

namespace platform {

namespace {

constexpr const char* THROUGHLINK = "it goes through a link or a junction";
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t writeBuffer = 1 << 16;

// A handle that closes itself.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle(handle) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    void reset(HANDLE other)
    {
        if (valid())
            CloseHandle(handle);
        handle = other;
    }
    HANDLE release()
    {
        HANDLE held = handle;
        handle = INVALID_HANDLE_VALUE;
        return held;
    }

private:
    HANDLE handle;
};

// A folder or a step on the way, opened as itself, never as what a link
// or a junction there points to.
HANDLE openStep(const std::wstring& path)
{
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Links and junctions stand for another name; a file that OneDrive keeps
// in the cloud is a reparse point too, but no link.
bool isLink(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO info;
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
           (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(info.ReparseTag);
}

bool isDirectory(HANDLE handle)
{
    FILE_BASIC_INFO info;
    return GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) &&
           (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The handle's path after every link, junction and short name, as
// \\?\C:\... or \\?\UNC\...; empty when it cannot be told.
std::wstring finalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

bool equalNames(std::wstring_view one, std::wstring_view other)
{
    return CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

bool liesIn(const std::wstring& file, const std::wstring& folder)
{
    if (folder.empty() || file.size() <= folder.size() + 1)
        return false;
    bool separated = folder.back() == L'\\' || file[folder.size()] == L'\\';
    return separated && equalNames(std::wstring_view(file).substr(0, folder.size()), folder);
}

std::FILE* streamOf(HANDLE handle, WriteMode mode)
{
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY |
                                                                   (mode == WriteMode::Add ? _O_APPEND : 0));
    if (fd == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode == WriteMode::Add ? "ab" : "wb");
    if (file == nullptr) {
        _close(fd);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, writeBuffer);
    return file;
}

// Without the right to write at a position, every append lands at the end,
// wherever another writer has moved it. Nothing is emptied before the file
// is known to be the right one.
HANDLE openTarget(const std::wstring& path, WriteMode mode, DWORD disposition = OPEN_ALWAYS)
{
    DWORD access = (mode == WriteMode::Add ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE) | FILE_READ_ATTRIBUTES;
    return CreateFileW(path.c_str(), access, shareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool emptied(HANDLE handle)
{
    LARGE_INTEGER start = {};
    return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

Opened refused(const char* reason)
{
    Opened opened;
    opened.refusal = reason;
    return opened;
}

// The file is the one to write: no directory, one name, emptied when
// asked. A device, which only a further folder can lead to (Wine's
// Z:\dev), is written as it is, as on POSIX.
Opened finish(Handle& file, WriteMode mode)
{
    Opened opened;
    bool onDisk = GetFileType(file.get()) == FILE_TYPE_DISK;
    // The standard information, not GetFileInformationByHandle, which also
    // asks for the volume's serial number: under Wine a call to its mount
    // manager on every statement.
    FILE_STANDARD_INFO info;
    if (onDisk && !GetFileInformationByHandleEx(file.get(), FileStandardInfo, &info, sizeof info))
        return opened;
    if (onDisk && info.Directory)
        return opened;
    if (onDisk && info.NumberOfLinks > 1)
        return refused(HARDLINKED);
    if (onDisk && mode == WriteMode::Empty && !emptied(file.get()))
        return opened;
    if (std::FILE* stream = streamOf(file.release(), mode))
        opened.file = std::make_unique<StreamFile>(stream);
    return opened;
}

bool isSeparator(wchar_t ch)
{
    return ch == L'/' || ch == L'\\';
}

// The folder a file would be made in is the folder itself or lies in it.
bool parentLiesIn(const std::wstring& path, const std::wstring& folder)
{
    std::size_t last = path.find_last_of(L"/\\");
    Handle parent(openStep(path.substr(0, last)));
    if (!parent.valid())
        return true;  // the file cannot be made there either
    std::wstring parentPath = finalPath(parent.get());
    return equalNames(parentPath, folder) || liesIn(parentPath, folder);
}

// One made just now for a path that turned out to lead elsewhere goes
// again: it is empty, and nobody else knew of it.
void removeIfMade(Handle& file, bool made)
{
    if (!made)
        return;
    std::wstring where = finalPath(file.get());
    file.reset(INVALID_HANDLE_VALUE);
    if (!where.empty())
        DeleteFileW(where.c_str());
}

// Opens the file, making it only in a folder that passes; made tells
// whether it was made. (Windows opens a link to nothing itself, as a
// reparse point; under Wine a link of the host to nothing is not there at
// all, and what it points to is made: the caller finds out from the
// handle.)
HANDLE openOrMake(const std::wstring& path, WriteMode mode, const std::wstring& folder, bool& made,
                  std::string& refusal)
{
    made = false;
    HANDLE file = openTarget(path, mode, OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE)
        return file;
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
        return INVALID_HANDLE_VALUE;
    if (!folder.empty() && !parentLiesIn(path, folder)) {
        refusal = LEADSOUT;
        return INVALID_HANDLE_VALUE;
    }
    // It was not there a moment ago. Only a file this open made is ever
    // removed again, so one that appeared since is opened as it is.
    file = openTarget(path, mode, CREATE_NEW);
    made = file != INVALID_HANDLE_VALUE;
    if (made || GetLastError() != ERROR_FILE_EXISTS)
        return file;
    file = openTarget(path, mode, OPEN_EXISTING);
    // There for making, missing for opening: under Wine, a link of the host
    // that leads to nothing.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        refusal = LEADSOUT;
    return file;
}

// Every step before the last, from the folder on: none may be a link.
// False when one is, or cannot be opened (then refusal stays empty).
bool walkSteps(const std::wstring& folder, const std::wstring& rest, std::string& refusal)
{
    for (std::size_t at = 0; at < rest.size(); ++at) {
        if (!isSeparator(rest[at]))
            continue;
        Handle step(openStep(folder + L"\\" + rest.substr(0, at)));
        if (!step.valid())
            return false;
        if (isLink(step.get())) {
            refusal = THROUGHLINK;
            return false;
        }
    }
    return true;
}

std::wstring folderPathOf(const std::string& folderName)
{
    return folderName.empty() ? L"." : widePath(folderName);
}

// The folder's own final path; empty when it cannot be told.
std::wstring finalPathOfFolder(const std::wstring& folderPath)
{
    Handle folder(folderPath.empty() ? INVALID_HANDLE_VALUE
                                     : CreateFileW(folderPath.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return folder.valid() ? finalPath(folder.get()) : std::wstring();
}

// inFolder: the folder's final path, which the file's must lie in.
Opened openBeneathFolder(const std::wstring& folderPath, const std::wstring& inFolder, const std::string& rest,
                         WriteMode mode)
{
    const std::wstring restPath = widePath(rest);
    if (inFolder.empty() || restPath.empty())
        return {};
    Opened opened;
    if (!walkSteps(folderPath, restPath, opened.refusal))
        return opened;
    const std::wstring path = folderPath + L"\\" + restPath;
    bool made = false;
    Handle file(openOrMake(path, mode, inFolder, made, opened.refusal));
    if (!file.valid())
        return opened;
    if (isLink(file.get())) {
        removeIfMade(file, made);
        return refused(THROUGHLINK);
    }
    if (!liesIn(finalPath(file.get()), inFolder)) {
        removeIfMade(file, made);
        return refused(LEADSOUT);
    }
    return finish(file, mode);
}

std::string nameOf(const std::string& path)
{
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Under Wine a link of the host is no reparse point, but the handle's final
// path is where it leads. folderPath: the final path of the folder the
// command file's path names.
bool landsElsewhere(HANDLE file, const std::string& path, std::wstring folderPath)
{
    std::wstring filePath = finalPath(file);
    if (folderPath.empty() || filePath.empty())
        return false;
    if (folderPath.back() != L'\\')
        folderPath += L'\\';
    return !equalNames(filePath, folderPath + widePath(nameOf(path)));
}

class SystemDisk : public FolderDisk {
public:
    using FolderDisk::FolderDisk;

    Opened openCommandFile(const std::string& path, WriteMode mode) override
    {
        const std::wstring wide = widePath(path);
        bool made = false;
        std::string refusal;
        Handle file(wide.empty() ? INVALID_HANDLE_VALUE : openOrMake(wide, mode, L"", made, refusal));
        if (!refusal.empty())
            return refused(COMMANDFILEISLINK);
        if (!file.valid())
            return {};
        if (GetFileType(file.get()) == FILE_TYPE_DISK && (isLink(file.get()) || leadsElsewhere(file.get(), path, mode))) {
            removeIfMade(file, made);
            return refused(COMMANDFILEISLINK);
        }
        Opened opened = finish(file, mode);
        if (!opened.refusal.empty())
            opened.refusal = COMMANDFILEISLINK;
        return opened;
    }

protected:
    Opened openBeneath(const std::string& folder, const std::string& rest, WriteMode mode) override
    {
        const std::wstring folderPath = folderPathOf(folder);
        return openBeneathFolder(folderPath, finalPathOf(folderPath), rest, mode);
    }

private:
    // A final path costs Wine a look through every drive: each folder's is
    // looked up once, and whether the command file leads elsewhere once a
    // pass, when it is emptied (a statement's write then only asks whether
    // it is a link).
    const std::wstring& finalPathOf(const std::wstring& folderPath)
    {
        auto found = folderPaths.find(folderPath);
        if (found == folderPaths.end() || found->second.empty())
            found = folderPaths.insert_or_assign(folderPath, finalPathOfFolder(folderPath)).first;
        return found->second;
    }

    bool leadsElsewhere(HANDLE file, const std::string& path, WriteMode mode)
    {
        auto found = commandFileElsewhere.find(path);
        if (mode == WriteMode::Empty || found == commandFileElsewhere.end())
            found = commandFileElsewhere
                        .insert_or_assign(path, landsElsewhere(file, path, finalPathOf(widePath(directoryOf(path)))))
                        .first;
        return found->second;
    }

    std::map<std::wstring, std::wstring> folderPaths;
    std::map<std::string, bool> commandFileElsewhere;
};

}  // namespace

bool checkFurtherFolder(const std::string& folder, std::string& reason)
{
    const std::wstring wide = widePath(folder);
    Handle handle(wide.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid() || !isDirectory(handle.get())) {
        reason = NOFOLDER;
        return false;
    }
    // \\?\C:\ or \\?\UNC\host\share\, the top of a drive or a share.
    std::wstring path = finalPath(handle.get());
    std::size_t steps = 0;
    for (std::size_t at = 4; at < path.size(); ++at)
        steps += path[at] == L'\\' && at + 1 < path.size();
    bool share = path.rfind(L"\\\\?\\UNC\\", 0) == 0;
    if (path.empty() || steps < (share ? 3u : 1u)) {
        reason = "it is the top of a drive, which would let a script write anywhere";
        return false;
    }
    return true;
}

std::unique_ptr<Disk> systemDisk(std::vector<std::string> furtherFolders)
{
    return std::make_unique<SystemDisk>(furtherFolders);
}

}  // namespace platform
