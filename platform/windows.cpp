// Windows side of the platform shim.
#include "platform/platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace platform {

std::string consoleLogPath()
{
    return "C:\\helper.log";
}

// ---- files ----------------------------------------------------------------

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

bool isDirectory(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
    if (path.empty() || !requestFor(mode, request))
        return nullptr;
    HANDLE handle = CreateFileA(path.c_str(), request.access, shareAll, nullptr,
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

bool identify(std::FILE* file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE handle = handleOf(file);
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    identity = {info.dwVolumeSerialNumber,
                (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

// Through a handle of its own, opened with the same sharing as every other,
// so it never stands in the game's way. A file that is delete pending cannot
// be opened, and so counts as none.
bool identify(const std::string& path, FileIdentity& identity)
{
    std::FILE* file = openShared(path, "rb");
    if (file == nullptr)
        return false;
    bool told = identify(file, identity);
    std::fclose(file);
    return told;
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
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size))
        return -1;
    return size.QuadPart;
}

std::size_t readAt(std::FILE* file, long long position, char* buffer, std::size_t size)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || position < 0)
        return 0;
    // A read at an offset still moves a synchronous handle's position, which
    // is the stream's; put it back.
    LARGE_INTEGER none = {};
    LARGE_INTEGER kept = {};
    if (!SetFilePointerEx(handle, none, &kept, FILE_CURRENT))
        return 0;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(handle, buffer, wanted, &got, &at))
        got = 0;
    SetFilePointerEx(handle, kept, nullptr, FILE_BEGIN);
    return got;
}

// ---- keyboard -------------------------------------------------------------

namespace {

// Standard input, a console, a pipe or a file, is read by a thread that
// blocks in the read and hands each key over one at a time. No call tells
// everywhere without blocking whether a key is waiting: Wine refuses
// PeekNamedPipe on a piped stdin, and its console for a terminal takes keys
// from the terminal only while a read waits for them.
// The thread and the Keyboard share this; the last one to let go frees it.
struct Channel {
    HANDLE input;  // the thread's own, closed when it ends
    bool console;
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE taken = CONDITION_VARIABLE_INIT;   // the loop took the byte
    CONDITION_VARIABLE filled = CONDITION_VARIABLE_INIT;  // a byte or the end arrived
    bool full = false;     // a byte waits for the loop
    bool ended = false;    // end of input: nothing is ever waiting again
    bool closing = false;  // the Keyboard is gone: stop after this read
    unsigned char byte = 0;
    LONG users = 2;

    Channel(HANDLE input, bool console) : input(input), console(console) {}

    void release()
    {
        if (InterlockedDecrement(&users) == 0)
            delete this;
    }
};

// Returns false once the thread should stop.
bool handOver(Channel& channel, unsigned char byte)
{
    AcquireSRWLockExclusive(&channel.lock);
    channel.byte = byte;
    channel.full = true;
    WakeAllConditionVariable(&channel.filled);
    while (channel.full && !channel.closing)
        SleepConditionVariableSRW(&channel.taken, &channel.lock, INFINITE, 0);
    bool goOn = !channel.closing;
    ReleaseSRWLockExclusive(&channel.lock);
    return goOn;
}

void markEnded(Channel& channel)
{
    AcquireSRWLockExclusive(&channel.lock);
    channel.ended = true;
    ReleaseSRWLockExclusive(&channel.lock);
    WakeAllConditionVariable(&channel.filled);
}

// A key press as the character it types, without echo. Key releases and
// keys that type nothing (arrows, shift) are passed over.
bool readConsoleKey(HANDLE input, unsigned char& key)
{
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputA(input, &record, 1, &got) || got == 0)
            return false;
        const KEY_EVENT_RECORD& press = record.Event.KeyEvent;
        if (record.EventType == KEY_EVENT && press.bKeyDown && press.uChar.AsciiChar != 0) {
            key = static_cast<unsigned char>(press.uChar.AsciiChar);
            return true;
        }
    }
}

// A failed read (a broken pipe) ends the input just as a read of nothing
// (the end of a file) does.
bool readByte(HANDLE input, unsigned char& byte)
{
    DWORD got = 0;
    return ReadFile(input, &byte, 1, &got, nullptr) && got == 1;
}

DWORD WINAPI readInput(void* argument)
{
    Channel& channel = *static_cast<Channel*>(argument);
    for (;;) {
        unsigned char key = 0;
        bool read = channel.console ? readConsoleKey(channel.input, key) : readByte(channel.input, key);
        if (!read || !handOver(channel, key))
            break;
    }
    CloseHandle(channel.input);
    markEnded(channel);
    channel.release();
    return 0;
}

