// The evening itself: the flips, the logs made anew, the saves and the
// samples, in the order soak.cpp describes.
#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "bench/harness/proc.h"
#include "bench/soak/game.h"
#include "tools/sim/commandfile.h"
#include "tools/sim/console.h"

namespace soak {

namespace {

using harness::fail;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- the script ------------------------------------------------------------

// A jump to where the label was before a save lands on the line that spoils
// the answer, or on a save line before it: every save line is as long as
// the label's line and that line together, so such a jump always lands at
// the start of a line.
const char* const saveLine = ";;; saved, moved ;\r\n";
static_assert(std::string_view(";;; saved, moved ;\r\n").size() ==
              std::string_view("set #2 -1\r\n").size() + std::string_view(":answer\r\n").size());

std::string scriptVersion(int saves)
{
    std::string script = "; soak: every flip answered once, with its own number\r\ngoto answer\r\n";
    for (int k = 0; k < saves; ++k)
        script += saveLine;
    script += "set #2 -1\r\n:answer\r\n";
    return script;
}

// After the label, every kind of statement runs in every pass; only the
// answer and the slot line reach files.
std::string scriptText(int saves)
{
    return scriptVersion(saves) +
           "read #7 sv_soak\r\n"
           "cache #8 #1+1\r\n"
           "if #8 = 0\r\n"
           "set #2 -2\r\n"
           "endif\r\n"
           "send flip #1, [#7] is #7\r\n"
           "set #2 #1\r\n"
           "open #1 a:soak-slot.txt\r\n"
           "1 #1\r\n"
           "set #0 0\r\n";
}

long labelPlace(int saves)
{
    return static_cast<long>(scriptVersion(saves).size());
}

// ---- samples ------------------------------------------------------------

// The least of a few looks: Wine's threads open a descriptor now and then
// for a moment.
long steadyDescriptors(int pid)
{
    long least = -1;
    for (int look = 0; look < 5; ++look) {
        long count = harness::openDescriptors(pid);
        if (count >= 0 && (least < 0 || count < least))
            least = count;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return least;
}

// HANDLES prints "PID COUNT" for every process of the helper's name in the
// prefix; exactly one is expected.
long windowsHandles(const Settings& settings, const fs::path& prefix)
{
    std::string command = "WINEPREFIX='" + prefix.string() + "' '" + settings.wine + "' '" + settings.handles +
                          "' vostrel-helper.exe 2>/dev/null";
    std::string output;
    if (!harness::commandOutput(command, output))
        return -1;
    std::istringstream printed(output);
    long found = -1, pid = 0, count = 0, processes = 0;
    while (printed >> pid >> count) {
        found = count;
        ++processes;
    }
    return processes == 1 ? found : -1;
}

Sample sample(const harness::Child& helper, const Settings& settings, const fs::path& prefix, double seconds,
              long flips)
{
    Sample taken{seconds, flips, harness::residentKb(helper.pid), steadyDescriptors(helper.pid), -1};
    if (!settings.handles.empty())
        taken.handles = windowsHandles(settings, prefix);
    return taken;
}

// ---- the evening ----------------------------------------------------------

class Evening {
public:
    Evening(const Settings& settings, const fs::path& work, const fs::path& prefix)
        : settings(settings), work(work), prefix(prefix), log(prefix / "drive_c"),
          commands(work / "writescript.cfg"), lines(work / "helper.out")
    {
    }

    Tally run();

private:
    void startUp();
    void flip();
    void gameExecutes(const std::string& answer);
    void renew();
    void save();
    bool followedSave();
    void note(const std::string& fault);
    void awaitLines(const std::function<bool()>& done, milliseconds patience);

    const Settings& settings;
    fs::path work;
    fs::path prefix;
    GameLog log;
    CommandFile commands;
    HelperLines lines;
    harness::Child helper;
    sim::GameConsole game;
    Tally tally;
    int scriptSaves = 0;
    long reopensBefore = 0;
    std::optional<std::size_t> saveCheck;  // label lines seen before the last save, until checked
    int lostInARow = 0;
    bool lastRight = false;  // the last flip was answered with its own answer
};

void Evening::note(const std::string& fault)
{
    if (tally.faults.size() < 20)
        tally.faults.push_back(fault);
}

void Evening::awaitLines(const std::function<bool()>& done, milliseconds patience)
{
    Clock::time_point giveUp = Clock::now() + patience;
    for (lines.take(); !done() && Clock::now() < giveUp; lines.take()) {
        checkRunning(helper);
        std::this_thread::sleep_for(milliseconds(1));
    }
}

void Evening::startUp()
{
    // Left by a run that failed, in a prefix that is kept.
    for (const char* name : {"helper.log", "HELPER.LOG", "Helper.log", "helper.log.new"})
        fs::remove(prefix / "drive_c" / name);
    harness::writeWhole(work / "soak.vsq", scriptText(0));
    game.variables().set("joyadvaxisx", 1);
    game.variables().set("sv_soak", 5);  // for the script's read
    log.create(listing(game.variables()), "helper.log");
    log.write(listing(game.variables()));
    helper = startHelper(settings, work, prefix);
    awaitLines([this] { return lines.started > 0 && !lines.labelPlaces.empty(); }, settings.patience);
    if (lines.started == 0 || lines.labelPlaces.empty() || lines.labelPlaces.back() != labelPlace(0))
        fail("the helper did not start as it should; see " + (work / "helper.out").string());
    if (!log.awaitFreshRead(settings.patience))
        fail("the helper does not read the console log");
}

// joyadvanced to 1: the one byte that changes, so no read sees half of it.
void Evening::flip()
{
    const long number = ++tally.flips;
    const std::string before = commands.content();
    game.variables().set("joyadvanced", 1);
    log.write(listing(game.variables()));
    std::string got;
    CommandFile::Answer answer = commands.await(answerTo(number), before, settings.patience, got);
    checkRunning(helper);
    lastRight = answer == CommandFile::Answer::Right;
    if (answer == CommandFile::Answer::Right) {
        ++tally.answered;
        lostInARow = 0;
    } else if (answer == CommandFile::Answer::Wrong) {
        ++tally.wrong;
        note("flip " + std::to_string(number) + " was answered with \"" + sim::completeLines(got).front() + "...\"");
    } else {
        ++tally.unanswered;
        ++lostInARow;
        note("flip " + std::to_string(number) + " was not answered");
    }
    if (saveCheck && followedSave())
        ++tally.savesFollowed;
    saveCheck.reset();
    gameExecutes(got);
}

// The game runs the command file: the log shows joyadvanced 0 again, and
// the next flip's number is listed with it.
void Evening::gameExecutes(const std::string& answer)
{
    for (const std::string& command : sim::completeLines(answer))
        game.execute(command);
    game.variables().set("joyadvanced", 0);
    game.variables().set("joyadvaxisx", static_cast<std::int32_t>(tally.flips + 1));
    log.write(listing(game.variables()));
    if (!log.awaitFreshRead(settings.patience))
        fail("the helper stopped reading the console log");
}

// The pass after a save printed the label's new place, as a label that moved
// is reported, and ran the answer; a jump to the old place would have spoilt it.
bool Evening::followedSave()
{
    const long place = labelPlace(scriptSaves);
    auto printed = [&] {
        return std::find(lines.labelPlaces.begin() + static_cast<long>(*saveCheck), lines.labelPlaces.end(),
                         place) != lines.labelPlaces.end();
    };
    awaitLines(printed, milliseconds(2000));
    if (!printed()) {
        note("save " + std::to_string(scriptSaves) + ": no \"Label found: answer at " + std::to_string(place) + "\"");
        return false;
    }
    if (!lastRight) {
        note("save " + std::to_string(scriptSaves) + ": the pass after it did not answer");
        return false;
    }
    return true;
}

void Evening::save()
{
    lines.take();
    saveCheck = lines.labelPlaces.size();
    ++tally.saves;
    ++scriptSaves;
    harness::writeWhole(work / "soak.vsq.new", scriptText(scriptSaves));
    fs::rename(work / "soak.vsq.new", work / "soak.vsq");
}

void Evening::renew()
{
    static const GameLog::Renewal turns[] = {GameLog::Renewal::DeleteAndCreate, GameLog::Renewal::RenameOver,
                                             GameLog::Renewal::LetterCase};
    const long kinds = settings.letterCase ? 3 : 2;
    const GameLog::Renewal how = turns[tally.renewals % kinds];
    ++tally.renewals;
    lines.take();
    reopensBefore = lines.reopens;
    log.renew(how);
    awaitLines([this] { return lines.reopens > reopensBefore; }, settings.patience);
    if (lines.reopens > reopensBefore)
        ++tally.renewalsFollowed;
    else
        note("the log made anew (" + log.path().filename().string() + ") was not reopened");
    if (!log.awaitFreshRead(settings.patience))
        fail("the helper does not read the console log made anew");
}

Tally Evening::run()
{
    startUp();
    const Clock::time_point start = Clock::now();
    const double warmUp = std::min(5.0, settings.seconds / 10);
    double nextRenewal = settings.renewEvery, nextSave = settings.saveEvery, nextSample = 60;
    bool started = false;
    while (secondsSince(start) < settings.seconds && lostInARow < 3) {
        const double now = secondsSince(start);
        if (!started && now >= warmUp) {
            tally.samples.push_back(sample(helper, settings, prefix, now, tally.flips));
            started = true;
        }
        if (now >= nextRenewal) {
            renew();
            nextRenewal += settings.renewEvery;
        }
        if (now >= nextSave) {
            save();
            nextSave += settings.saveEvery;
        }
        if (now >= nextSample) {
            tally.samples.push_back(sample(helper, settings, prefix, now, tally.flips));
            nextSample += 60;
        }
        flip();
    }
    if (lostInARow >= 3)
        note("the evening was broken off: three flips in a row went unanswered");
    if (!started)
        tally.samples.push_back(sample(helper, settings, prefix, secondsSince(start), tally.flips));
    tally.samples.push_back(sample(helper, settings, prefix, secondsSince(start), tally.flips));

    lines.take();
    if (lines.reopens != tally.renewalsFollowed)
        note(std::to_string(lines.reopens) + " \"Console log reopened.\" for " + std::to_string(tally.renewals) +
             " logs made anew");
    if (lines.failures > 0)
        note(std::to_string(lines.failures) + " lines of the helper report a failure, the first: \"" +
             lines.firstFailure + "\"");
    const std::string last = commands.content();
    if (last != answerTo(tally.flips))
        note("the command file does not hold the last flip's answer");
    tally.exitStatus = harness::quit(helper, settings.patience);
    if (tally.exitStatus < 0)
        note("the helper did not quit on q");
    return tally;
}

}  // namespace

Tally spendEvening(const Settings& settings, const fs::path& work, const fs::path& prefix)
{
    return Evening(settings, work, prefix).run();
}

}  // namespace soak
