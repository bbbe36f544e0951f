// Trigger latency: the helper and its floors answering the game's flips,
// interleaved flip by flip (process.cpp says what is measured and how).
#include "bench/process.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "bench/harness/files.h"
#include "bench/harness/proc.h"
#include "link/variables.h"

namespace bench {

using harness::fail;

harness::Child spawn(const std::vector<std::string>& command, const fs::path& cwd, const fs::path& prefix,
                     bool keys, bool outputToFile)
{
    harness::Launch launch;
    launch.command = command;
    launch.directory = cwd;
    launch.prefix = prefix;
    launch.keys = keys;
    if (outputToFile)
        launch.output = cwd / "output.txt";
    return harness::start(launch);
}

namespace {

// Sleeping ('S') is the only state in which the helper, with a log that
// holds every line it needs, waits for anything: it is then in its idle
// wait. And a process that a write has woken is runnable before the write
// returns, so sleeping seen after a write means a sleep begun after it.
// Under Wine the write wakes the Wine server first, which wakes the program
// only then, and a busy Windows program also sleeps for a moment in each
// call to the server: there a program counts as asleep once it and the
// server have been seen sleeping for a while without a break.
bool sleeping(int pid, const Runner& runner)
{
    return harness::processState(pid) == 'S' &&
           (runner.server < 0 || harness::processState(runner.server) == 'S');
}

}  // namespace

void awaitSleep(int pid, const Runner& runner)
{
    const auto settle = runner.underWine() ? std::chrono::milliseconds(2) : std::chrono::milliseconds(0);
    Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
    Clock::time_point asleepSince = Clock::now();
    bool asleep = false;
    for (;;) {
        Clock::time_point now = Clock::now();
        if (!sleeping(pid, runner))
            asleep = false;
        else if (!asleep)
            asleep = true, asleepSince = now;
        if (asleep && now - asleepSince >= settle)
            return;
        if (now > give_up)
            fail("process " + std::to_string(pid) + " never went to sleep (state " +
                 std::string(1, harness::processState(pid)) + ")");
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

namespace {

// A process seen asleep before a write, woken since and asleep again has
// gone through its wait, and every wait ends in a read of the log.
void awaitWakeUp(int pid, long long runsBefore, const Runner& runner)
{
    Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
    while (harness::schedulerRuns(pid) == runsBefore) {
        if (Clock::now() > give_up)
            fail("process " + std::to_string(pid) + " was not woken by a write");
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    awaitSleep(pid, runner);
}

std::string listing(const char* name, long long value)
{
    return harness::paddedListing(name, static_cast<std::int32_t>(value), 37) + "\r\n";
}

std::string passLines(long long sequence)
{
    return "joyadvaxisy " + std::to_string(sequence) + "\r\njoyadvanced 0\r\n";
}

// A file the game keeps open and rewrites in place.
class GameFile {
public:
    explicit GameFile(const fs::path& path) : file(path) {}
    void write(const std::string& bytes)
    {
        if (!file.write(bytes))
            fail("short write");
    }

private:
    harness::GameFile file;
};

// Waits for a file to hold given bytes, woken by inotify.
class Answer {
public:
    explicit Answer(const fs::path& path) : file(path)
    {
        if (!file.open() || !events.watch(path, harness::Notices::Kind::Writes))
            fail("cannot watch " + path.string());
    }
    void forget() { events.take(); }
    void await(const std::string& bytes)
    {
        while (file.content() != bytes) {
            if (!events.await(10000))
                fail("no answer within 10 s; the file holds \"" + file.content() + "\"");
            events.take();
        }
    }

private:
    harness::HeldFile file;
    harness::Notices events;
};

double elapsedMs(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A floor program and the files it answers through.
class FloorRun {
public:
    FloorRun(const std::string& floorPath, const Setup& setup, const Runner& runner, const std::string& name,
             bool pass)
        : files(makeFloorFiles(setup, runner, name)),
          child(spawn(floorCommand(floorPath, files, pass, runner), setup.root, setup.prefix, true)),
          input(files.watched), answer(files.answer), runner(runner)
    {
    }
    ~FloorRun()
    {
        harness::stop(child);
        if (runner.underWine())
            fs::remove_all(files.watched.parent_path());
    }

    // Milliseconds from the write until the floor has answered it.
    double flip(int number)
    {
        std::string message = "flip " + std::to_string(number);
        message.resize(32, ' ');
        awaitSleep(child.pid, runner);
        answer.forget();
        Clock::time_point start = Clock::now();
        input.write(message);
        answer.await(message);
        return elapsedMs(start);
    }

private:
    FloorFiles files;
    harness::Child child;
    GameFile input;
    Answer answer;
    const Runner& runner;
};

}  // namespace

std::string helperLog(int trigger, long long sequence)
{
    std::string log = "Execing writescript.cfg\r\n" + listing(FIXEDNAMES[0], trigger) +
                      listing(FIXEDNAMES[1], sequence);
    for (int n = 2; n <= VARIABLES; ++n)
        log += listing(FIXEDNAMES[n], 0);
    return log;
}

const std::string latencyScript = "set #2 #1\r\nset #0 0\r\n";

Setup makeSetup(const char* name, const Runner& runner)
{
    fs::path root = harness::makeTempDirectory(name);
    fs::path prefix = runner.underWine() ? runner.prefix : root / "prefix";
    Setup setup{root, root / "work", prefix, {}};
    fs::create_directories(setup.work);
    fs::create_directories(setup.prefix / "drive_c");
    setup.log = setup.prefix / "drive_c" / "helper.log";
    return setup;
}

FloorFiles makeFloorFiles(const Setup& setup, const Runner& runner, const std::string& name)
{
    FloorFiles files;
    if (runner.underWine()) {
        fs::path dir = setup.prefix / "drive_c" / name;
        fs::create_directories(dir / "out");
        files = {dir / "watched", dir / "out" / "answer", "C:\\" + name + "\\watched",
                 "C:\\" + name + "\\out\\answer", {}};
    } else {
        files = {setup.root / (name + ".watched"), setup.root / (name + ".answer"), {}, {}, {}};
        files.watchedName = files.watched.string();
        files.answerName = files.answer.string();
        files.scriptName = (setup.root / (name + ".vsq")).string();
        harness::writeWhole(files.scriptName, latencyScript);
    }
    harness::writeWhole(files.watched, std::string(32, ' '));
    harness::writeWhole(files.answer, std::string(32, ' '));
    return files;
}

std::vector<std::string> floorCommand(const std::string& floorPath, const FloorFiles& files, bool pass,
                                      const Runner& runner)
{
    std::vector<std::string> words{floorPath};
    if (pass && runner.underWine())
        words.push_back("--reopen");
    else if (pass)
        words.insert(words.end(), {"--pass", files.scriptName});
    words.push_back(files.watchedName);
    words.push_back(files.answerName);
    return runner.command(words);
}

void measureLatency(const std::string& helperPath, const std::string& floorPath, int flips,
                    const Runner& runner, Latencies& out)
{
    Setup setup = makeSetup("vostrel-bench-latency", runner);
    harness::writeWhole(setup.log, helperLog(0, 0));
    harness::writeWhole(setup.work / "readscript.vsq", latencyScript);
    harness::writeWhole(setup.work / "writescript.cfg", "");

    harness::Child helper = spawn(runner.command({helperPath}), setup.work, setup.prefix, true, runner.underWine());
    FloorRun floor(floorPath, setup, runner, "vostrel-floor", false);
    // The floor of the pass shows how much of the helper's time is what a
    // pass must do: under Wine each opening of a file costs a great deal.
    auto passFloor = std::make_unique<FloorRun>(floorPath, setup, runner, "vostrel-pass-floor", true);
    GameFile log(setup.log);
    Answer commands(setup.work / "writescript.cfg");

    const int warmUp = 20;
    awaitSleep(helper.pid, runner);
    long long helperRuns = harness::schedulerRuns(helper.pid);
    for (int flip = 1; flip <= flips + warmUp; ++flip) {
        if (flip > 1)
            awaitWakeUp(helper.pid, helperRuns, runner);  // it has read the 0 and is armed
        commands.forget();
        Clock::time_point start = Clock::now();
        log.write(helperLog(1, flip));
        commands.await(passLines(flip));
        double helperMs = elapsedMs(start);
        // The game's 0 comes once the helper sleeps after its pass, so that
        // only a wake-up after the write can have shown it the 0.
        awaitSleep(helper.pid, runner);
        helperRuns = harness::schedulerRuns(helper.pid);
        log.write(helperLog(0, flip));
        // Under Wine a wake-up may also be the server's business: the 0
        // stays for as long as a helper that only looks now and then needs.
        if (runner.underWine())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));

        double floorMs = floor.flip(flip);
        double passFloorMs = passFloor->flip(flip);

        if (flip > warmUp) {
            out.helper.push_back(helperMs);
            out.floor.push_back(floorMs);
            out.passFloor.push_back(passFloorMs);
        }
    }
    harness::stop(helper);
    passFloor.reset();
    fs::remove_all(setup.root);
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    std::size_t at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

namespace {

// The flips are interleaved one by one and cut into batches of this many:
// a ratio taken batch by batch and its median over the batches hold still
// while the machine's load moves both programs' times alike.
constexpr std::size_t BATCH = 50;

double medianRatioOfBatches(const std::vector<double>& helper, const std::vector<double>& floor)
{
    std::vector<double> ratios;
    for (std::size_t start = 0; start + BATCH <= helper.size(); start += BATCH) {
        auto from = [start](const std::vector<double>& all) {
            return std::vector<double>(all.begin() + static_cast<long>(start),
                                       all.begin() + static_cast<long>(start + BATCH));
        };
        ratios.push_back(percentile(from(helper), 0.5) / percentile(from(floor), 0.5));
    }
    return ratios.empty() ? percentile(helper, 0.5) / percentile(floor, 0.5) : percentile(ratios, 0.5);
}

}  // namespace

void printLatencies(const Latencies& latencies)
{
    std::printf("latency.flips %zu\n", latencies.helper.size());
    std::printf("latency.batches %zu\n", latencies.helper.size() / BATCH);
    std::printf("latency.floor.batch_ratio %.4f\n", medianRatioOfBatches(latencies.helper, latencies.floor));
    std::printf("latency.passfloor.batch_ratio %.4f\n",
                medianRatioOfBatches(latencies.helper, latencies.passFloor));
    std::printf("latency.helper.median_ms %.4f\n", percentile(latencies.helper, 0.5));
    std::printf("latency.helper.p99_ms %.4f\n", percentile(latencies.helper, 0.99));
    std::printf("latency.floor.median_ms %.4f\n", percentile(latencies.floor, 0.5));
    std::printf("latency.floor.p99_ms %.4f\n", percentile(latencies.floor, 0.99));
    std::printf("latency.passfloor.median_ms %.4f\n", percentile(latencies.passFloor, 0.5));
    std::printf("latency.passfloor.p99_ms %.4f\n", percentile(latencies.passFloor, 0.99));
}

}  // namespace bench
