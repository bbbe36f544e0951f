// Windows side of the files: handles that share everything with the game,
// identities, delete pending and reads at a position.
// files_posix.cpp does the same with plain open(), stat() and pread().
#include "platform/files.h"
#include "platform/text_windows.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace platform {

// Windows has no cheap question for this; a probe that the system removes
// as soon as it is closed answers it.
bool canCreateIn(const std::string& directory)
{
    std::string probe = directory + "\\vostrel-probe-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    HANDLE handle = CreateFileW(widePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

namespace {

// The game holds the console log and the command file open while we use
// them, and may rename or delete them; every handle we take lets it.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Large enough that a whole line goes out in one write, even a line longer
// than the C library's default buffer.
constexpr std::size_t writeBuffer = 1 << 16;

struct OpenRequest {
    DWORD access;
    DWORD disposition;
    int crtFlags;
};

bool requestFor(const char* mode, OpenRequest& request)
{
    switch (mode[0]) {
    case 'r':
        request = {GENERIC_READ, OPEN_EXISTING, _O_RDONLY};
        return true;
    case 'w':
        // Emptied in place rather than created anew, so the file stays the
        // one the game has open and keeps its attributes.
        request = {GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY};
        return true;
    case 'a':
        // Without the right to write at a position, every write lands at
        // the end, wherever another writer has moved it.
        request = {FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, _O_WRONLY | _O_APPEND};
        return true;
    default:
        return false;
    }
}

// Only the attributes: the full information also names the file, which
// under Wine means a look through every drive letter on each open.
bool isDirectory(HANDLE handle)
{
    FILE_BASIC_INFO info;
    return GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) &&
           (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool empty(HANDLE handle)
{
    LARGE_INTEGER start = {};
    return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

// Devices such as NUL or CON are used as they are; a file on disk must not
// be a directory, and for "w" it must be emptied.
bool usable(HANDLE handle, const char* mode)
{
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return true;
    if (isDirectory(handle))
        return false;
    return mode[0] != 'w' || empty(handle);
}

std::FILE* wrap(HANDLE handle, const OpenRequest& request, const char* mode)
{
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), request.crtFlags | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (file == nullptr) {
        _close(fd);
        return nullptr;
    }
    if (mode[0] != 'r')
        std::setvbuf(file, nullptr, _IOFBF, writeBuffer);
    return file;
}

}  // namespace

std::FILE* openShared(const std::string& path, const char* mode)
{
    OpenRequest request;
    const std::wstring wide = widePath(path);
    if (wide.empty() || !requestFor(mode, request))
        return nullptr;
    HANDLE handle = CreateFileW(wide.c_str(), request.access, shareAll, nullptr,
                                request.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    if (!usable(handle, mode)) {
        CloseHandle(handle);
        return nullptr;
    }
    return wrap(handle, request, mode);
}

namespace {

HANDLE handleOf(std::FILE* file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

}  // namespace

// A directory is refused by openShared already; a pipe, a console or a
// device such as NUL is no file on disk.
std::FILE* openRegular(const std::string& path)
{
    std::FILE* file = openShared(path, "rb");
    if (file != nullptr && GetFileType(handleOf(file)) != FILE_TYPE_DISK) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

namespace {

bool identifyHandle(HANDLE handle, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    identity = {info.dwVolumeSerialNumber,
                (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace

bool identify(std::FILE* file, FileIdentity& identity)
{
    return identifyHandle(handleOf(file), identity);
}

// Through a handle of its own, opened with the same sharing as every other
// and no right to read, so it never stands in the game's way. A file that
// is delete pending cannot be opened, and so counts as none; nor can a
// directory.
bool identify(const std::string& path, FileIdentity& identity)
{
    HANDLE handle = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool told = identifyHandle(handle, identity);
    CloseHandle(handle);
    return told;
}

// Not GetFileInformationByHandle: for the volume's serial number Wine asks
// its mount manager, a round trip through two other processes.
bool stampHeld(std::FILE* file, HeldFileStamp& stamp)
{
    HANDLE handle = handleOf(file);
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    if (handle == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return false;
    stamp.size = standard.EndOfFile.QuadPart;
    stamp.written = basic.LastWriteTime.QuadPart;
    return true;
}

bool deletePending(std::FILE* file)
{
    FILE_STANDARD_INFO info;
    HANDLE handle = handleOf(file);
    return handle != INVALID_HANDLE_VALUE &&
           GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

long long fileSize(std::FILE* file)
{
    HANDLE handle = handleOf(file);
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size))
        return -1;
    return size.QuadPart;
}

namespace {

bool writeAll(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD wanted = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD put = 0;
        if (!WriteFile(handle, bytes.data(), wanted, &put, nullptr) || put == 0)
            return false;
        bytes.remove_prefix(put);
    }
    return true;
}

// The handle may only append, which cannot shorten a file: a second one
// onto the same file, with the right to write, moves its end.
void cutBack(HANDLE handle, long long size)
{
    HANDLE writer = ReOpenFile(handle, GENERIC_WRITE, shareAll, 0);
    if (writer == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER end;
    end.QuadPart = size;
    if (SetFilePointerEx(writer, end, nullptr, FILE_BEGIN))
        SetEndOfFile(writer);
    CloseHandle(writer);
}

}  // namespace

// Straight through the handle, so that no part of the bytes waits in the
// stream's buffer for a close that may fail. A file on disk that had some
// of them is cut back to its size before.
bool appendWhole(std::FILE* file, std::string_view bytes)
{
    HANDLE handle = handleOf(file);
    LARGE_INTEGER before;
    bool sized = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
                 GetFileSizeEx(handle, &before);
    bool written = handle != INVALID_HANDLE_VALUE && writeAll(handle, bytes);
    if (!written && sized)
        cutBack(handle, before.QuadPart);
    return std::fclose(file) == 0 && written;
}

std::size_t readAt(std::FILE* file, long long position, char* buffer, std::size_t size)
{
    HANDLE handle = handleOf(file);
    if (handle == INVALID_HANDLE_VALUE || position < 0)
        return 0;
    // The handle's position is the stream's: moved for the read and put
    // back. (A read that names its offset would not need the seeks, but
    // under Wine it costs a round trip to the server, thirty times theirs.)
    LARGE_INTEGER none = {};
    LARGE_INTEGER kept = {};
    if (!SetFilePointerEx(handle, none, &kept, FILE_CURRENT))
        return 0;
    LARGE_INTEGER at;
    at.QuadPart = position;
    DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !ReadFile(handle, buffer, wanted, &got, nullptr))
        got = 0;
    SetFilePointerEx(handle, kept, nullptr, FILE_BEGIN);
    return got;
}

// The C library's stat tells whole seconds only; the system's own time of
// the last write counts in tenths of a microsecond.
FileStamp stampOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data))
        return FileStamp{};
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.written = static_cast<long long>(
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    return stamp;
}

// FILETIME counts 100 ns.
long long fileClockSecondsAgo(int seconds)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const long long ticks = static_cast<long long>(
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return ticks - seconds * 10'000'000LL;
}

}  // namespace platform
