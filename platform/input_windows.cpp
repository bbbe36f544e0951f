// Windows side of standard input: a pipe is looked into before it is read,
// and a console gives its keys one by one. input_posix.cpp polls.
#include "platform/input.h"

#include <conio.h>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace platform {

bool inputIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

namespace {

// The console gives key presses one by one; this keeps the typed line and
// shows it, as a terminal in line mode would.
void readConsoleKeys(TakenInput& input)
{
    while (_kbhit()) {
        const int key = _getch();
        if (key == 0 || key == 0xE0) {
            _getch();  // a function or arrow key: its second half, ignored
        } else if (key == '\r') {
            std::fputs("\r\n", stdout);
            input.pending += input.typing + "\n";
            input.typing.clear();
        } else if (key == '\b') {
            if (!input.typing.empty()) {
                input.typing.pop_back();
                std::fputs("\b \b", stdout);
            }
        } else if (key == 26) {  // Ctrl-Z: end of input
            input.atEnd = true;
            return;
        } else if (key >= 32) {
            input.typing += static_cast<char>(key);
            std::fputc(key, stdout);
        }
        std::fflush(stdout);
    }
}

}  // namespace

void takeInput(TakenInput& input)
{
    if (input.atEnd)
        return;
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR) {
        readConsoleKeys(input);
        return;
    }
    if (type == FILE_TYPE_PIPE) {
        DWORD waiting = 0;
        if (PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) {
            if (waiting == 0)
                return;
        } else if (GetLastError() == ERROR_BROKEN_PIPE) {
            input.atEnd = true;  // the writer closed the pipe
            return;
        }
        // A pipe that cannot be looked into (so under Wine) is read at
        // once, which waits for its next data.
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr) || got == 0) {
        input.atEnd = true;
        return;
    }
    input.pending.append(buffer, got);
}

std::size_t readInput(char* buffer, std::size_t size)
{
    // A pipe gives what the peer's one write held, and no more is waited for.
    unsigned chunk = static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30));
    int got = _read(_fileno(stdin), buffer, chunk);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace platform
