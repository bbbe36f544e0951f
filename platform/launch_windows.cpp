// Windows side of a run beside the game: the game created with the rest of
// this program's command line, as it was typed, and the helper's side this
// program again, in a job object that ends it when the launcher's handle
// closes, however the launcher ends. launch_posix.cpp forks and forwards
// signals.
#include "platform/ending.h"
#include "platform/launch.h"
#include "platform/text_windows.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

// Windows has no signals: an exception's code is the exit code too.
int passedOn(const GameEnd& end)
{
    return end.code;
}

namespace {

std::string messageOf(DWORD code)
{
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, 512, nullptr);
    std::wstring message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L'.' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : utf8Text(message);
}

bool blank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// Reads one argument as the C library does (2n backslashes and a quote: n
// and a quote that opens or closes; 2n+1: n and a quote itself), from at;
// returns where it ends.
const wchar_t* readArgument(const wchar_t* at, std::wstring& value)
{
    bool quoted = false;
    while (*at != L'\0' && (quoted || !blank(*at))) {
        std::size_t backslashes = 0;
        while (*at == L'\\') {
            ++backslashes;
            ++at;
        }
        if (*at != L'"') {
            value.append(backslashes, L'\\');
            if (*at != L'\0' && (quoted || !blank(*at)))
                value += *at++;
            continue;
        }
        value.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
            value += L'"';
        } else if (quoted && at[1] == L'"') {
            value += L'"';
            ++at;
        } else {
            quoted = !quoted;
        }
        ++at;
    }
    return at;
}

// The program's own name ends at the next quote when it begins with one,
// else at the first blank: no backslash counts there.
const wchar_t* skipProgramName(const wchar_t* at)
{
    if (*at == L'"') {
        for (++at; *at != L'\0' && *at != L'"'; ++at) {
        }
        return *at == L'"' ? at + 1 : at;
    }
    while (*at != L'\0' && !blank(*at))
        ++at;
    return at;
}

const wchar_t* skipBlanks(const wchar_t* at)
{
    while (blank(*at))
        ++at;
    return at;
}

// What follows the first argument "--" of a command line, untouched; empty
// when there is none.
std::wstring afterSeparator(const wchar_t* line)
{
    const wchar_t* at = skipBlanks(skipProgramName(line));
    while (*at != L'\0') {
        std::wstring value;
        at = skipBlanks(readArgument(at, value));
        if (value == L"--")
            return at;
    }
    return L"";
}

std::wstring quotedLine(const std::vector<std::string>& words)
{
    std::wstring line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += L' ';
        appendQuoted(line, widePath(word));
    }
    return line;
}

}  // namespace

struct Game::State {
    HANDLE process = nullptr;
    DWORD id = 0;
};

Game::Game() : state(new State) {}

Game::~Game()
{
    if (state->process != nullptr)
        CloseHandle(state->process);
    delete state;
}

// As a Command Prompt starts a program: the handles it may inherit (its
// standard ones among them), its console, the same environment and folder.
bool Game::start(const std::vector<std::string>& command, std::string& error, int& status)
{
    std::wstring line = afterSeparator(GetCommandLineW());
    if (line.empty())
        line = quotedLine(command);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION made = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &made)) {
        const DWORD code = GetLastError();
        error = messageOf(code);
        status = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 127 : 126;
        return false;
    }
    CloseHandle(made.hThread);
    state->process = made.hProcess;
    state->id = made.dwProcessId;
    return true;
}

std::string Game::id() const
{
    return std::to_string(state->id);
}

GameEnd Game::wait()
{
    WaitForSingleObject(state->process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(state->process, &code);
    return {false, static_cast<int>(code)};
}

struct HelperSide::State {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
};

HelperSide::HelperSide() : state(new State) {}

HelperSide::~HelperSide()
{
    end(0);
    delete state;
}

namespace {

// Ends every process in it when its last handle closes: the launcher's,
// even when the launcher is killed.
HANDLE killingJob()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// One of this program's standard handles, for the side to inherit: a
// console's own handles may not be inheritable as they are.
HANDLE inheritable(DWORD which)
{
    HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own == nullptr || own == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// The side takes its place in the console as it starts to run; a console
// let go of before that, with nobody else in it, would be gone.
void letGoOfConsole(DWORD side, HANDLE process)
{
    for (int tries = 0; tries < 200; ++tries) {
        DWORD attached[16];
        const DWORD count = GetConsoleProcessList(attached, 16);
        if (count == 0)
            return;
        for (DWORD k = 0; k < count && k < 16; ++k) {
            if (attached[k] == side) {
                FreeConsole();
                return;
            }
        }
        if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
            break;
    }
    FreeConsole();
}

}  // namespace

// The side runs in this program's console. The launcher lets go of it
// then: Ctrl+C and the window's close button reach the side alone (and a
// game of the console), never the launcher, which waits on for the game
// and passes its end on.
bool HelperSide::start(const std::vector<std::string>& arguments, int (*)(int, char**),
                       std::string& error)
{
    const std::wstring program = ownPath();
    std::wstring line;
    appendQuoted(line, program);
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        line += L' ';
        appendQuoted(line, widePath(arguments[k]));
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION made = {};
    const BOOL created = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &made);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle != nullptr)
            CloseHandle(handle);
    if (!created) {
        error = messageOf(GetLastError());
        return false;
    }
    state->job = killingJob();
    if (state->job != nullptr && !AssignProcessToJobObject(state->job, made.hProcess)) {
        CloseHandle(state->job);
        state->job = nullptr;
    }
    ResumeThread(made.hThread);
    CloseHandle(made.hThread);
    state->process = made.hProcess;
    letGoOfConsole(made.dwProcessId, made.hProcess);
    return true;
}

// The side ends by itself with the game (endWithGame); one that does not
// within ms is ended with its job.
void HelperSide::end(int ms)
{
    if (state->process == nullptr)
        return;
    if (WaitForSingleObject(state->process, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
        if (state->job != nullptr)
            TerminateJobObject(state->job, 1);
        else
            TerminateProcess(state->process, 1);
        WaitForSingleObject(state->process, 10000);
    }
    CloseHandle(state->process);
    state->process = nullptr;
    if (state->job != nullptr)
        CloseHandle(state->job);
    state->job = nullptr;
}

namespace {

DWORD WINAPI awaitGame(void* process)
{
    WaitForSingleObject(static_cast<HANDLE>(process), INFINITE);
    requestEnd();
    return 0;
}

}  // namespace

// The launcher holds the game's handle while the side runs, so its id is
// the game's and no other process's.
bool endWithGame(const std::string& gameId)
{
    const DWORD id = static_cast<DWORD>(std::strtoul(gameId.c_str(), nullptr, 10));
    HANDLE game = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (game == nullptr)
        return false;
    HANDLE thread = CreateThread(nullptr, 0, awaitGame, game, 0, nullptr);
    if (thread == nullptr) {
        CloseHandle(game);
        return false;
    }
    CloseHandle(thread);
    return true;
}

}  // namespace platform
