// The helper's engine as the playground drives it: start-up, then one poll
// cycle at a time with the key the page hands in, the files in the memory
// file system. Nothing here waits: where the helper would wait for the
// game, the page is told so and decides what to do.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/helper.h"
#include "engine/loop.h"
#include "engine/syntax.h"
#include "engine/trace.h"
#include "link/consolelog.h"
#include "link/linereader.h"
#include "link/variables.h"
#include "platform/memorydisk.h"
#include "platform/platform.h"
#include "tools/check/checker.h"
#include "tools/check/writes.h"

namespace {

class PageKeys : public KeySource {
public:
    bool keyWaiting() override { return key >= 0; }
    int readKey() override
    {
        int taken = key;
        key = -1;
        return taken;
    }
    int key = -1;
};

// The trace as the page reads it: six numbers an event, places as script
// line and piece (line 0: none). A STOPPED event tells in its way field
// why the pass was cut short: 1 after a goto back, 0 for a script that is
// only long.
//
// For stepping through a pass, the page also learns what each statement
// printed and which variables it changed, so that it can show them as they
// stood after any statement: PRINTED {offset, kept, printed} in the trace's
// text; VALUE {number, value}; NAME {number, offset, length} in the text.
// Only changes are told, so that a statement or a pass costs a few events,
// not a table: right after the first PASS of the trace come a VALUE and a
// NAME for each of #0 to #100, as they stand when the pass begins; after a
// later PASS, those that changed since the last statement before it.
enum Event : int32_t { PASS = 1, STATEMENT = 2, WENT = 3, STOPPED = 4, PRINTED = 5, VALUE = 6, NAME = 7 };

// What the trace keeps of the console a statement prints, and of all that
// the statements print between two clears: enough for any report line,
// while a pass of statements that each print a long line costs the tab no
// more than this.
constexpr std::size_t STEP_TEXT = 1000;
constexpr std::size_t TRACE_TEXT = 4 << 20;

class Trace : public PassObserver {
public:
    Trace(const std::string& scriptPath, long long limit, const Helper& helper, const std::string& console)
        : scriptPath(scriptPath), limit(limit), script(helper.script), console(console), variables(helper.variables),
          fields(helper.fields)
    {
    }

    void passBegins() override
    {
        statements = 0;
        jumpedBack = false;
        places.clear();
        if (std::FILE* script = platform::openRegular(scriptPath)) {
            places = piecePlaces(script);
            std::fclose(script);
        }
        add(PASS, 0, 0, 0);
        tellChanges(true);
        told = true;
    }

    void statement(long long at) override
    {
        ++statements;
        printedFrom = console.size();
        add(STATEMENT, at, 0, -1);
    }

    void went(Way way, long long readsOnAt) override
    {
        if (way == Way::Jumped && readsOnAt <= lastStatement)
            jumpedBack = true;
        add(WENT, lastStatement, static_cast<int32_t>(way), readsOnAt);
    }

    // A pass that has run its last statement just as it reaches the limit
    // was not cut short.
    bool endPass() override
    {
        afterStatement();
        if (statements < limit || !pieceBeginsAt(script.tell()))
            return false;
        add(STOPPED, lastStatement, jumpedBack ? 1 : 0, -1);
        return true;
    }

    void clear()
    {
        events.clear();
        text.clear();
        told = false;
    }

    std::vector<int32_t> events;
    std::string text;

private:
    // What the statement just run printed, and the variables it changed.
    void afterStatement()
    {
        if (console.size() > printedFrom) {
            std::size_t printed = console.size() - printedFrom;
            std::size_t kept = keep(console.data() + printedFrom, printed);
            push({PRINTED, static_cast<int32_t>(text.size() - kept), static_cast<int32_t>(kept),
                  static_cast<int32_t>(printed)});
        }
        // Only a read names a variable: the names are not compared after
        // every statement of a long pass.
        tellChanges(handlerFor(fields.commandWord) == Handler::Read);
    }

