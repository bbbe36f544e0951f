// The game's side of the three files, driven by steps: the console log it
// keeps, the command file it executes, and the trigger it pulses.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/helper.h"
#include "platform/fileevents.h"
#include "platform/files.h"
#include "tools/sim/commandfile.h"
#include "tools/sim/console.h"
#include "tools/sim/files.h"
#include "tools/sim/output.h"
#include "tools/sim/steps.h"

namespace sim {

struct Settings {
    std::string logPath;                        // the console log
    // What VOSTREL_LOG, which a helper the sim starts inherits, names for
    // it: read once at start; empty when it is not set.
    std::string namedLog;
    std::string cfgPath = COMMANDFILE;          // the command file
    // Each value given to joyadvanced stays until the helper has read it:
    int holdMs = 100;       // at least this long
    int holdReads = 8;      // ... and, where reads are seen, until this many reads of the log
    int holdMaxMs = 2000;   // ... but never longer than this
    int waitMs = 5000;      // limit of a wait step that names none
};

enum class Outcome { Done, Quit, Failed };

class Sim {
public:
    // Reports (commands run, notes, show) go to `out`, a line each, flushed.
    Sim(Settings settings, GameConsole console, Output out);

    // Writes the first listing into the log and takes what the command file
    // already holds as run. False with `error` when the log cannot be made.
    bool start(std::string& error);

    // Runs one step; with Failed, `why` says what did not hold.
    Outcome run(const Step& step, std::string& why);

    // Lets the game run for ms milliseconds, executing the command file.
    void idle(int ms);

    // One look at the command file: runs its new complete lines.
    void service();

    // From now on every step fails, and every step that lets time pass ends
    // early, once `check` returns a reason: a helper that has ended answers
    // nothing, so waiting for it is pointless.
    void stopWhen(std::function<std::string()> check) { stopCheck = std::move(check); }
    // The reason the steps stopped, or "" while they go on.
    const std::string& stopped();
    // The reason found so far, without asking again: a reason found now
    // would be one no step has told.
    const std::string& stopReasonSoFar() const { return stopReason; }

    // Checks what the file steps expect. Each file that does not hold what
    // its step says gives a line in `failures`.
    bool checkFiles(std::vector<std::string>& failures) const;

    const GameConsole& console() const { return game; }
    bool watchingReads() const;

private:
    struct Snapshot {
        std::string content;
        platform::FileStamp stamp;
        std::uint64_t writes = 0;
    };

    Outcome perform(const Step& step, std::string& why);
    void say(std::string_view line);
    void writeLog();
    void setVariable(const std::string& name, std::int32_t value);
    void setTrigger(std::int32_t value);
    void finishHold();
    bool waitFor(const std::string& name, std::int32_t value, int ms);
    Snapshot readCommandFile();

    Settings settings;
    GameConsole game;
    Output out;
    std::function<std::string()> stopCheck;
    std::string stopReason;
    std::vector<Step> fileSteps;  // checked when the run is over
    platform::FileEvents events;
    int logWatch = -1;
    int cfgWatch = -1;
    std::string written;      // what the log holds, as last written
    bool logFailing = false;  // the last write of the log failed (reported once)
    CommandFileTracker tracker;
    Snapshot lastLook;

    // The value last given to joyadvanced, until it is known to be read.
    struct Hold {
        bool pending = false;
        std::int32_t value = 0;
        std::chrono::steady_clock::time_point written;
        std::uint64_t readsBefore = 0;
    };
    Hold hold;
};

}  // namespace sim
