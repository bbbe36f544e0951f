#include "link/logscan.h"

#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "text/scan.h"

// A piece that does not begin with the name is passed over at a glance.
bool matchesListing(const char* line, const consolevariable& variable, int32_t& value)
{
    const char* pattern = variable.logappear.c_str();
    return variable.logappear.length() > 0 && std::strncmp(line, pattern, variable.namelength) == 0 &&
           scanPattern(line, pattern, {value}, variable.namelength) == 1;
}

namespace {

// A pattern that begins with the name matches no piece that begins with
// another character, so the reader may pass over those without a look.
LineReader::Piece nextCandidate(LineReader& reader, const consolevariable& variable,
                                char (&line)[LINEBUFFER], long long& start)
{
    if (variable.namelength > 0 && variable.logappear.length() > 0)
        return reader.nextBeginningWith({variable.logappear.c_str(), variable.namelength}, line, start);
    return reader.next(line, start);
}

}  // namespace

// A line without its line feed may still be half written, so it is read
// again, whole, once the game has added to the log. A log now shorter than
// what has been read was rewritten, and is scanned again from its start, as
// is a log made anew.
long long LogScan::goOnFrom(long long pieceStart, long long readTo)
{
    if (awaitMore() || reader.file() == nullptr)
        return 0;
    long long size = platform::fileSize(reader.file());
    return (size >= 0 && size < readTo) ? 0 : pieceStart;
}

bool LogScan::scan(consolevariable& variable, bool waiting)
{
    reader.seek(0);
    return scanOn(variable, waiting);
}

bool LogScan::scanOn(consolevariable& variable, bool waiting)
{
    char line[LINEBUFFER];
    for (;;) {
        long long start = 0;
        LineReader::Piece piece = nextCandidate(reader, variable, line, start);
        if (piece == LineReader::Piece::Line) {
            if (matchesListing(line, variable, variable.value)) {
                matchStart = start;
                return true;
            }
            continue;
        }
        // An end asked for must not wait for a game that may never write.
        if (!waiting || platform::endRequested())
            return false;
        reader.seek(goOnFrom(start, reader.tell()));
    }
}

namespace {

// The characters every one of the patterns begins with, as they stand: a
// piece that does not begin with them matches none. Empty when a pattern
// has no name to begin with.
std::string_view sharedStart(consolevariable* const* variables, int count)
{
    std::string_view shared;
    for (int k = 0; k < count; ++k) {
        const consolevariable& variable = *variables[k];
        if (variable.namelength == 0 || variable.logappear.length() == 0)
            return {};
        std::string_view name(variable.logappear.c_str(), variable.namelength);
        if (k == 0) {
            shared = name;
            continue;
        }
        std::size_t same = 0;
        while (same < shared.size() && same < name.size() && shared[same] == name[same])
            ++same;
        shared = shared.substr(0, same);
    }
    return shared;
}

}  // namespace

// Each piece is tested against every variable not found yet, so the first
// match of each is the one its own scan from the start would find.
int LogScan::scanEach(consolevariable* const* variables, int count)
{
    int32_t values[FIXEDVARIABLES] = {};
    bool found[FIXEDVARIABLES] = {};
    if (count > FIXEDVARIABLES)
        count = FIXEDVARIABLES;
    const std::string_view shared = sharedStart(variables, count);
    char line[LINEBUFFER];
    reader.seek(0);
    for (int left = count; left > 0;) {
        long long start = 0;
        LineReader::Piece piece =
            shared.empty() ? reader.next(line, start) : reader.nextBeginningWith(shared, line, start);
        if (piece != LineReader::Piece::Line) {
            runOutAt = start;
            break;
        }
        for (int k = 0; k < count; ++k) {
            if (!found[k] && matchesListing(line, *variables[k], values[k])) {
                found[k] = true;
                --left;
            }
        }
    }
    int stored = 0;
    for (; stored < count && found[stored]; ++stored)
        variables[stored]->value = values[stored];
    return stored;
}

void LogScan::waitForListing(consolevariable& variable)
{
    reader.seek(goOnFrom(runOutAt, reader.tell()));
    scanOn(variable, true);
}