bool isConsole(HANDLE input)
{
    DWORD consoleMode = 0;
    return GetConsoleMode(input, &consoleMode) != 0;
}

}  // namespace

struct Keyboard::State {
    Channel* channel = nullptr;  // null when there is no input
};

Keyboard::Keyboard() : state(new State)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE)
        return;
    // The thread reads through a handle of its own, which stays valid
    // however standard input is closed or replaced meanwhile.
    HANDLE own = nullptr;
    HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, input, process, &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return;
    Channel* channel = new Channel(own, isConsole(own));
    HANDLE thread = CreateThread(nullptr, 0, readInput, channel, 0, nullptr);
    if (thread == nullptr) {
        CloseHandle(own);
        delete channel;
        return;
    }
    CloseHandle(thread);
    state->channel = channel;
}

Keyboard::~Keyboard()
{
    if (Channel* channel = state->channel) {
        AcquireSRWLockExclusive(&channel->lock);
        channel->closing = true;
        ReleaseSRWLockExclusive(&channel->lock);
        WakeAllConditionVariable(&channel->taken);
        channel->release();
    }
    delete state;
}

bool Keyboard::keyWaiting()
{
    Channel* channel = state->channel;
    if (channel == nullptr)
        return false;
    AcquireSRWLockShared(&channel->lock);
    bool full = channel->full;
    ReleaseSRWLockShared(&channel->lock);
    return full;
}

namespace {

int takeByte(Channel& channel)
{
    AcquireSRWLockExclusive(&channel.lock);
    int key = channel.full ? channel.byte : -1;
    channel.full = false;
    ReleaseSRWLockExclusive(&channel.lock);
    WakeAllConditionVariable(&channel.taken);
    return key;
}

}  // namespace

int Keyboard::readKey()
{
    if (!keyWaiting())
        return -1;
    return takeByte(*state->channel);
}

// ---- file watch -----------------------------------------------------------

namespace {

// Change notifications come for the log's directory. For a file the writer
// keeps open they often come only once it closes the file, so one is only a
// hint to look again, and no wait lasts longer than this.
constexpr DWORD HINTMS = 10;

std::string directoryOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return ".";
    // "C:\helper.log" lies in "C:\", not in "C:", the drive's current directory.
    return path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
}

bool channelFull(Channel& channel, bool& ended)
{
    AcquireSRWLockShared(&channel.lock);
    bool full = channel.full;
    ended = channel.ended;
    ReleaseSRWLockShared(&channel.lock);
    return full;
}

// Returns whether a byte came before the time ran out.
bool waitForByte(Channel& channel, DWORD ms)
{
    AcquireSRWLockExclusive(&channel.lock);
    if (!channel.full && !channel.ended)
        SleepConditionVariableSRW(&channel.filled, &channel.lock, ms, 0);
    bool full = channel.full;
    ReleaseSRWLockExclusive(&channel.lock);
    return full;
}

}  // namespace

struct FileWatch::State {
    HANDLE change = INVALID_HANDLE_VALUE;  // none: a wait only sleeps

    // Returns whether a change was signalled within ms, and asks for the
    // next one.
    bool takeChange(DWORD ms)
    {
        if (change == INVALID_HANDLE_VALUE) {
            if (ms > 0)
                Sleep(ms);
            return false;
        }
        if (WaitForSingleObject(change, ms) != WAIT_OBJECT_0)
            return false;
        FindNextChangeNotification(change);
        return true;
    }
};

FileWatch::FileWatch(const std::string& path) : state(new State)
{
    state->change = FindFirstChangeNotificationA(
        directoryOf(path).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
}

FileWatch::~FileWatch()
{
    if (state->change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(state->change);
    delete state;
}

// A change the system recorded before this may still signal once more: a
// hint to look again, which costs one cycle.
void FileWatch::markSeen()
{
    state->takeChange(0);
}

// A key ends the sleep at once; the thread that reads it signals it.
bool FileWatch::wait(int maxMs, const Keyboard* keyboard)
{
    DWORD ms = maxMs < 1 ? 0 : (static_cast<DWORD>(maxMs) < HINTMS ? static_cast<DWORD>(maxMs) : HINTMS);
    const Keyboard::State* keys = keyboard != nullptr ? keyboard->state : nullptr;
    if (keys != nullptr && keys->channel != nullptr) {
        bool ended = false;
        if (channelFull(*keys->channel, ended))
            return true;
        if (!ended)
            return waitForByte(*keys->channel, ms) || state->takeChange(0);
    }
    return state->takeChange(ms);
}

}  // namespace platform
