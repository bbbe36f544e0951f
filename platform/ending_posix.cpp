// POSIX side of an asked-for end: TERM, INT and HUP set a flag and write a
// byte into a pipe that the waits poll; a signal leaves the process a grace
// period before SIGALRM ends it. ending_windows.cpp takes the console's
// events.
#include "platform/ending.h"
#include "platform/ending_posix.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace platform {

namespace {

volatile std::sig_atomic_t asked = 0;
int notice[2] = {-1, -1};

void ask()
{
    if (asked)
        return;
    asked = 1;
    if (notice[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t wrote = write(notice[1], &byte, 1);
    }
}

void onSignal(int)
{
    if (!asked)
        alarm(ENDGRACESECONDS);
    ask();
}

// Without SA_RESTART: a write blocked on a full pipe gives up at once.
void catchSignal(int sig, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

void watchForEnd(EndOn which)
{
    if (notice[0] < 0 && pipe2(notice, O_CLOEXEC | O_NONBLOCK) != 0)
        notice[0] = notice[1] = -1;
    catchSignal(SIGPIPE, SIG_IGN);
    catchSignal(SIGTERM, onSignal);
    const bool terminal = which == EndOn::Any;
    catchSignal(SIGINT, terminal ? onSignal : SIG_IGN);
    catchSignal(SIGHUP, terminal ? onSignal : SIG_IGN);
    // The grace period's end is the one signal that ends the process.
    catchSignal(SIGALRM, SIG_DFL);
    // A launcher holds them off until now for the side it forks.
    sigset_t caught;
    sigemptyset(&caught);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGALRM})
        sigaddset(&caught, sig);
    sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

bool endRequested()
{
    return asked != 0;
}

void requestEnd()
{
    ask();
}

void forgetEndRequest()
{
    asked = 0;
    char bytes[16];
    while (notice[0] >= 0 && read(notice[0], bytes, sizeof bytes) > 0) {
    }
}

int endNotice()
{
    return notice[0];
}

}  // namespace platform
