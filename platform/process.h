// A program started as a child process, for the tools that run the helper:
// its standard input and output are pipes to this process, its standard
// error is this process's own, and it inherits the environment with a few
// variables changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// How a child ended.
struct ChildEnd {
    bool crashed = false;  // ended by a signal (POSIX) or an exception (Windows)
    int code = 0;          // the exit status, or the signal or exception code
};

// "exit status N", "signal N" or "exception 0xC0000005", for messages.
std::string describe(const ChildEnd& end);

class ChildProcess {
public:
    ChildProcess();
    // A child still running is killed and waited for: none is left behind.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program at `path` (a bare name is looked for as a shell
    // would, in PATH; on Windows first beside this program) with `arguments`
    // after its own name, in `directory` (empty: this process's own), with
    // `environment`'s variables set on top of this process's. False with
    // `error` when it cannot be started.
    bool start(const std::string& path, const std::vector<std::string>& arguments,
               const std::string& directory,
               const std::vector<std::pair<std::string, std::string>>& environment,
               std::string& error);

    // Writes to the child's standard input. False once the child no longer
    // reads it.
    bool write(std::string_view bytes);
    // Closes the child's standard input: it reads its end.
    void closeInput();

    // Reads what the child wrote to its standard output, blocking until
    // there is some; 0 when the child and everything it started have closed
    // it. Meant for one thread of its own while another waits.
    std::size_t read(char* buffer, std::size_t size);

    // Waits at most ms milliseconds for the child to end. True when it has
    // ended, with `end` telling how.
    bool wait(int ms, ChildEnd& end);

    // Ends the child at once and waits for it.
    void kill();

    bool running() const;

private:
    struct State;
    State* state;
};

}  // namespace platform
