#include "tools/sim/sim.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "link/variables.h"
#include "platform/text.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// The trigger, #0's console variable.
constexpr const char* TRIGGER = FIXEDNAMES[0];

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Longest single wait between two looks at the command file.
constexpr int sliceMs = 10;

}  // namespace

Sim::Sim(Settings settings, GameConsole console, Output out)
    : settings(std::move(settings)), game(std::move(console)), out(std::move(out))
{
}

bool Sim::start(std::string& error)
{
    if (!ensureParentDirectory(settings.logPath, error))
        return false;
    // The command file is looked at before the log first appears: whoever
    // waits for the log may write the command file as soon as it is there.
    logWatch = events.watch(settings.logPath, platform::FileEvents::Kind::Reads);
    cfgWatch = events.watch(settings.cfgPath, platform::FileEvents::Kind::Writes);
    lastLook = readCommandFile();
    tracker.baseline(lastLook.content);
    const std::string content = game.logContent();
    if (!rewriteFile(settings.logPath, content)) {
        error = "cannot write the console log " + settings.logPath;
        return false;
    }
    written = content;
    return true;
}

bool Sim::watchingReads() const
{
    return events.available() && logWatch >= 0;
}

void Sim::say(std::string_view line)
{
    out.line(line);
}

void Sim::writeLog()
{
    const std::string content = game.logContent();
    if (content == written)
        return;
    if (!rewriteFile(settings.logPath, content)) {
        if (!logFailing)
            say("note: cannot write the console log " + settings.logPath);
        logFailing = true;
        return;
    }
    logFailing = false;
    written = content;
}

void Sim::setVariable(const std::string& name, std::int32_t value)
{
    game.variables().set(name, value);
    writeLog();
}

// A stamp and a count of writes taken before and after the read must agree,
// or the file changed while it was read and the look is taken again: only
// then do they tell truly whether the content that was read has been
// written anew since.
Sim::Snapshot Sim::readCommandFile()
{
    Snapshot look;
    for (int attempt = 0; attempt < 5; ++attempt) {
        events.drain();
        const std::uint64_t writesBefore = events.writes(cfgWatch);
        const platform::FileStamp before = platform::stampOf(settings.cfgPath);
        if (!readFile(settings.cfgPath, look.content))
            look.content.clear();
        look.stamp = platform::stampOf(settings.cfgPath);
        events.drain();
        look.writes = events.writes(cfgWatch);
        if (look.stamp == before && look.writes == writesBefore)
            break;
    }
    return look;
}

void Sim::service()
{
    const Snapshot look = readCommandFile();
    // A rewrite of identical content shows in a changed stamp, or in two or
    // more writes. A single write is no proof: the system may report the
    // last write after its data could already be read, and that content was
    // run at the last look. The stamp has no such lag, since it changes
    // before the data; but within one tick of its clock it may not change.
    const bool rewritten = look.stamp != lastLook.stamp || look.writes - lastLook.writes >= 2;
    const std::vector<std::string> lines = tracker.observe(look.content, rewritten);
    lastLook = look;
    if (lines.empty())
        return;
    for (const std::string& line : lines) {
        const std::string answer = game.execute(line);
        if (trimmed(line).empty())
            continue;
        say("exec: " + line + (answer.empty() ? "" : " -> " + answer));
    }
    // As a game that executes the file in one frame and then lists its
    // variables: one rewrite of the log for all the lines seen at once.
    writeLog();
}

void Sim::idle(int ms)
{
    const Clock::time_point start = Clock::now();
    for (;;) {
        service();
        const long long left = ms - msSince(start);
        if (left <= 0 || !stopped().empty())
            return;
        events.wait(static_cast<int>(std::min<long long>(left, sliceMs)));
    }
}

