// POSIX side of the command line and console output: both are bytes here,
// taken as they are. console_windows.cpp reads the wide command line and
// shows a console characters.
#include "platform/console.h"

#include <cstdio>

#include <sys/ioctl.h>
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

int consoleColumns(std::FILE* stream)
{
    const int fd = fileno(stream);
    winsize size{};
    if (fd < 0 || !isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

bool showsOnConsole(std::FILE* stream)
{
    const int fd = fileno(stream);
    return fd >= 0 && isatty(fd);
}

void useBinaryStandardStreams() {}

// A terminal outlives the programs started in it.
void holdOwnConsole(int) {}

}  // namespace platform
