// POSIX side of standard input: poll() says whether a read would wait.
// input_windows.cpp looks into a pipe and reads a console's keys.
#include "platform/input.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform {

bool inputIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

void takeInput(TakenInput& input)
{
    if (input.atEnd)
        return;
    // A terminal in line mode becomes readable once a whole line is typed,
    // with its own echo and editing; a pipe or file whenever data is there.
    struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0)
        return;
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0)
        input.pending.append(buffer, static_cast<std::size_t>(got));
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        input.atEnd = true;
}

std::size_t readInput(char* buffer, std::size_t size)
{
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return 0;
    }
}

}  // namespace platform
