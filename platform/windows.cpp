// Windows side of the platform shim.
#include "platform/platform.h"
#include "platform/windows_text.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include <chrono>

namespace platform {

LogLocation consoleLogLocation()
{
    return {LogLocation::Rule::Fixed, "C:\\helper.log"};
}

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

// ---- text -----------------------------------------------------------------

namespace {

// A UTF-8 sequence as its lead byte says: its length (0 for a byte that
// leads none) and the range of the byte after the lead. The ranges rule out
// overlong forms, surrogates and code points past U+10FFFF.
struct Lead {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

Lead leadOf(unsigned char byte)
{
    if (byte < 0x80)
        return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Strict UTF-8. A legacy script's accented letters (cp1252 bytes) never
// pass for it, so they are not misread.
bool validUtf8(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Lead lead = leadOf(static_cast<unsigned char>(bytes[at]));
        if (lead.length == 0 || bytes.size() - at < lead.length)
            return false;
        for (std::size_t k = 1; k < lead.length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[at + k]);
            const unsigned char low = k == 1 ? lead.low : 0x80;
            const unsigned char high = k == 1 ? lead.high : 0xBF;
            if (next < low || next > high)
                return false;
        }
        at += lead.length;
    }
    return true;
}

bool decodeWith(std::string_view bytes, UINT codePage, DWORD flags, std::wstring& wide)
{
    wide.clear();
    if (bytes.empty())
        return true;
    if (bytes.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (needed <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(needed));
    return MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), needed) == needed;
}

}  // namespace

bool decodeText(std::string_view bytes, unsigned codePage, std::wstring& wide)
{
    const bool decoded = validUtf8(bytes) ? decodeWith(bytes, CP_UTF8, 0, wide)
                                          : decodeWith(bytes, codePage, MB_ERR_INVALID_CHARS, wide);
    if (!decoded)
        wide.clear();
    return decoded;
}

std::wstring widePath(const std::string& path)
{
    std::wstring wide;
    decodeText(path, CP_ACP, wide);
    return wide;
}

std::string utf8Text(std::wstring_view wide)
{
    std::string text;
    if (wide.empty() || wide.size() > INT_MAX)
        return text;
    const int size = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return text;
    text.resize(static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), needed, nullptr, nullptr);
    return text;
}

// ---- command line and console output --------------------------------------

namespace {

bool allAscii(const wchar_t* text)
{
    for (; *text != L'\0'; ++text) {
        if (*text >= 0x80)
            return false;
    }
    return true;
}

using Splitter = LPWSTR*(WINAPI*)(LPCWSTR, int*);

// Splits the command line as Windows does. shell32 brings half the system
// with it, which would slow every start (under Wine by tens of
// milliseconds), so it is loaded only for a command line that needs it.
LPWSTR* splitCommandLine(LPCWSTR line, int& count)
{
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (shell == nullptr)
        return nullptr;
    FARPROC found = GetProcAddress(shell, "CommandLineToArgvW");
    if (found == nullptr)
        return nullptr;
    Splitter split;
    std::memcpy(&split, &found, sizeof split);
    return split(line, &count);
}

}  // namespace

// An ASCII command line reads the same in every code page, so the C
// library's own argv is taken as it is.
std::vector<std::string> programArguments(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    LPCWSTR line = GetCommandLineW();
    if (line == nullptr || allAscii(line))
        return arguments;
    int count = 0;
    LPWSTR* wide = splitCommandLine(line, count);
    if (wide == nullptr)
        return arguments;
    arguments.clear();
    for (int k = 0; k < count; ++k)
        arguments.push_back(utf8Text(wide[k]));
    LocalFree(wide);
    return arguments;
}

