// The console log the game writes: its listing lines give the variables
// their values. ConsoleLog puts together the three things a refresh needs:
// the scan of the log (link/logscan.h), the following of a log made anew
// (link/logfollow.h) and the decision when to read it and how to sleep
// between (link/logwake.h).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "link/logfollow.h"
#include "link/logscan.h"
#include "link/logwake.h"
#include "link/variables.h"
#include "platform/platform.h"
#include "text/console.h"

// What the rest of the helper may use of it:
// - the scans (scan, scanEach, waitForListing, matchedAt), which read the
//   log from its start;
// - following the log by its path (follow, followConsoleLog), and how many
//   times it was opened anew (reopenings);
// - the refresh's pacing (beginRefresh, waitForChange), which refresh()
//   and the poll loop call.
// It may begin with no file at all: once followed, a refresh that finds
// the log opens it, as it opens a log made anew, and says so.
class ConsoleLog {
public:
    ConsoleLog(std::FILE* file, platform::FileWatch* watch)
        : lines(file, [this] { return afterPause(); }), watch(watch), pacing(watch)
    {
    }

    // See LogScan.
    bool scan(consolevariable& variable, bool waiting) { return lines.scan(variable, waiting); }
    int scanEach(consolevariable* const* variables, int count) { return lines.scanEach(variables, count); }
    void waitForListing(consolevariable& variable) { lines.waitForListing(variable); }
    std::FILE* file() const { return lines.file(); }
    long long matchedAt() const { return lines.matchedAt(); }

    // From here on the log is followed by its path (see LogFollower): when
    // the game makes its log anew, the new file is read instead, and the
    // console says so. While the path names no file the open one is read
    // on.
    void follow(std::string logPath, Console& notices) { follower.follow(std::move(logPath), notices); }
    // The same for the log wherever the platform's lookup finds it.
    void followConsoleLog(const platform::LogLocation& where, Console& notices)
    {
        follower.followConsoleLog(where, notices);
    }
    unsigned reopenings() const { return follower.reopenings(); }

    // Called as a refresh begins: takes a log made anew, and returns
    // whether the log must be read (see LogWake::mustRead).
    bool beginRefresh();
    // The idle sleep between two cycles (see LogWake::awaitChange).
    void waitForChange(const platform::Keyboard* keyboard) { pacing.awaitChange(keyboard); }

    // Called after every pause of a waiting scan, before it looks at the log
    // again: lets a test play the game's part at exactly that moment.
    void onWait(std::function<void()> hook) { afterWait = std::move(hook); }

private:
    bool afterPause();

    LogScan lines;
    platform::FileWatch* watch;
    LogFollower follower;
    LogWake pacing;
    std::function<void()> afterWait;
};

// Brings #0 to #6 up to date from the log and clears #7 to #100. Returns
// once the log has given every one of #0 to #6 a line, or at once when an
// end is asked for (platform/ending.h), whatever it has read by then.
void refresh(VariableTable& variables, ConsoleLog& log);
