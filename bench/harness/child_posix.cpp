// The benchmarks' children on Linux: fork and exec, with the descriptors
// set up in between. child.h says what each call does.
#include "bench/harness/child.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

namespace {

// Forks and execs the children, and keeps the pid of each in a list from start until stop, quit or
// howEnded has reaped it, so that fail can kill those still there. A child with a keyboard holds
// the read end of a pipe whose write end stays in its Child. stop and quit ask it to end and wait,
// while howEnded just looks. After any of them has reaped a child, its pid may belong to another
// process, so the Child must not be signalled again.
const char* programName = "vostrel-bench";

// Every child started and not yet stopped: a failed run takes them along.
std::vector<pid_t> running;

void forget(const Child& child)
{
    running.erase(std::remove(running.begin(), running.end(), child.pid), running.end());
}

int openOutput(const std::filesystem::path& path)
{
    if (path.empty())
        return open("/dev/null", O_WRONLY);
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// In the child, between fork and exec.
[[noreturn]] void become(const Launch& launch, int keysEnd)
{
    // The files are opened before chdir, so a relative output path counts from this program's
    // directory, while a relative command[0] counts from launch.directory.
    int in = launch.keys ? keysEnd : open("/dev/null", O_RDONLY);
    int out = openOutput(launch.output);
    int err = launch.errors.empty() ? STDERR_FILENO : openOutput(launch.errors);
    if (in < 0 || out < 0 || err < 0 || chdir(launch.directory.c_str()) != 0)
        _exit(126);
    // dup2's copies lack the close-on-exec flag, so the pipe end outlives execv as standard input.
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Only what the program opens itself is counted as its open files.
    close_range(3, ~0U, 0);
    setenv("WINEPREFIX", launch.prefix.c_str(), 1);
    unsetenv("VOSTREL_LOG");
    std::vector<char*> argv;
    for (const std::string& word : launch.command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit, not exit: the fork copied this program's unflushed output and exit handlers, which
    // must not run twice. A failed exec shows up as exit status 127, a failed setup as 126.
    _exit(127);
}

// q for a child with a keyboard, else a request to end.
void askToEnd(Child& child)
{
    if (child.keys < 0) {
        kill(child.pid, SIGTERM);
        return;
    }
    if (write(child.keys, "q", 1) != 1)
        kill(child.pid, SIGTERM);
    // The close counts as much as the q: a program that waits for the end of its input ends here.
    close(child.keys);
    child.keys = -1;
}

}  // namespace

void nameProgram(const char* name)
{
    programName = name;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", programName, what.c_str());
    for (pid_t pid : running)
        kill(pid, SIGKILL);
    std::exit(1);
}

Child start(const Launch& launch)
{
    int ends[2] = {-1, -1};
    // Without keys both ends stay -1, and askToEnd takes that as a child to be sent SIGTERM.
    if (launch.keys && pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe");
    pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0)
        become(launch, ends[0]);
    if (launch.keys)
        close(ends[0]);
    running.push_back(pid);
    return Child{pid, ends[1]};
}

void stop(Child& child)
{
    askToEnd(child);
    int status = 0;
    // Waits without a limit; quit is the call for a child that may not end.
    waitpid(child.pid, &status, 0);
    forget(child);
}

int quit(Child& child, std::chrono::milliseconds patience)
{
    askToEnd(child);
    auto giveUp = std::chrono::steady_clock::now() + patience;
    int status = 0;
    // WNOHANG gives 0 while the child runs, so its end is noticed up to about 10 ms late.
    while (waitpid(child.pid, &status, WNOHANG) != child.pid) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            forget(child);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    forget(child);
    // Exit status 3 gives 3; a child that SIGTERM ended gives -1 even when it was in time.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string howEnded(Child& child)
{
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) != child.pid)
        return "";
    forget(child);
    return WIFSIGNALED(status) ? "was ended by signal " + std::to_string(WTERMSIG(status))
                               : "ended early, exit status " + std::to_string(WEXITSTATUS(status));
}

bool commandOutput(const std::string& command, std::string& output)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    output.clear();
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    // The command's own exit status is dropped: one that fails still gives true, with whatever it
    // printed.
    pclose(pipe);
    return true;
}

}  // namespace harness