namespace {

// A program started without standard output has no descriptor for it.
HANDLE lookUpConsole(std::FILE* stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return nullptr;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

// Whether standard output or standard error is a console is settled when
// the program starts, and asking costs a round trip to the system (under
// Wine a noticeable share of a line's output); other streams are asked.
HANDLE consoleOf(std::FILE* stream)
{
    if (stream == stdout) {
        static const HANDLE out = lookUpConsole(stdout);
        return out;
    }
    if (stream == stderr) {
        static const HANDLE err = lookUpConsole(stderr);
        return err;
    }
    return lookUpConsole(stream);
}

// What a console is shown for some text: each line's characters, decided
// line by line, and the CR LF that the C library's text mode makes of a
// line feed. Bytes that no code page reads show as replacement marks.
std::wstring shownText(std::string_view text)
{
    std::wstring shown;
    std::wstring line;
    for (;;) {
        const std::size_t end = text.find('\n');
        const std::string_view bytes = text.substr(0, end);
        if (!decodeText(bytes, CP_ACP, line))
            decodeWith(bytes, CP_ACP, 0, line);
        shown += line;
        if (end == std::string_view::npos)
            return shown;
        shown += L"\r\n";
        text.remove_prefix(end + 1);
    }
}

void writeConsole(HANDLE console, std::wstring_view shown)
{
    // Consoles take a limited amount in one call.
    constexpr std::size_t piece = 8192;
    while (!shown.empty()) {
        DWORD wrote = 0;
        const DWORD size = static_cast<DWORD>(shown.size() < piece ? shown.size() : piece);
        if (!WriteConsoleW(console, shown.data(), size, &wrote, nullptr) || wrote == 0)
            return;
        shown.remove_prefix(wrote);
    }
}

}  // namespace

void writeOutput(std::FILE* stream, std::string_view text)
{
    HANDLE console = consoleOf(stream);
    if (console == nullptr) {
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
        return;
    }
    // What went through the stream before comes first.
    std::fflush(stream);
    writeConsole(console, shownText(text));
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
    // Set while a byte waits, so that an idle wait can sleep on it together
    // with the log's change notification.
    HANDLE arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE taken = CONDITION_VARIABLE_INIT;   // the loop took the byte
    CONDITION_VARIABLE filled = CONDITION_VARIABLE_INIT;  // a byte or the end arrived
    bool full = false;     // a byte waits for the loop
    bool ended = false;    // end of input: nothing is ever waiting again
    bool closing = false;  // the Keyboard is gone: stop after this read
    unsigned char byte = 0;
    LONG users = 2;

    Channel(HANDLE input, bool console) : input(input), console(console) {}
    ~Channel()
    {
        if (arrived != nullptr)
            CloseHandle(arrived);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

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
    if (channel.arrived != nullptr)
        SetEvent(channel.arrived);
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
    bool asked = false;          // keyWaiting() has been called
};

namespace {

// Keys that wait in standard input when the helper starts are waiting for
// its first cycle, as they are where the system can tell without a read:
// the first question gives the reading thread a moment to fetch one.
constexpr DWORD FIRSTKEYMS = 50;

void awaitFirstByte(Channel& channel)
{
    AcquireSRWLockExclusive(&channel.lock);
    if (!channel.full && !channel.ended)
        SleepConditionVariableSRW(&channel.filled, &channel.lock, FIRSTKEYMS, 0);
    ReleaseSRWLockExclusive(&channel.lock);
}

}  // namespace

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
    if (!state->asked) {
        state->asked = true;
        awaitFirstByte(*channel);
    }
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
    if (channel.arrived != nullptr)
        ResetEvent(channel.arrived);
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
// keeps open a file system may send them only when the writer closes it or
// its cache is flushed, so the wait also looks at the file itself, through
// its path: BUSYMS after a change it saw, then ever less often while the
// file stays quiet. Once a look has found a change that no notification
// told of within CONFIRMMS, it goes on looking every QUIETMS however quiet
// the file is; until then a quiet file is left to the notifications and to
// the caller's own timeout, so that where they work (under Wine, and for a
// writer that closes the file) an idle wait costs next to nothing.
constexpr int BUSYMS = 1;
constexpr int QUIETMS = 16;
constexpr int CONFIRMMS = 50;
// Until then a look at a quiet file, to find out whether a change came
// that no notification told of, is taken only this often.
constexpr int TRUSTEDMS = 1000;

// A plain wait ends only at the system's timer tick, by default every
// 15.6 ms; a shorter one needs a timer of its own.
constexpr int TICKMS = 16;

// Not in every SDK's headers; Windows 10 1803 and later know it.
constexpr DWORD HIGHRESOLUTIONTIMER = 0x00000002;

using Clock = std::chrono::steady_clock;

std::string directoryOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return ".";
    // "C:\helper.log" lies in "C:\", not in "C:", the drive's current directory.
    return path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
}

// What a look at the file through its path tells: its size and last write
// as the file system has them now, even while the writer holds it open, and
// whether it is there at all (a file made anew differs too).
struct Stamp {
    bool exists = false;
    unsigned long long size = 0;
    unsigned long long written = 0;

