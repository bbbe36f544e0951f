// POSIX side of the command line and console output: both are bytes here,
// taken as they are. console_windows.cpp reads the wide command line and
// shows a console characters.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace platform {

// Paths and the terminal are bytes here: nothing to decode.
std::vector<std::string> programArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void writeOutput(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void useBinaryStandardStreams() {}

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

// A terminal outlives the programs started in it.
void holdOwnConsole() {}

}  // namespace platform
