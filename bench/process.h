// What the halves of vostrel-bench-process share: how the programs
// measured are started, when they sleep, and the files of a run.
// latency.cpp times the flips; process.cpp the idle waits, and runs both.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/child.h"

namespace bench {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// How the programs measured are started: as they are, or by Wine in one
// prefix that every run shares.
struct Runner {
    std::string wine;   // empty: native programs
    int server = -1;    // the Wine server, when there is one
    fs::path prefix;

    bool underWine() const { return !wine.empty(); }
    std::vector<std::string> command(std::vector<std::string> words) const
    {
        if (underWine())
            words.insert(words.begin(), wine);
        return words;
    }
};

// Standard output goes to /dev/null, standard input is a pipe that stays
// open (keys = true) or /dev/null, already at its end. Under Wine standard
// output is a file in the working directory instead: there the C runtime
// spends 1.5 ms on each line written to /dev/null, which it takes for a
// terminal, and a file costs what it costs on Linux.
harness::Child spawn(const std::vector<std::string>& command, const fs::path& cwd, const fs::path& prefix,
                     bool keys, bool outputToFile = false);

// Waits until the process sleeps in its idle wait.
void awaitSleep(int pid, const Runner& runner);

// The log as the game lists it, with the trigger and the flip's number.
std::string helperLog(int trigger, long long sequence);

// The latency's script: #2 takes the flip's number, #0 goes back to 0.
extern const std::string latencyScript;

struct Setup {
    fs::path root;
    fs::path work;
    fs::path prefix;
    fs::path log;
};

Setup makeSetup(const char* name, const Runner& runner);

// The floor's files, and their names as the floor is given them. Under
// Wine they lie on C: too, in a directory of their own so that the floor and
// the helper never see each other's changes, and the answer one below it, as
// the floor watches the directory and must not be woken by its own write.
// The script is for the Linux pass's floor, which reads it as a pass does.
struct FloorFiles {
    fs::path watched;
    fs::path answer;
    std::string watchedName;
    std::string answerName;
    std::string scriptName;
};

FloorFiles makeFloorFiles(const Setup& setup, const Runner& runner, const std::string& name = "vostrel-floor");

// How a floor is started: the wake-up floor, or the pass's floor (under
// Wine --reopen, elsewhere --pass with the script it reads).
std::vector<std::string> floorCommand(const std::string& floorPath, const FloorFiles& files, bool pass,
                                      const Runner& runner);

double percentile(std::vector<double> values, double share);

// Milliseconds from the game's write until the helper's answer, and until
// the floors' answers, flip by flip.
struct Latencies {
    std::vector<double> helper;
    std::vector<double> floor;
    std::vector<double> passFloor;
};

void measureLatency(const std::string& helperPath, const std::string& floorPath, int flips,
                    const Runner& runner, Latencies& out);
void printLatencies(const Latencies& latencies);

}  // namespace bench
