// POSIX side of a run beside the game: the game spawned as it was asked,
// the signals the launcher is sent passed on to it, and the helper's side
// forked, ending with its parent. launch_windows.cpp creates processes and
// holds the helper's side in a job object.
#include "platform/launch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/spawn_posix.h"

extern char** environ;

namespace platform {

int passedOn(const GameEnd& end)
{
    return end.signalled ? 128 + end.code : end.code;
}

namespace {

constexpr int PASSEDON[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t gamePid = -1;

// A terminal sends its INT and HUP to the whole foreground group, the game
// among them: passed on, the game would have each twice.
void passOn(int sig, siginfo_t* info, void*)
{
    if (info != nullptr && info->si_code == SI_KERNEL)
        return;
    if (gamePid > 0)
        kill(gamePid, sig);
}

void forwardSignals()
{
    struct sigaction action = {};
    action.sa_sigaction = passOn;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int sig : PASSEDON)
        sigaction(sig, &action, nullptr);
    // The launcher's own messages to an output that has gone are dropped.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

struct Game::State {
    pid_t pid = -1;
};

Game::Game() : state(new State) {}

Game::~Game()
{
    delete state;
}

// Nothing of this process is changed before the game starts: it inherits
// the signal settings and mask this process was given, as from its shell.
bool Game::start(const std::vector<std::string>& command, std::string& error, int& status)
{
    std::vector<std::string> words = command;
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, words[0].c_str(), nullptr, nullptr,
                                    pointers(words).data(), environ);
    if (failed != 0) {
        error = std::strerror(failed);
        status = failed == ENOENT ? 127 : 126;
        return false;
    }
    state->pid = pid;
    gamePid = pid;
    forwardSignals();
    return true;
}

std::string Game::id() const
{
    return std::to_string(state->pid);
}

GameEnd Game::wait()
{
    int status = 0;
    pid_t got;
    while ((got = waitpid(state->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // Its number may now be another process's.
    gamePid = -1;
    state->pid = -1;
    if (got < 0)
        return {false, 1};
    return endOf<GameEnd>(status);
}

struct HelperSide::State {
    pid_t pid = -1;
    bool terminal = false;
    struct termios saved {};
};

HelperSide::HelperSide() : state(new State) {}

HelperSide::~HelperSide()
{
    end(0);
    delete state;
}

namespace {

// In the forked child: the launcher's forwarding is not the side's, and a
// launcher gone before the child could ask to end with it leaves nothing
// to wait for.
[[noreturn]] void runSide(pid_t launcher, const std::vector<std::string>& arguments,
                          int (*side)(int, char**))
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != launcher)
        _exit(0);
    // Held off since before the fork, until the side's own handlers are
    // set (watchForEnd): a TERM meanwhile waits for them.
    for (int sig : PASSEDON)
        std::signal(sig, SIG_DFL);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = pointers(words);
    std::exit(side(static_cast<int>(words.size()), argv.data()));
}

bool ended(pid_t pid, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

bool HelperSide::start(const std::vector<std::string>& arguments, int (*side)(int, char**),
                       std::string& error)
{
    state->terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &state->saved) == 0;
    const pid_t launcher = getpid();
    std::fflush(nullptr);
    sigset_t held, before;
    sigemptyset(&held);
    for (int sig : PASSEDON)
        sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &before);
    const pid_t pid = fork();
    if (pid == 0)
        runSide(launcher, arguments, side);
    const int failure = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        error = std::strerror(failure);
        return false;
    }
    state->pid = pid;
    return true;
}

// A side ended by force leaves the terminal in its key mode. (A launcher
// in the background may set the terminal too, with SIGTTOU held off.)
void HelperSide::end(int ms)
{
    if (state->pid < 0)
        return;
    kill(state->pid, SIGTERM);
    const bool byForce = !ended(state->pid, ms);
    if (byForce) {
        kill(state->pid, SIGKILL);
        ended(state->pid, 10000);
    }
    state->pid = -1;
    if (byForce && state->terminal) {
        void (*before)(int) = std::signal(SIGTTOU, SIG_IGN);
        tcsetattr(STDIN_FILENO, TCSANOW, &state->saved);
        std::signal(SIGTTOU, before);
    }
}

bool endWithGame(const std::string&)
{
    return true;
}

}  // namespace platform
