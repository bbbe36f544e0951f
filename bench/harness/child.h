// The programs a benchmark starts and stops: the helper and the floors,
// each in a working directory of its own with the Wine prefix it is given,
// its standard input a pipe that stays open or one already at its end.
// child_posix.cpp forks them; the Windows programs run under Wine from here.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace harness {

// The name this program's messages begin with.
void nameProgram(const char* name);

// Says what went wrong, ends every child started and not yet stopped, and
// exits with 1.
[[noreturn]] void fail(const std::string& what);

struct Launch {
    std::vector<std::string> command;  // the program first, by its path
    std::filesystem::path directory;   // where it runs
    std::filesystem::path prefix;      // the WINEPREFIX it is given
    bool keys = true;                  // standard input a pipe; else /dev/null
    std::filesystem::path output;      // standard output; empty: /dev/null
    std::filesystem::path errors;      // standard error; empty: this program's
};

struct Child {
    int pid = -1;
    int keys = -1;  // the write end of its standard input; -1 when it has none
};

// Starts the program with only its standard streams open and VOSTREL_LOG
// unset, so that it reads the log the benchmark writes, not one of the
// player's.
Child start(const Launch& launch);

// Sends q when it has a keyboard (the helper quits; a floor sees the end of
// its input), else asks it to end, and waits for it.
void stop(Child& child);

// q, then at most patience for it to exit: its exit status, or -1 when it
// was ended by a signal or had to be.
int quit(Child& child, std::chrono::milliseconds patience);

// "" while it runs; once it has ended by itself, how: "was ended by signal
// N" or "ended early, exit status N".
std::string howEnded(Child& child);

// Runs a shell command and gives what it printed; false when it cannot be
// run.
bool commandOutput(const std::string& command, std::string& output);

}  // namespace harness
