#include "link/consolelog.h"

#include <cstring>
#include <string_view>

#include "text/scan.h"

bool matchesListing(const char* line, consolevariable& variable)
{
    if (variable.logappear.length() == 0)
        return false;
    return scanPattern(line, variable.logappear.c_str(), {variable.value}, variable.namelength) == 1;
}

namespace {

// The longest the helper sleeps without a notification: some file systems
// (network shares, some FUSE mounts) send none at all.
constexpr int FALLBACKMS = 100;
// Once a wait has run out and the log was seen unchanged, the watch, which
// tells every change, is all the helper waits on; the timeout is left only
// for what no watch tells, such as a log that turns up in another of its
// places, and for a look at the log's stamp.
constexpr int QUIETFALLBACKMS = 1000;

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

void ConsoleLog::follow(std::string logPath, Console& notices)
{
    path = watchedPath = std::move(logPath);
    lookUp = [this] { return path; };
    names = std::make_unique<platform::NameWatch>(path);
    console = &notices;
}

void ConsoleLog::followConsoleLog(const platform::LogLocation& where, Console& notices)
{
    path = watchedPath = where.path;
    lookUp = [this] { return path = platform::lookUpConsoleLog().path; };
    names = std::make_unique<platform::NameWatch>(where.watched);
    console = &notices;
}

// Returns whether the log is another file now, to be read from its start.
bool ConsoleLog::takeNewFile()
{
    if (!lookUp)
        return false;
    std::FILE* held = reader.file();
    // Held open by the helper, a log the game has deleted would keep the
    // game from making it again.
    if (held != nullptr && platform::deletePending(held)) {
        std::fclose(held);
        reader.replaceFile(nullptr);
    }
    if (!followPath(reader, lookUp, *names))
        return false;
    // Under another name now, or in the log's other place.
    if (watch != nullptr && path != watchedPath)
        watch->watchInstead(path);
    watchedPath = path;
    ++reopened;
    console->print("Console log reopened.\n");
    return true;
}

// A line without its line feed may still be half written, so it is read
// again, whole, once the game has added to the log. A log now shorter than
// what has been read was rewritten, and is scanned again from its start, as
// is a log made anew.
long long ConsoleLog::waitForMore(long long pieceStart, long long readTo)
{
    waitedThisRefresh = true;
    if (watch != nullptr)
        watch->wait(FALLBACKMS);
    if (afterWait)
        afterWait();
    if (takeNewFile() || reader.file() == nullptr)
        return 0;
    long long size = platform::fileSize(reader.file());
    return (size >= 0 && size < readTo) ? 0 : pieceStart;
}

bool ConsoleLog::scan(consolevariable& variable, bool waiting)
{
    reader.seek(0);
    return scanOn(variable, waiting);
}

bool ConsoleLog::scanOn(consolevariable& variable, bool waiting)
{
    char line[LINEBUFFER];
    for (;;) {
        long long start = 0;
        LineReader::Piece piece = nextCandidate(reader, variable, line, start);
        if (piece == LineReader::Piece::Line) {
            if (matchesListing(line, variable)) {
                matchStart = start;
                return true;
            }
            continue;
        }
        // An end asked for must not wait for a game that may never write.
        if (!waiting || platform::endRequested())
            return false;
        reader.seek(waitForMore(start, reader.tell()));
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

// Most pieces that begin like all the patterns begin with the name of one:
// the others are passed over at a glance.
bool matchesInto(const char* line, const consolevariable& variable, int32_t& value)
{
    const char* pattern = variable.logappear.c_str();
    return variable.logappear.length() > 0 && std::strncmp(line, pattern, variable.namelength) == 0 &&
           scanPattern(line, pattern, {value}, variable.namelength) == 1;
}

}  // namespace

// Each piece is tested against every variable not found yet, so the first
// match of each is the one its own scan from the start would find.
int ConsoleLog::scanEach(consolevariable* const* variables, int count)
{
    constexpr int MOST = VARIABLES + 1;
    int32_t values[MOST] = {};
    bool found[MOST] = {};
    if (count > MOST)
        count = MOST;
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
            if (!found[k] && matchesInto(line, *variables[k], values[k])) {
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

void ConsoleLog::waitForListing(consolevariable& variable)
{
    reader.seek(waitForMore(runOutAt, reader.tell()));
    scanOn(variable, true);
}

// The stamp is taken before every read, for the next refresh to hold
// against: one look at the open file. A change the watch took just now
// came after the wait it did not wake.
bool ConsoleLog::unchanged(bool reopened)
{
    bool quiet = quietWait && !reopened;
    quietWait = false;
    if (watch != nullptr && watch->markSeen())
        quiet = false;
    platform::HeldFileStamp now;
    bool known = reader.file() != nullptr && platform::stampHeld(reader.file(), now);
    bool same = quiet && known && lastReadKnown && now == lastRead;
    lastRead = now;
    lastReadKnown = known;
    return same;
}

bool ConsoleLog::beginRefresh()
{
    waitedThisRefresh = false;
    seenUnchanged = unchanged(takeNewFile());
    return !seenUnchanged;
}

// A refresh that had to wait has seen the log change under it, and the next
// one may read it differently: that cycle does not sleep.
void ConsoleLog::waitForChange(const platform::Keyboard* keyboard)
{
    quietWait = false;
    if (watch != nullptr && !waitedThisRefresh)
        quietWait = !watch->wait(seenUnchanged ? QUIETFALLBACKMS : FALLBACKMS, keyboard) && watch->notifies();
}

namespace {

void clearFurtherVariables(VariableTable& variables)
{
    for (int n = VARIABLES + 1; n <= MAXUSERVARIABLES; ++n)
        variables.setValue(n, 0);
}

}  // namespace

// The log is read once for all of #0 to #6. Where it lacks one, the refresh
// waits for that one as its own scan would, and then reads the log once
// more for those after it: each value is the one the scans one after
// another would give. #7 to #100 are cleared once #0 is found. A log made
// anew while the refresh waited is read again from #0 on, so that all
// seven values come from the same file.
void refresh(VariableTable& variables, ConsoleLog& log)
{
    if (!log.beginRefresh())
        return;
    consolevariable* seven[VARIABLES + 1];
    for (int n = 0; n <= VARIABLES; ++n)
        seven[n] = variables.variable(n);
    unsigned opened;
    do {
        opened = log.reopenings();
        bool cleared = false;
        auto clearOnceTriggerFound = [&](int found) {
            if (found > 0 && !cleared)
                clearFurtherVariables(variables);
            cleared = cleared || found > 0;
        };
        for (int next = 0; next <= VARIABLES;) {
            next += log.scanEach(seven + next, VARIABLES + 1 - next);
            clearOnceTriggerFound(next);
            if (next <= VARIABLES) {
                log.waitForListing(*seven[next++]);
                clearOnceTriggerFound(next);
            }
        }
    } while (log.reopenings() != opened);
}