// The helper arms its trigger only when a refresh reads joyadvanced as 0,
// and a refresh scans the log from its start seven times (joyadvanced, then
// each axis). So a value given to joyadvanced is not replaced before a whole
// refresh has surely begun after it was written; otherwise a pulse (0, then
// 1) could come and go unseen. The hold is taken when the next value comes,
// so a step that waits for the helper's answer in between costs nothing.
//
// Where the reads of the log can be seen (inotify on Linux), a refresh that
// was under way when the value was written reads at most seven more times
// (one of them perhaps begun before the write) before the next one starts
// and reads joyadvanced: the eighth read after the write belongs to a
// refresh that began after it, for a helper that reads the small log with
// one read per scan, as a buffered reader does. The system merges
// back-to-back reads into one event, so reads counted are never more than
// reads made: the count errs toward holding longer.
//
// A helper that reads in smaller pieces (unbuffered, a line per read) makes
// more reads per refresh and could reach the count within one refresh; the
// minimum time, which applies as well, covers it, as it is long enough for
// many refreshes of a helper that polls without pause. Where reads cannot be
// seen at all, the minimum time alone holds the value. A limit ends the hold
// when nothing reads the log (no helper running, or one busy in a long pass);
// a note says so.
void Sim::finishHold()
{
    if (!hold.pending)
        return;
    hold.pending = false;
    const long long limit = std::max(settings.holdMaxMs, settings.holdMs);
    for (;;) {
        service();
        const long long elapsed = msSince(hold.written);
        const bool read = !watchingReads() ||
                          events.reads(logWatch) - hold.readsBefore >=
                              static_cast<std::uint64_t>(settings.holdReads);
        if ((elapsed >= settings.holdMs && read) || !stopped().empty())
            return;
        if (elapsed >= limit) {
            say("note: joyadvanced " + std::to_string(hold.value) + " held " +
                std::to_string(limit) + " ms without " + std::to_string(settings.holdReads) +
                " reads of the log");
            return;
        }
        const long long untilMinimum = settings.holdMs - elapsed;
        const long long slice = untilMinimum > 0 ? std::min<long long>(untilMinimum, sliceMs)
                                                 : std::min<long long>(limit - elapsed, sliceMs);
        events.wait(static_cast<int>(slice));
    }
}

// A value the trigger already has is held all the same: it may have come
// from start-up or from a command, and a refresh may not have read it yet.
void Sim::setTrigger(std::int32_t value)
{
    if (hold.pending && hold.value == value)
        return;
    finishHold();
    setVariable(TRIGGER, value);
    events.drain();  // reads until now may have begun before the write
    hold.pending = true;
    hold.value = value;
    hold.written = Clock::now();
    hold.readsBefore = events.reads(logWatch);
}

bool Sim::waitFor(const std::string& name, std::int32_t value, int ms)
{
    const Clock::time_point start = Clock::now();
    for (;;) {
        service();
        if (game.variables().find(name)->value == value)
            return true;
        const long long left = ms - msSince(start);
        if (left <= 0 || !stopped().empty())
            return false;
        events.wait(static_cast<int>(std::min<long long>(left, sliceMs)));
    }
}

const std::string& Sim::stopped()
{
    if (stopReason.empty() && stopCheck)
        stopReason = stopCheck();
    return stopReason;
}

Outcome Sim::run(const Step& step, std::string& why)
{
    const Outcome outcome = stopped().empty() ? perform(step, why) : Outcome::Failed;
    if (stopped().empty())
        return outcome;
    why = stopReason;
    return Outcome::Failed;
}

// A relative path in a file step is taken from where the command file is,
// which is where the helper runs.
bool Sim::checkFiles(std::vector<std::string>& failures) const
{
    const std::filesystem::path base = platform::systemPath(settings.cfgPath).parent_path();
    for (const Step& step : fileSteps) {
        std::string content;
        const std::string path = platform::utf8(base / platform::systemPath(step.name));
        if (!readFile(path, content))
            failures.push_back("file " + step.name + ": cannot be read");
        else if (content != step.text)
            failures.push_back("file " + step.name + " holds \"" + escaped(content) +
                               "\", not \"" + escaped(step.text) + "\"");
    }
    return failures.empty();
}

Outcome Sim::perform(const Step& step, std::string& why)
{
    switch (step.kind) {
    case StepKind::Set:
        if (step.name == TRIGGER)
            setTrigger(step.value);
        else
            setVariable(step.name, step.value);
        return Outcome::Done;
    case StepKind::Pulse:
        setTrigger(0);
        setTrigger(1);
        return Outcome::Done;
    case StepKind::Sleep:
        idle(step.ms);
        return Outcome::Done;
    case StepKind::Show:
        service();
        for (const Variable& variable : game.variables().all())
            say(listingLine(variable.name, variable.value));
        return Outcome::Done;
    case StepKind::Help:
        say(stepHelp);
        return Outcome::Done;
    case StepKind::Quit:
        return Outcome::Quit;
    case StepKind::File:
        fileSteps.push_back(step);
        return Outcome::Done;
    case StepKind::Wait:
    case StepKind::Expect:
        break;
    }

    service();
    const Variable* variable = game.variables().find(step.name);
    if (variable == nullptr) {
        why = "no console variable " + step.name;
        return Outcome::Failed;
    }
    const int limit = step.ms >= 0 ? step.ms : settings.waitMs;
    if (step.kind == StepKind::Wait && waitFor(step.name, step.value, limit))
        return Outcome::Done;
    const std::int32_t actual = game.variables().find(step.name)->value;
    if (step.kind == StepKind::Expect && actual == step.value)
        return Outcome::Done;
    why = step.name + " is " + std::to_string(actual) + ", not " + std::to_string(step.value);
    if (step.kind == StepKind::Wait)
        why = "timed out after " + std::to_string(limit) + " ms: " + why;
    return Outcome::Failed;
}

}  // namespace sim
