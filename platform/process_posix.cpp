// POSIX side of child processes: posix_spawn with two pipes, the words
// handed over as they are. process_windows.cpp uses CreateProcessW and
// quotes a command line for the child to split.
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/files_posix.h"
#include "platform/spawn_posix.h"

extern char** environ;

namespace platform {

// The code is read as a signal number or an exit status depending on crashed, so both must come
// from the same end: SIGKILL gives "signal 9" with the system's words for it.
std::string describe(const ChildEnd& end)
{
    if (end.crashed)
        return "signal " + std::to_string(end.code) + " (" + strsignal(end.code) + ")";
    return "exit status " + std::to_string(end.code);
}

// A -1 means no child to wait for, or a pipe end that is closed; the methods test for it instead
// of keeping separate flags.
struct ChildProcess::State {
    pid_t pid = -1;
    int input = -1;   // the child's standard input, our end
    int output = -1;  // the child's standard output, our end
};

namespace {

// Sets the caller's descriptor to -1, so closing twice does nothing and cannot hit a number the
// system has since given to another file.
void closeFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// This process's environment with the given variables set: NAME=VALUE texts.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        bool replaced = false;
        // The = right after the name is required, so that setting PATH does not also drop
        // PATHEXT=... from the inherited variables.
        for (const auto& [name, value] : changes)
            replaced = replaced || (text.starts_with(name) && text.size() > name.size() &&
                                    text[name.size()] == '=');
        if (!replaced)
            result.emplace_back(text);
    }
    for (const auto& [name, value] : changes)
        result.push_back(name + "=" + value);
    return result;
}

}  // namespace

ChildProcess::ChildProcess() : state(new State) {}

// kill() does nothing if wait() has already collected the child, and closeFd() skips an input that
// closeInput() has closed. The state goes last, since all three calls use it.
ChildProcess::~ChildProcess()
{
    kill();
    closeFd(state->input);
    closeFd(state->output);
    delete state;
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& arguments,
                         const std::string& directory,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         std::string& error)
{
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps our ends out of this child and of others started later. A child holding the
    // writing end of its own input would never read its end. The copies made by dup2 below lose
    // the flag, so the child keeps those two.
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    // A child that ends before reading its q must not end us with SIGPIPE;
    // the child itself gets the default back.
    std::signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so SIGPIPE has to be named here for the child
    // to start with its default action.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentTexts{path};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environmentWith(environment);
    // Only a name without a slash is searched for in PATH. A relative path with a slash, such as
    // ./tool, is resolved after the change of directory, so from the child's directory.
    const auto spawn = path.find('/') == std::string::npos ? posix_spawnp : posix_spawn;
    const int failed = spawn(&state->pid, path.c_str(), &actions, &attributes,
                             pointers(argumentTexts).data(), pointers(environmentTexts).data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child has its own copies of these two ends. Were fromChild[1] kept open here, read()
    // would never see the end of the output; were toChild[0] kept, writing to a child that has
    // ended would not fail.
    close(toChild[0]);
    close(fromChild[1]);
    // The spawn functions return the error number instead of setting errno. The pid is not to be
    // relied on after a failure, so it goes back to -1 for wait(), kill() and running().
    if (failed != 0) {
        state->pid = -1;
        close(toChild[1]);
        close(fromChild[0]);
        error = std::strerror(failed);
        return false;
    }
    state->input = toChild[1];
    state->output = fromChild[0];
    return true;
}

bool ChildProcess::write(std::string_view bytes)
{
    return writeAll(state->input, bytes);
}

// The child sees the end of its input once the last writing end is closed, which is why no other
// process may hold a copy.
void ChildProcess::closeInput()
{
    closeFd(state->input);
}

// A read broken off by a signal is tried again; any other error is reported as 0, the same as the
// end of the output.
std::size_t ChildProcess::read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(state->output, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
}

// Asks without blocking, about every 2 ms, until the deadline. The question comes before the
// clock, so ms of 0 still finds a child that has already ended. False also means that there is no
// child to wait for.
bool ChildProcess::wait(int ms, ChildEnd& end)
{
    if (state->pid < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(state->pid, &status, WNOHANG);
        if (ended == state->pid) {
            // Once collected, the number may be given to another process, and a later kill() would
            // strike that one.
            state->pid = -1;
            end = endOf<ChildEnd>(status);
            return true;
        }
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ChildProcess::kill()
{
    if (state->pid < 0)
        return;
    ::kill(state->pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait is for the system to end the child and for
    // its entry to be cleared. The status is dropped: a killed child's end is not reported.
    int status = 0;
    while (waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
    }
    state->pid = -1;
}

// Tells whether a child is still to be collected: one that has ended by itself counts as running
// until wait() or kill() has collected it.
bool ChildProcess::running() const
{
    return state->pid >= 0;
}

}  // namespace platform
