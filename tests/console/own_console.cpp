// Starts a program in a console of its own, as a double-click in Explorer
// does, and checks that once it has ended by itself its window waits for a
// key: it shows the program's last line, then "Press any key to close this
// window.", and the program ends at the first key.
//
//     vostrel-own-console PROGRAM TEXT [ARGUMENT...]
//
// TEXT is a line the program prints before the prompt; "-" says instead
// that the program must end by itself, soon and with exit status 0, as the
// helper with --game does after the game's normal end. Exit status 0 when
// all holds, 1 when not, 77 when Wine has no display to show a console
// window on.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::wstring PROMPT = L"Press any key to close this window.";

bool underWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());  // the arguments are ASCII
}

std::string quotedCommand(int argc, char** argv)
{
    std::string command = "\"" + std::string(argv[1]) + "\"";
    for (int k = 3; k < argc; ++k)
        command += " \"" + std::string(argv[k]) + "\"";
    return command;
}

// A fresh folder, so that no script or command file of an earlier run is
// found.
std::string scratchFolder()
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "vostrel-own-console-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The text of the console's screen, row after row.
std::wstring screenText()
{
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return L"";
    CONSOLE_SCREEN_BUFFER_INFO info;
    std::wstring text;
    if (GetConsoleScreenBufferInfo(out, &info)) {
        DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y + 1);
        text.resize(cells);
        DWORD got = 0;
        ReadConsoleOutputCharacterW(out, text.data(), cells, COORD{0, 0}, &got);
        text.resize(got);
    }
    CloseHandle(out);
    return text;
}

bool pressKey()
{
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    INPUT_RECORD records[2] = {};
    for (int k = 0; k < 2; ++k) {
        KEY_EVENT_RECORD& key = records[k].Event.KeyEvent;
        records[k].EventType = KEY_EVENT;
        key.bKeyDown = k == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = 'X';
        key.uChar.UnicodeChar = L'x';
    }
    DWORD wrote = 0;
    bool pressed = WriteConsoleInputW(in, records, 2, &wrote) && wrote == 2;
    CloseHandle(in);
    return pressed;
}

// For the report: the screen's rows without their trailing blanks.
std::string shown(const std::wstring& screen)
{
    std::string text;
    for (wchar_t ch : screen)
        text += ch < 0x80 ? static_cast<char>(ch) : '?';
    return text;
}

// Attached to the program's console, waits for the prompt and presses a
// key. Returns what went wrong, or nothing.
std::string promptAndKey(const PROCESS_INFORMATION& started, const std::wstring& text)
{
    // Attached, this program would share the console and the program would
    // rightly not wait: it is left to reach its prompt alone first.
    if (WaitForSingleObject(started.hProcess, 4000) != WAIT_TIMEOUT)
        return "the program ended without waiting for a key";
    bool attached = false;
    for (int tries = 0; tries < 100 && !attached; ++tries) {
        attached = AttachConsole(started.dwProcessId) != 0;
        if (!attached)
            Sleep(50);
    }
    if (!attached)
        return "cannot attach to the program's console";
    std::wstring screen;
    for (int tries = 0; tries < 100 && screen.find(PROMPT) == std::wstring::npos; ++tries) {
        Sleep(50);
        screen = screenText();
    }
    std::string failure;
    std::size_t prompt = screen.find(PROMPT);
    std::size_t line = screen.find(text);
    if (prompt == std::wstring::npos)
        failure = "no prompt; the screen shows:\n" + shown(screen);
    else if (line == std::wstring::npos || line > prompt)
        failure = "the program's line is not before the prompt";
    else if (WaitForSingleObject(started.hProcess, 300) != WAIT_TIMEOUT)
        failure = "the program ended without waiting for a key";
    else if (!pressKey())
        failure = "cannot press a key in the program's console";
    FreeConsole();
    return failure;
}

// Beside a game that ends at once, the launcher ends with it, its side
// too: sooner than the side could be ended by force, which a side holding
// its window for a key would need.
std::string endsByItself(const PROCESS_INFORMATION& started)
{
    if (WaitForSingleObject(started.hProcess, 4500) != WAIT_OBJECT_0)
        return "the program did not end by itself within 4.5 s";
    DWORD code = 1;
    GetExitCodeProcess(started.hProcess, &code);
    return code == 0 ? "" : "the program ended with exit code " + std::to_string(code);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: vostrel-own-console PROGRAM TEXT [ARGUMENT...]\n", stderr);
        return 2;
    }
    if (underWine() && std::getenv("DISPLAY") == nullptr) {
        std::puts("Wine has no display to show a console window on (run under xvfb-run): skipped");
        return 77;
    }
    std::string command = quotedCommand(argc, argv);
    std::string folder = scratchFolder();
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                        folder.c_str(), &startup, &started)) {
        std::printf("cannot start %s: error %lu\n", command.c_str(), GetLastError());
        return 1;
    }
    // Detached from any console of its own, this program can attach to the
    // program's; its own output is a pipe or a file and stays so.
    FreeConsole();
    const bool byItself = std::string(argv[2]) == "-";
    std::string failure = byItself ? endsByItself(started) : promptAndKey(started, wide(argv[2]));
    bool ended = WaitForSingleObject(started.hProcess, 10000) == WAIT_OBJECT_0;
    if (failure.empty() && !ended)
        failure = "the program did not end after the key";
    if (!ended)
        TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    RemoveDirectoryA(folder.c_str());
    if (!failure.empty()) {
        std::printf("%s: %s\n", command.c_str(), failure.c_str());
        return 1;
    }
    std::printf(byItself ? "%s ended by itself in a console of its own\n"
                         : "%s waited for a key in a console of its own\n",
                command.c_str());
    return 0;
}
