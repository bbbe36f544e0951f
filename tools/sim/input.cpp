#include "tools/sim/input.h"

#include <cstdio>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

namespace sim {

InputLines::InputLines() = default;
InputLines::~InputLines() = default;

#ifdef _WIN32

bool InputLines::isTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

namespace {

// The console gives key presses one by one; this keeps the typed line and
// shows it, as a terminal in line mode would.
void readConsoleKeys(std::string& pending, std::string& typing, bool& atEnd)
{
    while (_kbhit()) {
        const int key = _getch();
        if (key == 0 || key == 0xE0) {
            _getch();  // a function or arrow key: its second half, ignored
        } else if (key == '\r') {
            std::fputs("\r\n", stdout);
            pending += typing + "\n";
            typing.clear();
        } else if (key == '\b') {
            if (!typing.empty()) {
                typing.pop_back();
                std::fputs("\b \b", stdout);
            }
        } else if (key == 26) {  // Ctrl-Z: end of input
            atEnd = true;
            return;
        } else if (key >= 32) {
            typing += static_cast<char>(key);
            std::fputc(key, stdout);
        }
        std::fflush(stdout);
    }
}

}  // namespace

void InputLines::fill()
{
    if (atEnd)
        return;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type = GetFileType(input);
    if (type == FILE_TYPE_CHAR) {
        readConsoleKeys(pending, typing, atEnd);
        return;
    }
    if (type == FILE_TYPE_PIPE) {
        DWORD waiting = 0;
        if (PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)) {
            if (waiting == 0)
                return;
        } else if (GetLastError() == ERROR_BROKEN_PIPE) {
            atEnd = true;  // the writer closed the pipe
            return;
        }
        // A pipe that cannot be looked into (so under Wine) is read at
        // once, which waits for its next data.
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr) || got == 0) {
        atEnd = true;
        return;
    }
    pending.append(buffer, got);
}

#else

bool InputLines::isTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

void InputLines::fill()
{
    if (atEnd)
        return;
    // A terminal in line mode becomes readable once a whole line is typed,
    // with its own echo and editing; a pipe or file whenever data is there.
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return;
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0)
        pending.append(buffer, static_cast<std::size_t>(got));
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        atEnd = true;
}

#endif

bool InputLines::next(std::string& line)
{
    if (pending.find('\n') == std::string::npos)
        fill();
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos) {
        if (!atEnd || pending.empty())
            return false;
        line = pending;
        pending.clear();
        return true;
    }
    line = pending.substr(0, end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    pending.erase(0, end + 1);
    return true;
}

}  // namespace sim
