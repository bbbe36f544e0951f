// The /proc readers of the benchmarks (Linux). proc.h says what each tells.
#include "bench/harness/proc.h"

#include "bench/harness/child.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace harness {

namespace fs = std::filesystem;

namespace {

// Reads a process's figures from /proc, opening the files anew at each call so that the answer is
// current. The state, the run count and the CPU time go through fail when they cannot be read; the
// other two give -1.
fs::path procOf(int pid)
{
    return "/proc/" + std::to_string(pid);
}

}  // namespace

char processState(int pid)
{
    std::ifstream stat(procOf(pid) / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself hold some, so the last one counts:
    // "12 (a) b) S 1" gives S.
    std::string::size_type paren = text.rfind(')');
    if (paren == std::string::npos || paren + 2 >= text.size())
        fail("cannot read the state of process " + std::to_string(pid));
    return text[paren + 2];
}

long long schedulerRuns(int pid)
{
    std::ifstream schedstat(procOf(pid) / "schedstat");
    double running = 0;
    double waiting = 0;
    long long count = 0;
    // The count is the third field, after the nanoseconds spent running and waiting.
    if (!(schedstat >> running >> waiting >> count))
        fail("cannot read /proc/" + std::to_string(pid) + "/schedstat");
    return count;
}

double cpuSeconds(int pid)
{
    double nanoseconds = 0;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator(procOf(pid) / "task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double own = 0;
        // A thread that ended since the listing is skipped.
        if (schedstat >> own)
            nanoseconds += own;
    }
    if (error || nanoseconds == 0)
        fail("cannot read the CPU time of process " + std::to_string(pid));
    return nanoseconds / 1e9;
}

long residentKb(int pid)
{
    std::ifstream status(procOf(pid) / "status");
    std::string line;
    while (std::getline(status, line)) {
        // atol passes the blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120.
        if (line.starts_with("VmRSS:"))
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

long openDescriptors(int pid)
{
    std::error_code error;
    long count = 0;
    for (auto it = fs::directory_iterator(procOf(pid) / "fd", error);
         !error && it != fs::directory_iterator(); it.increment(error))
        ++count;
    return error ? -1 : count;
}

}  // namespace harness
