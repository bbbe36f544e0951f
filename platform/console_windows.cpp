// Windows side of the command line and console output: the wide command
// line as UTF-8, and a console shown characters rather than bytes.
// console_posix.cpp takes both as the bytes they are.
#include "platform/console.h"
#include "platform/text_windows.h"
#include "platform/wine_windows.h"

#include <windows.h>

#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace platform {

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

}  // namespace

int consoleColumns(std::FILE* stream)
{
    HANDLE console = consoleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

namespace {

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

bool showsOnConsole(std::FILE* stream)
{
    return consoleOf(stream) != nullptr;
}

void useBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

namespace {

HANDLE consoleInput()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != INVALID_HANDLE_VALUE && input != nullptr && GetConsoleMode(input, &mode) ? input : nullptr;
}

using VisibilityTest = BOOL(WINAPI*)(HWND);

// user32 would slow every start, so it is loaded only here, at the end.
bool windowShown(HWND window)
{
    if (window == nullptr)
        return false;
    HMODULE user = LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    FARPROC found = user == nullptr ? nullptr : GetProcAddress(user, "IsWindowVisible");
    if (found == nullptr)
        return false;
    VisibilityTest visible;
    std::memcpy(&visible, &found, sizeof visible);
    return visible(window) != FALSE;
}

ConsoleFacts consoleFacts()
{
    ConsoleFacts facts;
    DWORD processes[2];
    facts.processes = GetConsoleProcessList(processes, 2);
    facts.inputIsConsole = consoleInput() != nullptr;
    facts.outputIsConsole = consoleOf(stdout) != nullptr;
    facts.wine = underWine();
    // Only Wine's answer is needed, and asking loads user32.
    if (facts.wine && facts.processes == 1)
        facts.windowShown = windowShown(GetConsoleWindow());
    return facts;
}

bool typesNothing(WORD key)
{
    switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// Keys pressed while the program ran must not close the window unread.
void waitForKey(HANDLE input)
{
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0)
            return;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (record.EventType == KEY_EVENT && key.bKeyDown && !typesNothing(key.wVirtualKeyCode))
            return;
    }
}

}  // namespace

void holdOwnConsole(int settleMs)
{
    for (int waited = 0;; waited += 20) {
        const ConsoleFacts facts = consoleFacts();
        if (consoleIsOwn(facts))
            break;
        // Only a console that the keys and the lines use may yet become
        // the program's own.
        if (!facts.inputIsConsole || !facts.outputIsConsole || waited >= settleMs)
            return;
        Sleep(20);
    }
    writeOutput(stdout, "Press any key to close this window.\n");
    waitForKey(consoleInput());
}

}  // namespace platform
