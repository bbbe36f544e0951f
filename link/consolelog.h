// The console log the game writes: its listing lines give the variables
// their values.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "link/linereader.h"
#include "link/variables.h"
#include "platform/platform.h"
#include "text/console.h"

// Whether a piece of the log is the variable's listing line; stores the
// value when it is.
bool matchesListing(const char* line, consolevariable& variable);

class ConsoleLog {
public:
    ConsoleLog(std::FILE* file, platform::FileWatch* watch) : reader(file), watch(watch) {}

    // Finds the first line from the start of the log that matches the
    // variable's pattern and stores its value. At the end of the log a
    // waiting scan goes on with what the game appends; the other kind gives
    // up and leaves the value as it was. Returns whether a line matched.
    bool scan(consolevariable& variable, bool waiting);
    // In one read from the start of the log, what scan() finds for each of
    // the count variables (at most VARIABLES + 1), in their order. Stores
    // the values of those before the first one the log does not list yet
    // and returns how many they are; the values found after that one are
    // not stored, since their scans would come after a wait.
    int scanEach(consolevariable* const* variables, int count);
    // Goes on with a waiting scan for the variable from where the last
    // scanEach() ran out of log, as scan() would have from there.
    void waitForListing(consolevariable& variable);

    std::FILE* file() const { return reader.file(); }
    // Where the piece that the last successful scan matched begins.
    long long matchedAt() const { return matchStart; }

    // From here on the log is followed by its path: when the game makes its
    // log anew (deletes and creates it, or renames a new one over it), the
    // new file is read instead, and the console says so. While the path
    // names no file the open one is read on.
    void follow(std::string logPath, Console& notices);
    // The same for the log wherever the platform's lookup finds it, found
    // at first where `where` says: a game restarted may make it under
    // another name, or in the other of its places. It is looked up again
    // whenever a name may have changed in a folder the lookup depends on.
    void followConsoleLog(const platform::LogLocation& where, Console& notices);
    // How many times the log has been opened anew.
    unsigned reopenings() const { return reopened; }

    // Called as a refresh begins: from here on every change of the log
    // counts as new. Returns whether the log must be read: not when the
    // wait before ran out with a watch that tells every change, and the log
    // is still the same file, of the same size and last write, as when the
    // last refresh began. What it would read is then what it read.
    bool beginRefresh();
    // Sleeps until the log has changed since the last refresh began, a key
    // arrives on the keyboard (when given), or a short interval has passed:
    // 100 ms, or a second once a refresh found the log unchanged.
    // Returns at once when the log changed while that refresh ran.
    void waitForChange(const platform::Keyboard* keyboard);

    // Called after every pause of a waiting scan, before it looks at the log
    // again: lets a test play the game's part at exactly that moment.
    void onWait(std::function<void()> hook) { afterWait = std::move(hook); }

private:
    long long waitForMore(long long pieceStart, long long readTo);
    bool scanOn(consolevariable& variable, bool waiting);
    bool takeNewFile();
    bool unchanged(bool reopened);

    LineReader reader;
    platform::FileWatch* watch;
    bool waitedThisRefresh = false;
    // The last wait ran out with nothing changed, as far as the watch tells.
    bool quietWait = false;
    // The last refresh found the log as the one before had read it.
    bool seenUnchanged = false;
    // The log as the last refresh began; none: not told.
    platform::HeldFileStamp lastRead;
    bool lastReadKnown = false;
    long long matchStart = -1;
    long long runOutAt = 0;  // where the piece begins at which scanEach() ran out
    std::function<std::string()> lookUp;  // none: not followed
    std::string path;                     // what the lookup gave last
    std::string watchedPath;              // where the watch looks
    std::unique_ptr<platform::NameWatch> names;
    Console* console = nullptr;
    unsigned reopened = 0;
    std::function<void()> afterWait;
};

// Brings #0 to #6 up to date from the log and clears #7 to #100. Returns
// once the log has given every one of #0 to #6 a line, or at once when an
// end is asked for (platform/ending.h), whatever it has read by then.
void refresh(VariableTable& variables, ConsoleLog& log);