    // A VALUE for each variable whose value differs from the one told last,
    // and with names, a NAME for each whose name does; all of them when
    // nothing was told since the trace was cleared.
    void tellChanges(bool withNames)
    {
        for (int n = 0; n <= MAXUSERVARIABLES; ++n) {
            if (!told || valueOf(n) != values[n]) {
                values[n] = valueOf(n);
                push({VALUE, n, values[n]});
            }
        }
        if (!withNames)
            return;
        for (int n = 0; n <= MAXUSERVARIABLES; ++n) {
            if (!told || names[n] != variables.name(n)) {
                names[n] = variables.name(n);
                pushName(n);
            }
        }
    }

    // Read from the table itself: this runs 101 times a statement.
    int32_t valueOf(int n) const
    {
        return n == 0 ? variables.continueval.value : variables.extravariables[n - 1].value;
    }

    // Appends what fits of the bytes to the text; returns how many did.
    std::size_t keep(const char* bytes, std::size_t size)
    {
        std::size_t room = TRACE_TEXT > text.size() ? TRACE_TEXT - text.size() : 0;
        std::size_t kept = std::min({size, STEP_TEXT, room});
        text.append(bytes, kept);
        return kept;
    }

    // A name is kept whole, whatever the text holds already: it is no
    // longer than a piece, and only a read changes one.
    void pushName(int n)
    {
        push({NAME, n, static_cast<int32_t>(text.size()), static_cast<int32_t>(names[n].size())});
        text += names[n];
    }

    void push(std::initializer_list<int32_t> event)
    {
        events.insert(events.end(), event);
        events.resize(events.size() + (6 - event.size()), 0);
    }

    void add(Event kind, long long at, int32_t way, long long to)
    {
        if (kind == STATEMENT)
            lastStatement = at;
        PiecePlace from = placeOf(at);
        PiecePlace onto = to < 0 ? PiecePlace{} : placeOf(to);
        events.insert(events.end(), {kind, from.line, from.piece, way, onto.line, onto.piece});
    }