    bool operator==(const Stamp&) const = default;
};

unsigned long long joined(DWORD high, DWORD low)
{
    return (static_cast<unsigned long long>(high) << 32) | low;
}

Stamp stampOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return Stamp{};
    return Stamp{true, joined(data.nFileSizeHigh, data.nFileSizeLow),
                 joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

// The keyboard's event while a key may still come: after the end of the
// input nothing can, and the wait must not watch it. Null without one.
HANDLE keyEvent(Channel* channel)
{
    if (channel == nullptr)
        return nullptr;
    AcquireSRWLockShared(&channel->lock);
    bool live = channel->full || !channel->ended;
    ReleaseSRWLockShared(&channel->lock);
    return live ? channel->arrived : nullptr;
}

}  // namespace

struct FileWatch::State {
    std::wstring path;
    HANDLE change = INVALID_HANDLE_VALUE;  // none: only the looks at the file
    // Keeps an interval shorter than a tick short where the system has it.
    HANDLE timer = nullptr;
    Stamp seen;
    int interval = BUSYMS;
    // A notification has told of a change since the last look: the next
    // look takes the file as it finds it, since the caller reads the file
    // after the wake-up anyway.
    bool stale = false;
    // Notifications have been seen to miss a change: look often for good.
    bool lookOften = false;
    // A look found a change at this time, and no notification has told of
    // it yet.
    bool unconfirmed = false;
    Clock::time_point foundAt;
    Clock::time_point lookedAt;

    // Whether the file changed since the last look.
    bool looked()
    {
        lookedAt = Clock::now();
        Stamp now = stampOf(path);
        bool changed = !stale && !(now == seen);
        seen = now;
        stale = false;
        if (changed && !lookOften && !unconfirmed) {
            unconfirmed = true;
            foundAt = Clock::now();
        }
        return changed;
    }

    bool busy()
    {
        interval = BUSYMS;
        return true;
    }

    // The next notification is asked for before the caller reads the file:
    // Wine drops a change made between a notification and the asking, so a
    // write while the caller reads would otherwise wait for its timeout.
    // Every change is then either before the read or told by the next one.
    void notified()
    {
        FindNextChangeNotification(change);
        stale = true;
        unconfirmed = false;
    }

    // A change a look found has had its time for a notification to follow.
    // One that came is left for the wait to take: it may also tell of a
    // newer change.
    void judge()
    {
        if (!unconfirmed || Clock::now() - foundAt < std::chrono::milliseconds(CONFIRMMS))
            return;
        if (WaitForSingleObject(change, 0) != WAIT_OBJECT_0)
            lookOften = true;
        unconfirmed = false;
    }

    bool trusted() const { return interval >= QUIETMS && !lookOften; }

    // A quiet file where notifications can be trusted is looked at only
    // now and then.
    bool due() const { return !trusted() || Clock::now() - lookedAt >= std::chrono::milliseconds(TRUSTEDMS); }

    // How long to sleep before the next look, at most left: in a quiet file
    // where notifications can be trusted, the whole time.
    int pause(long long left) const
    {
        if (left <= 0)
            return 0;
        return static_cast<int>(trusted() || left < interval ? left : interval);
    }

    void backOff() { interval = interval * 2 < QUIETMS ? interval * 2 : QUIETMS; }

