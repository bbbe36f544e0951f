// POSIX side of the keyboard: the terminal in raw mode while the helper
// runs, and a poll of standard input with one byte read ahead.
// keyboard_windows.cpp reads standard input on a thread of its own.
#include "platform/keyboard_posix.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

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
    // TERM, INT and HUP end the run, and this destructor restores the
    // terminal (ending_posix.cpp); the end by force after the grace
    // period comes as SIGALRM.
    std::signal(SIGALRM, restoreAndDie);
}

}  // namespace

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
    if (state->noneAtWait) {
        state->noneAtWait = false;
        return false;
    }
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

}  // namespace platform