    // The first piece that begins at the offset or after it.
    std::size_t firstPieceFrom(long long at) const
    {
        std::size_t low = 0, high = places.size();
        while (low < high) {
            std::size_t middle = (low + high) / 2;
            if (places[middle].offset < at)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    bool pieceBeginsAt(long long at) const
    {
        std::size_t k = firstPieceFrom(at);
        return k < places.size() && places[k].offset == at;
    }

    // The piece that begins at the offset. Past the last one is the end of
    // the script: the line after its last.
    PiecePlace placeOf(long long at) const
    {
        std::size_t low = firstPieceFrom(at);
        if (low < places.size() && places[low].offset == at)
            return places[low];
        if (low == places.size())
            return {at, places.empty() ? 1 : places.back().line + 1, 1};
        return {};
    }

    std::string scriptPath;
    long long limit;
    long long statements = 0;
    long long lastStatement = 0;
    bool jumpedBack = false;
    const LineReader& script;
    const std::string& console;
    const VariableTable& variables;
    const StatementFields& fields;
    std::size_t printedFrom = 0;
    bool told = false;  // the values and names below are in the trace
    int32_t values[MAXUSERVARIABLES + 1] = {};
    std::string names[MAXUSERVARIABLES + 1];
    std::vector<PiecePlace> places;
};

struct Session {
    std::string output;
    Console console{&output};
    StartedHelper started;
    std::unique_ptr<Trace> trace;
    PageKeys keys;
    int exitStatus = 0;
    int waitingFor = -1;
    bool ended = false;  // after q: every file is closed
    std::string text;  // what the last call that returns text returned
};

Session* session = nullptr;

// Which of #0 to #6 has no whole listing line in the log: the refresh
// would wait for the game to write it. -1 when every one has.
int missingListing(Helper& helper)
{
    // The reader's buffer is too large for the stack.
    auto probe = std::make_unique<ConsoleLog>(helper.log.file(), nullptr);
    for (int n = 0; n <= VARIABLES; ++n) {
        consolevariable copy = *helper.variables.variable(n);
        if (!probe->scan(copy, false))
            return n;
    }
    return -1;
}

}  // namespace

extern "C" {

// A fresh helper on the script at path, the log where the helper looks for
// it. Returns whether start-up got as far as the poll loop.
EMSCRIPTEN_KEEPALIVE int vostrel_start(const char* path, int statementLimit)
{
    delete session;
    session = new Session;
    session->started = startHelper(session->console, path);
    Helper* helper = session->started.helper.get();
    if (helper == nullptr)
        return 0;
    session->trace = std::make_unique<Trace>(path, statementLimit, *helper, session->output);
    helper->observer = session->trace.get();
    return 1;
}

// One poll cycle, with the key (-1: none). 0: the run goes on; 1: it has
// ended after q; 2: the refresh would wait for the game to list the
// variable vostrel_waiting_for() tells, so the cycle did not run.
EMSCRIPTEN_KEEPALIVE int vostrel_cycle(int key)
{
    Helper* helper = session != nullptr ? session->started.helper.get() : nullptr;
    if (helper == nullptr || session->ended)
        return 1;
    if (!helper->quitRequested) {
        session->waitingFor = missingListing(*helper);
        if (session->waitingFor >= 0)
            return 2;
    }
    session->keys.key = key;
    if (pollCycle(*helper, session->keys, session->exitStatus))
        return 0;
    session->ended = true;
    return 1;
}

EMSCRIPTEN_KEEPALIVE int vostrel_waiting_for() { return session->waitingFor; }
EMSCRIPTEN_KEEPALIVE int vostrel_exit_status() { return session->exitStatus; }

EMSCRIPTEN_KEEPALIVE const char* vostrel_console_data() { return session->output.data(); }
EMSCRIPTEN_KEEPALIVE int vostrel_console_size() { return static_cast<int>(session->output.size()); }

// The page has taken what the console holds: a long session keeps no more
// of it than the page does.
EMSCRIPTEN_KEEPALIVE void vostrel_console_clear()
{
    session->output.clear();
    if (session->output.capacity() > (1 << 20))
        session->output.shrink_to_fit();
}

EMSCRIPTEN_KEEPALIVE const int32_t* vostrel_trace_data() { return session->trace ? session->trace->events.data() : nullptr; }
EMSCRIPTEN_KEEPALIVE int vostrel_trace_size() { return session->trace ? static_cast<int>(session->trace->events.size()) : 0; }

EMSCRIPTEN_KEEPALIVE const char* vostrel_trace_text_data() { return session->trace ? session->trace->text.data() : nullptr; }
EMSCRIPTEN_KEEPALIVE int vostrel_trace_text_size() { return session->trace ? static_cast<int>(session->trace->text.size()) : 0; }

EMSCRIPTEN_KEEPALIVE void vostrel_trace_clear()
{
    if (session->trace)
        session->trace->clear();
}

EMSCRIPTEN_KEEPALIVE int vostrel_value(int n)
{
    Helper* helper = session->started.helper.get();
    return helper != nullptr ? helper->variables.value(n) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* vostrel_name(int n)
{
    Helper* helper = session->started.helper.get();
    return helper != nullptr ? helper->variables.name(n) : "";
}

// The slots open registered, entry k of the table each: its number, its
// path's bytes as the script wrote them, and the bytes of its file.
EMSCRIPTEN_KEEPALIVE int vostrel_slot_count()
{
    Helper* helper = session->started.helper.get();
    return helper != nullptr ? helper->files : 0;
}

EMSCRIPTEN_KEEPALIVE int vostrel_slot_number(int k)
{
    return session->started.helper->customfiles[k].numhandle;
}

EMSCRIPTEN_KEEPALIVE const char* vostrel_slot_name(int k)
{
    return session->started.helper->customfiles[k].filename.c_str();
}

EMSCRIPTEN_KEEPALIVE int vostrel_slot_name_size(int k)
{
    return static_cast<int>(std::strlen(vostrel_slot_name(k)));
}

// A file the helper wrote: -1 is writescript.cfg, 0 and up the slot
// entries. The page's disk is in memory (platform/disk_browser.cpp).
const std::string* writtenFile(int k)
{
    Helper* helper = session->started.helper.get();
    auto* disk = helper != nullptr ? dynamic_cast<platform::MemoryDisk*>(helper->disk.get()) : nullptr;
    if (disk == nullptr || k >= helper->files)
        return nullptr;
    const std::string key = k < 0 ? helper->commandFile : platform::MemoryDisk::keyOf(vostrel_slot_name(k));
    auto found = disk->files.find(key);
    return found == disk->files.end() ? nullptr : &found->second;
}

EMSCRIPTEN_KEEPALIVE const char* vostrel_file_data(int k)
{
    const std::string* bytes = writtenFile(k);
    return bytes != nullptr ? bytes->data() : "";
}

// -1 when there is no such file.
EMSCRIPTEN_KEEPALIVE int vostrel_file_size(int k)
{
    const std::string* bytes = writtenFile(k);
    return bytes != nullptr ? static_cast<int>(bytes->size()) : -1;
}

EMSCRIPTEN_KEEPALIVE const char* vostrel_log_path()
{
    static std::string path = platform::consoleLogPath();
    return path.c_str();
}


// The page plays the game: its fields show and change the listing lines the
// helper would find in a console log, found by the helper's own scan.

// How many variables the log lists whatever the script: #0 to #6.
EMSCRIPTEN_KEEPALIVE int vostrel_fixed_count() { return FIXEDVARIABLES; }

// The name #n has before any read renames it.
EMSCRIPTEN_KEEPALIVE const char* vostrel_fresh_name(int n)
{
    static const VariableTable fresh;
    return fresh.name(n);
}

// The pattern of the console variable's listing line, as read makes it.
EMSCRIPTEN_KEEPALIVE const char* vostrel_listing_pattern(const char* name)
{
    static apstring pattern;
    pattern = listingPattern(name);
    return pattern.c_str();
}

// The first listing line of the console variable in the log at path, as
// the refresh and read find it: 1 and its value and byte span in found[],
// or 0 when the log has none.
EMSCRIPTEN_KEEPALIVE int vostrel_find_listing(const char* path, const char* name, int32_t* found)
{
    std::FILE* file = platform::openRegular(path);
    if (file == nullptr)
        return 0;
    consolevariable variable;
    variable.logappear = listingPattern(name);
    variable.namelength = std::strlen(name);
    // The reader's buffer is too large for the stack.
    auto log = std::make_unique<ConsoleLog>(file, nullptr);
    bool listed = log->scan(variable, false);
    if (listed) {
        auto piece = std::make_unique<LineReader>(file);
        char line[LINEBUFFER];
        piece->seek(log->matchedAt());
        piece->next(line);
        found[0] = variable.value;
        found[1] = static_cast<int32_t>(log->matchedAt());
        found[2] = static_cast<int32_t>(piece->tell());
    }
    std::fclose(file);
    return listed ? 1 : 0;
}

// The checker's findings for the script at path, one "line\tseverity\tmessage"
// line each.
EMSCRIPTEN_KEEPALIVE const char* vostrel_check(const char* path)
{
    static std::string text;
    text.clear();
    std::FILE* script = platform::openRegular(path);
    if (script == nullptr)
        return "0\terror\tcannot open the script\n";
    for (const Finding& finding : checkScript(script))
        text += std::to_string(finding.line) + "\t" + severityWord(finding.severity) + "\t" + finding.message + "\n";
    std::fclose(script);
    return text.c_str();
}

// What the script at path can write, the lines vostrel-check prints after
// its findings.
EMSCRIPTEN_KEEPALIVE const char* vostrel_writes(const char* path)
{
    static std::string text;
    text.clear();
    std::FILE* script = platform::openRegular(path);
    if (script == nullptr)
        return "";
    text = writesReport("this script", scriptWrites(script));
    std::fclose(script);
    return text.c_str();
}

}  // extern "C"
