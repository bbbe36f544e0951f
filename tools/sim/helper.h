// The helper run beside the sim as a child process: in the directory of the
// command file, reading the sim's console log, its lines shown as they come.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/sim/output.h"
#include "tools/sim/sim.h"

namespace sim {

struct HelperLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::string directory;
    std::vector<std::pair<std::string, std::string>> environment;
};

// How to start the helper at `helperPath` (with `scriptPath`, when not
// empty, as its one argument) so that it uses the sim's files. The helper
// has no say in their paths: it writes writescript.cfg where it runs, and
// reads the console log that VOSTREL_LOG names (given to it whole), else
// that of its system (on Windows C:\helper.log, elsewhere
// $WINEPREFIX/drive_c/helper.log). False with `error` when the sim's files
// are not ones the helper can be made to use.
bool planHelper(const std::string& helperPath, const std::string& scriptPath,
                const Settings& settings, HelperLaunch& launch, std::string& error);

class HelperRun {
public:
    // The helper's lines go to `lines`, as it writes them.
    explicit HelperRun(Output lines);
    // A helper still running is ended: none is left behind.
    ~HelperRun();
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;

    bool start(const HelperLaunch& launch, std::string& error);

    // "" while the helper runs; once it has ended by itself, how it ended.
    std::string ended();

    // Sends q and waits at most ms for the helper to quit; one that does not
    // is ended. Says on `out` how it quit. False, with the reason on `err`,
    // when it had ended before (unless `endTold`: the steps said so), crashed
    // or had to be ended.
    bool finish(int ms, bool endTold, const Output& out, std::FILE* err);

private:
    struct Shared;
    static void relay(std::shared_ptr<Shared> shared);
    void awaitRelay();

    std::shared_ptr<Shared> shared;
    std::thread relayThread;
    std::string endText;
};

}  // namespace sim