    // Sleeps for at most ms on the handles, leaving room for one more.
    // Returns what ended the sleep, WAIT_TIMEOUT for the time.
    DWORD sleep(HANDLE* handles, DWORD count, int ms)
    {
        if (timer != nullptr && ms > 0 && ms < TICKMS) {
            LARGE_INTEGER due;
            due.QuadPart = -10000LL * ms;  // relative, in units of 100 ns
            if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
                handles[count] = timer;
                DWORD woke = WaitForMultipleObjects(count + 1, handles, FALSE, static_cast<DWORD>(ms + TICKMS));
                CancelWaitableTimer(timer);
                return woke == WAIT_OBJECT_0 + count ? WAIT_TIMEOUT : woke;
            }
        }
        if (count == 0) {
            Sleep(static_cast<DWORD>(ms));
            return WAIT_TIMEOUT;
        }
        DWORD woke = WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(ms));
        if (woke == WAIT_FAILED)
            Sleep(static_cast<DWORD>(ms));
        return woke;
    }
};

FileWatch::FileWatch(const std::string& path) : state(new State)
{
    state->path = widePath(path);
    state->change = FindFirstChangeNotificationW(
        widePath(directoryOf(path)).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    state->lookOften = state->change == INVALID_HANDLE_VALUE;
    state->timer = CreateWaitableTimerExW(nullptr, nullptr, HIGHRESOLUTIONTIMER, TIMER_ALL_ACCESS);
    state->seen = stampOf(state->path);
}

FileWatch::~FileWatch()
{
    if (state->change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(state->change);
    if (state->timer != nullptr)
        CloseHandle(state->timer);
    delete state;
}

// Nothing to do, so that a refresh costs no call to the system here: a
// notification or a look may still report a change made before this, a
// hint to look again that costs one cycle.
void FileWatch::markSeen()
{
}

// One wait on the notification, the key and the clock at once; before it
// and between its sleeps a look at the file, so that a change no
// notification tells of still ends the wait.
bool FileWatch::wait(int maxMs, const Keyboard* keyboard)
{
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(maxMs < 0 ? 0 : maxMs);
    HANDLE handles[3];
    DWORD count = 0;
    bool notifications = state->change != INVALID_HANDLE_VALUE;
    if (notifications) {
        state->judge();
        handles[count++] = state->change;
    }
    HANDLE key = keyEvent(keyboard != nullptr ? keyboard->state->channel : nullptr);
    if (key != nullptr)
        handles[count++] = key;
    for (bool look = state->due() || maxMs <= 0;; look = true) {
        if (look && state->looked())
            return state->busy();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        int ms = state->pause(left);
        bool last = ms >= left;
        DWORD woke = state->sleep(handles, count, ms);
        if (notifications && woke == WAIT_OBJECT_0) {
            state->notified();
            return state->busy();
        }
        if (key != nullptr && woke == WAIT_OBJECT_0 + count - 1)
            return true;
        // A sleep meant to last to the end ends the wait, however near the
        // clock says the end still is.
        if (last)
            return false;
        state->backOff();
    }
}


struct NameWatch::State {
    HANDLE change = INVALID_HANDLE_VALUE;  // none: every answer is yes
    bool asked = false;
};

NameWatch::NameWatch(const std::string& path) : state(new State)
{
    state->change =
        FindFirstChangeNotificationW(widePath(directoryOf(path)).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
}

NameWatch::~NameWatch()
{
    if (state->change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(state->change);
    delete state;
}

// The system keeps a change made before the notification is asked for
// again, so asking at once leaves nothing out.
bool NameWatch::mayHaveChanged()
{
    if (state->change == INVALID_HANDLE_VALUE || !state->asked) {
        state->asked = true;
        return true;
    }
    if (WaitForSingleObject(state->change, 0) == WAIT_TIMEOUT)
        return false;
    FindNextChangeNotification(state->change);
    return true;
}

void NameWatch::lookAgain()
{
    state->asked = false;
}

}  // namespace platform
