// Reading the console log for listing lines: from its start, for one
// variable or for several in one read, and at its end waiting for what the
// game has yet to write.
#pragma once

#include <cstdio>
#include <functional>

#include "link/linereader.h"
#include "link/variables.h"

// Whether a piece of the log is the variable's listing line; stores its
// value in value when it is.
bool matchesListing(const char* line, const consolevariable& variable, int32_t& value);

class LogScan {
public:
    // Sleeps at the end of the log until the game may have written more.
    // Returns whether the log is another file now, to be read from its
    // start.
    using AwaitMore = std::function<bool()>;

    LogScan(std::FILE* file, AwaitMore awaitMore) : reader(file), awaitMore(std::move(awaitMore)) {}

    // Finds the first line from the start of the log that matches the
    // variable's pattern and stores its value. At the end of the log a
    // waiting scan goes on with what the game appends; the other kind gives
    // up and leaves the value as it was. Returns whether a line matched.
    bool scan(consolevariable& variable, bool waiting);
    // In one read from the start of the log, what scan() finds for each of
    // the count variables (at most FIXEDVARIABLES), in their order. Stores
    // the values of those before the first one the log does not list yet
    // and returns how many they are; the values found after that one are
    // not stored, since their scans would come after a wait.
    int scanEach(consolevariable* const* variables, int count);
    // Goes on with a waiting scan for the variable from where the last
    // scanEach() ran out of log, as scan() would have from there.
    void waitForListing(consolevariable& variable);

    // Where the piece that the last successful scan matched begins.
    long long matchedAt() const { return matchStart; }
    LineReader& lines() { return reader; }
    std::FILE* file() const { return reader.file(); }

private:
    long long goOnFrom(long long pieceStart, long long readTo);
    bool scanOn(consolevariable& variable, bool waiting);

    LineReader reader;
    AwaitMore awaitMore;
    long long matchStart = -1;
    long long runOutAt = 0;  // where the piece begins at which scanEach() ran out
};
