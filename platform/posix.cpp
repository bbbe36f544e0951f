// POSIX side of the platform shim.
#include "platform/platform.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <chrono>
#include <unistd.h>

namespace platform {

std::string consoleLogPath()
{
    // A Windows game under Wine writes C:\helper.log into the prefix's
    // drive_c, so that is where the native build looks for it.
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr && prefix[0] != '\0')
        return std::string(prefix) + "/drive_c/helper.log";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.wine/drive_c/helper.log";
}

std::FILE* openShared(const std::string& path, const char* mode)
{
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr || mode[0] != 'r')
        return file;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

long long fileSize(std::FILE* file)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}

// ---- keyboard -------------------------------------------------------------

namespace {

struct termios savedTerminal;
volatile std::sig_atomic_t terminalChanged = 0;

void restoreTerminal()
{
    if (terminalChanged) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        terminalChanged = 0;
    }
}

void restoreAndDie(int sig)
{
    restoreTerminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void enterKeyMode()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;
    struct termios raw = savedTerminal;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
        return;
    terminalChanged = 1;
    std::atexit(restoreTerminal);
    std::signal(SIGINT, restoreAndDie);
    std::signal(SIGTERM, restoreAndDie);
    std::signal(SIGHUP, restoreAndDie);
}

}  // namespace

struct Keyboard::State {
    bool ended = false;    // end of input seen: nothing is ever waiting again
    bool pending = false;  // a byte read ahead by keyWaiting()
    unsigned char byte = 0;
};

Keyboard::Keyboard() : state(new State)
{
    enterKeyMode();
}

Keyboard::~Keyboard()
{
    restoreTerminal();
    delete state;
}

bool Keyboard::keyWaiting()
{
    if (state->pending)
        return true;
    if (state->ended)
        return false;
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0)
        return false;
    // Readable may mean a byte, the end of a pipe or file, or a closed
    // descriptor; read ahead to tell them apart.
    ssize_t got = read(STDIN_FILENO, &state->byte, 1);
    if (got == 1) {
        state->pending = true;
        return true;
    }
    state->ended = true;
    return false;
}

int Keyboard::readKey()
{
    if (!keyWaiting())
        return -1;
    state->pending = false;
    return state->byte;
}

// ---- file watch -----------------------------------------------------------

struct FileWatch::State {
    std::string path;
};

FileWatch::FileWatch(const std::string& path) : state(new State{path}) {}

FileWatch::~FileWatch()
{
    delete state;
}

void FileWatch::wait(int maxMs)
{
    int ms = maxMs < 1 ? maxMs : 1;
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
