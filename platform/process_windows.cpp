// Windows side of child processes: CreateProcessW with two pipes and a
// command line quoted for the child to split. process_posix.cpp spawns with
// posix_spawn and hands the words over as they are.
#include "platform/process.h"
#include "platform/text_windows.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>

namespace platform {

std::string describe(const ChildEnd& end)
{
    if (end.crashed) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(end.code));
        return std::string("exception ") + code;
    }
    return "exit status " + std::to_string(end.code);
}

struct ChildProcess::State {
    HANDLE process = nullptr;
    HANDLE input = nullptr;   // the child's standard input, our end
    HANDLE output = nullptr;  // the child's standard output, our end
};

namespace {

void closeHandle(HANDLE& handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
}

std::string lastError()
{
    const DWORD code = GetLastError();
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

bool sameName(const std::wstring& entry, const std::wstring& name)
{
    if (entry.size() <= name.size() || entry[name.size()] != L'=')
        return false;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (std::towupper(entry[k]) != std::towupper(name[k]))
            return false;
    return true;
}

// This process's environment block with the given variables set.
std::wstring environmentWith(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        const std::wstring text = entry;
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || sameName(text, widePath(change.first));
        if (!replaced)
            block += text + L'\0';
    }
    if (strings != nullptr)
        FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : changes)
        block += widePath(name) + L'=' + widePath(value) + L'\0';
    block += L'\0';
    return block;
}

// A pipe whose one end the child inherits; ours stays in this process.
bool makePipe(HANDLE& childEnd, HANDLE& ourEnd, bool childReads)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    childEnd = childReads ? readEnd : writeEnd;
    ourEnd = childReads ? writeEnd : readEnd;
    SetHandleInformation(ourEnd, HANDLE_FLAG_INHERIT, 0);
    return true;
}

}  // namespace

ChildProcess::ChildProcess() : state(new State) {}

ChildProcess::~ChildProcess()
{
    kill();
    closeHandle(state->input);
    closeHandle(state->output);
    delete state;
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& arguments,
                         const std::string& directory,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         std::string& error)
{
    // Paths, arguments and the environment are read as every path is: UTF-8
    // when they are valid UTF-8, otherwise in the ANSI code page.
    const std::wstring where = widePath(directory);
    if (!directory.empty() && where.empty()) {
        error = "cannot read the name of the directory " + directory;
        return false;
    }
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    HANDLE childError = nullptr;
    if (!makePipe(childInput, state->input, true) ||
        !makePipe(childOutput, state->output, false)) {
        error = lastError();
        closeHandle(childInput);
        closeHandle(state->input);
        return false;
    }
    // Our standard error, as one the child may inherit.
    HANDLE ownError = GetStdHandle(STD_ERROR_HANDLE);
    if (ownError != nullptr && ownError != INVALID_HANDLE_VALUE)
        DuplicateHandle(GetCurrentProcess(), ownError, GetCurrentProcess(), &childError, 0, TRUE,
                        DUPLICATE_SAME_ACCESS);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childError;

    const std::wstring program = widePath(path);
    std::wstring line;
    appendQuoted(line, program);
    for (const std::string& argument : arguments) {
        line += L' ';
        appendQuoted(line, widePath(argument));
    }
    std::wstring block = environmentWith(environment);
    PROCESS_INFORMATION started = {};
    // Without a program path the system looks for the name as a Command
    // Prompt would, beginning beside this program.
    const bool bare = program.find_first_of(L"\\/:") == std::wstring::npos;
    const BOOL made = CreateProcessW(bare ? nullptr : program.c_str(), line.data(), nullptr,
                                     nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                                     where.empty() ? nullptr : where.c_str(), &startup, &started);
    if (!made)
        error = lastError();
    closeHandle(childInput);
    closeHandle(childOutput);
    closeHandle(childError);
    if (!made) {
        closeHandle(state->input);
        closeHandle(state->output);
        return false;
    }
    CloseHandle(started.hThread);
    state->process = started.hProcess;
    return true;
}

bool ChildProcess::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(state->input, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) ||
            written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

void ChildProcess::closeInput()
{
    closeHandle(state->input);
}

std::size_t ChildProcess::read(char* buffer, std::size_t size)
{
    const DWORD wanted = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
    // A write of nothing at the other end reads as nothing, not as the end.
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(state->output, buffer, wanted, &got, nullptr))
            return 0;
        if (got > 0)
            return got;
    }
}

bool ChildProcess::wait(int ms, ChildEnd& end)
{
    if (state->process == nullptr)
        return false;
    if (WaitForSingleObject(state->process, static_cast<DWORD>(ms)) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(state->process, &code);
    closeHandle(state->process);
    // Exit codes from 0xC0000000 up are the system's codes of an exception
    // that ended the program.
    end.crashed = code >= 0xC0000000u;
    end.code = static_cast<int>(code);
    return true;
}

void ChildProcess::kill()
{
    if (state->process == nullptr)
        return;
    TerminateProcess(state->process, 1);
    WaitForSingleObject(state->process, 10000);
    closeHandle(state->process);
}

bool ChildProcess::running() const
{
    return state->process != nullptr;
}

}  // namespace platform
