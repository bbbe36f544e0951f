// Whole-process figures of the real helper, with this program playing the
// game's part (Linux only: inotify and /proc; the Windows build is run
// under Wine):
//
// - trigger latency: from the game's write of the flip of #0 into the log
//   until the command file holds the lines of the pass it starts. The
//   script copies #1 into #2, so every pass's lines differ, and ends with
//   set #0 0, which the game here "executes" by writing the log with 0
//   again. The same is measured, interleaved flip by flip, for
//   vostrel-wake-floor, the least a program woken by inotify can do: that
//   is the floor; and for vostrel-wake-floor --pass, which does the calls
//   that every pass must do and nothing else: that is the pass's floor.
//   (Under Wine the pass's floor is --reopen, which only opens its answer
//   as a pass opens the command file.)
// - idle cost: CPU seconds per wall second of a helper whose log does not
//   change, once with a keyboard that stays open and no key pressed, once
//   with standard input already at its end; and once beside a log of
//   190 MB whose listing lines are at its end (a game that appends, and a
//   player who has not set it up yet).
// - beside a log dumped 100 times a second with the same listing, as an
//   engine dumps its console (emptied, a line and its line end written
//   apart, closed), and no flip: CPU seconds per wall second of the
//   helper, and of the floor that wakes once a dump and reads it once
//   (vostrel-wake-floor --dump) beside a file dumped the same way.
//
// With --wine, HELPER and FLOOR are Windows programs, run by WINE in the
// prefix WINEPREFIX names, whose server (already running, with the
// prefix's own services) has the process id SERVERPID. Every program then
// shares that prefix's C:\helper.log, so the idle figures are taken one
// after the other, each with the server's own CPU time, after the server
// alone and the floor's idle wait have been timed the same way.
//
// Prints one "name value" line per figure; tools/bench.sh makes the table.
//
//     vostrel-bench-process [--wine WINE SERVERPID] HELPER FLOOR [FLIPS [IDLESECONDS]]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "bench/harness/files.h"
#include "bench/harness/proc.h"
#include "bench/process.h"

namespace bench {

namespace {

using harness::cpuSeconds;
using harness::fail;

// ---- idle cost ------------------------------------------------------------

struct IdleRun {
    Setup setup;
    harness::Child helper;
};

IdleRun startIdle(const std::string& helperPath, bool keys, const Runner& runner)
{
    Setup setup = makeSetup("vostrel-bench-idle", runner);
    harness::writeWhole(setup.log, helperLog(0, 0));
    harness::writeWhole(setup.work / "readscript.vsq", "set #2 #1\r\n");
    harness::Child helper = spawn(runner.command({helperPath}), setup.work, setup.prefix, keys, runner.underWine());
    awaitSleep(helper.pid, runner);
    return IdleRun{setup, helper};
}

void finishIdle(IdleRun& run)
{
    harness::stop(run.helper);
    fs::remove_all(run.setup.root);
}

// The idle helpers sleep through the latency runs, so both are timed at
// once; the latency's sleeps are brief and its wake-ups not theirs.
void measureNative(const std::string& helperPath, const std::string& floorPath, int flips,
                   double idleSeconds, const Runner& runner)
{
    IdleRun keyboard = startIdle(helperPath, true, runner);
    IdleRun ended = startIdle(helperPath, false, runner);
    Clock::time_point idleStart = Clock::now();
    double keyboardCpu = cpuSeconds(keyboard.helper.pid);
    double endedCpu = cpuSeconds(ended.helper.pid);

    Latencies latencies;
    measureLatency(helperPath, floorPath, flips, runner, latencies);

    double wait = idleSeconds - std::chrono::duration<double>(Clock::now() - idleStart).count();
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    double wall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    double keyboardShare = (cpuSeconds(keyboard.helper.pid) - keyboardCpu) / wall;
    double endedShare = (cpuSeconds(ended.helper.pid) - endedCpu) / wall;
    finishIdle(keyboard);
    finishIdle(ended);

    printLatencies(latencies);
    std::printf("idle.seconds %.1f\n", wall);
    std::printf("idle.keyboard.cpu_share %.6f\n", keyboardShare);
    std::printf("idle.ended.cpu_share %.6f\n", endedShare);
}

// CPU time per wall second of a program (none: -1) and of the Wine server
// over the given seconds.
struct Shares {
    double program = 0;
    double server = 0;
};

Shares timeIdle(int program, const Runner& runner, double seconds)
{
    Clock::time_point start = Clock::now();
    double programCpu = program > 0 ? cpuSeconds(program) : 0;
    double serverCpu = runner.server > 0 ? cpuSeconds(runner.server) : 0;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    Shares shares;
    if (program > 0)
        shares.program = (cpuSeconds(program) - programCpu) / wall;
    if (runner.server > 0)
        shares.server = (cpuSeconds(runner.server) - serverCpu) / wall;
    return shares;
}

void printShares(const char* name, const Shares& shares)
{
    std::printf("idle.%s.cpu_share %.6f\n", name, shares.program);
    std::printf("idle.%s.server_share %.6f\n", name, shares.server);
}

Shares idleFloor(const std::string& floorPath, const Runner& runner, double seconds)
{
    Setup setup = makeSetup("vostrel-bench-idle", runner);
    FloorFiles floorFiles = makeFloorFiles(setup, runner);
    harness::Child floor = spawn(floorCommand(floorPath, floorFiles, false, runner), setup.root, setup.prefix, true);
    awaitSleep(floor.pid, runner);
    Shares shares = timeIdle(floor.pid, runner, seconds);
    harness::stop(floor);
    fs::remove_all(setup.root);
    fs::remove_all(floorFiles.watched.parent_path());
    return shares;
}

Shares idleHelper(const std::string& helperPath, bool keys, const Runner& runner, double seconds)
{
    IdleRun run = startIdle(helperPath, keys, runner);
    Shares shares = timeIdle(run.helper.pid, runner, seconds);
    finishIdle(run);
    return shares;
}

// ---- a large log, and a log rewritten every frame --------------------------

// 190 MB of the console lines a game writes, then the listing lines.
void writeLargeLog(const fs::path& path)
{
    const std::string line = "Loading map start... 1734 entities, 212 brushes, 96 textures precached\r\n";
    std::string chunk;
    while (chunk.size() < (1 << 20))
        chunk += line;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long long written = 0; written < (190LL << 20); written += static_cast<long long>(chunk.size()))
        out << chunk;
    out << helperLog(0, 0);
    if (!out)
        fail("cannot write the large log " + path.string());
}

Shares idleLargeLog(const std::string& helperPath, const Runner& runner, double seconds)
{
    Setup setup = makeSetup("vostrel-bench-large", runner);
    writeLargeLog(setup.log);
    harness::writeWhole(setup.work / "readscript.vsq", "set #2 #1\r\n");
    harness::Child helper = spawn(runner.command({helperPath}), setup.work, setup.prefix, true, runner.underWine());
    awaitSleep(helper.pid, runner);
    Shares shares = timeIdle(helper.pid, runner, seconds);
    harness::stop(helper);
    fs::remove_all(setup.root);
    return shares;
}

// The game's side of a log written every frame, 100 frames a second, as
// an engine dumps its console: the log emptied, each line and its line end
// written apart, then closed; from a thread of its own.
class FrameWriter {
public:
    FrameWriter(const fs::path& path, const std::string& bytes)
        : thread([this, path, bytes] {
              Clock::time_point next = Clock::now();
              while (!stopped) {
                  if (!harness::dumpAndClose(path, bytes))
                      fail("short write of a frame's log");
                  next += std::chrono::milliseconds(10);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~FrameWriter()
    {
        stopped = true;
        thread.join();
    }
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

// The first half second of frames is left out: the program settles in.
Shares besideFrames(const harness::Child& program, const fs::path& file, const Runner& runner, double seconds)
{
    FrameWriter frames(file, helperLog(0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return timeIdle(program.pid, runner, seconds);
}

Shares helperBesideFrames(const std::string& helperPath, const Runner& runner, double seconds)
{
    Setup setup = makeSetup("vostrel-bench-frames", runner);
    harness::writeWhole(setup.log, helperLog(0, 0));
    harness::writeWhole(setup.work / "readscript.vsq", "set #2 #1\r\n");
    const std::vector<std::string> command{helperPath};
    harness::Child helper = spawn(runner.command(command), setup.work, setup.prefix, true, runner.underWine());
    awaitSleep(helper.pid, runner);
    Shares shares = besideFrames(helper, setup.log, runner, seconds);
    harness::stop(helper);
    fs::remove_all(setup.root);
    return shares;
}

// The floor there wakes once a dump and reads it once (--dump).
Shares floorBesideFrames(const std::string& floorPath, const Runner& runner, double seconds)
{
    Setup setup = makeSetup("vostrel-bench-frames", runner);
    FloorFiles floorFiles = makeFloorFiles(setup, runner);
    const std::vector<std::string> command{floorPath, "--dump", floorFiles.watchedName};
    harness::Child floor = spawn(runner.command(command), setup.root, setup.prefix, true);
    awaitSleep(floor.pid, runner);
    Shares shares = besideFrames(floor, floorFiles.watched, runner, seconds);
    harness::stop(floor);
    fs::remove_all(setup.root);
    fs::remove_all(floorFiles.watched.parent_path());
    return shares;
}

// One after the other, so that no program measured wakes for another's
// log.
Shares median(std::vector<Shares> rounds)
{
    std::vector<double> program;
    std::vector<double> server;
    for (const Shares& round : rounds) {
        program.push_back(round.program);
        server.push_back(round.server);
    }
    return Shares{percentile(program, 0.5), percentile(server, 0.5)};
}

// Beside the dumped log the helper and the floor take turns, three rounds
// of a third of the time each, so that a load that comes and goes weighs on
// both; the ratio is the median of the rounds' ratios, each program with
// its Wine server's share where there is one.
void measureBesideFrames(const std::string& helperPath, const std::string& floorPath, const Runner& runner,
                         double seconds)
{
    std::vector<Shares> helper, floor;
    std::vector<double> ratios;
    for (int round = 0; round < 3; ++round) {
        helper.push_back(helperBesideFrames(helperPath, runner, seconds / 3));
        floor.push_back(floorBesideFrames(floorPath, runner, seconds / 3));
        double floorTotal = floor.back().program + floor.back().server;
        if (floorTotal > 0)
            ratios.push_back((helper.back().program + helper.back().server) / floorTotal);
    }
    Shares helperMedian = median(helper), floorMedian = median(floor);
    std::printf("frames.helper.cpu_share %.6f\n", helperMedian.program);
    std::printf("frames.helper.server_share %.6f\n", helperMedian.server);
    std::printf("frames.floor.cpu_share %.6f\n", floorMedian.program);
    std::printf("frames.floor.server_share %.6f\n", floorMedian.server);
    if (!ratios.empty())
        std::printf("frames.ratio %.4f\n", percentile(ratios, 0.5));
}

void measureLogsAtLarge(const std::string& helperPath, const std::string& floorPath, const Runner& runner,
                        double seconds)
{
    printShares("large", idleLargeLog(helperPath, runner, seconds));
    measureBesideFrames(helperPath, floorPath, runner, seconds);
}

// Under Wine every program shares C:\helper.log and the server, so each
// idle figure is taken alone, after the latency: the server with only the
// prefix's own services, the floor, then the two helpers. The prefix's
// services keep the server busy now and then whatever runs, so the four
// take turns three times, and the median of each is shown.
void measureUnderWine(const std::string& helperPath, const std::string& floorPath, int flips,
                      double idleSeconds, const Runner& runner)
{
    Latencies latencies;
    measureLatency(helperPath, floorPath, flips, runner, latencies);

    std::vector<Shares> alone, floor, keyboard, ended;
    for (int round = 0; round < 3; ++round) {
        alone.push_back(timeIdle(-1, runner, idleSeconds));
        floor.push_back(idleFloor(floorPath, runner, idleSeconds));
        keyboard.push_back(idleHelper(helperPath, true, runner, idleSeconds));
        ended.push_back(idleHelper(helperPath, false, runner, idleSeconds));
    }

    printLatencies(latencies);
    std::printf("idle.seconds %.1f\n", idleSeconds);
    std::printf("idle.alone.server_share %.6f\n", median(alone).server);
    printShares("floor", median(floor));
    printShares("keyboard", median(keyboard));
    printShares("ended", median(ended));
    measureLogsAtLarge(helperPath, floorPath, runner, idleSeconds);
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    harness::nameProgram("vostrel-bench-process");
    Runner runner;
    if (argc > 3 && std::string(argv[1]) == "--wine") {
        runner.wine = argv[2];
        runner.server = std::atoi(argv[3]);
        const char* prefix = std::getenv("WINEPREFIX");
        if (prefix == nullptr || runner.server <= 0)
            fail("--wine needs WINEPREFIX and the process id of its server");
        runner.prefix = fs::absolute(prefix);
        argc -= 3;
        argv += 3;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: vostrel-bench-process [--wine WINE SERVERPID] HELPER FLOOR\n"
                     "                             [FLIPS [IDLESECONDS]]\n");
        return 2;
    }
    std::string helperPath = fs::absolute(argv[1]).string();
    std::string floorPath = fs::absolute(argv[2]).string();
    int flips = argc > 3 ? std::atoi(argv[3]) : 1000;
    double idleSeconds = argc > 4 ? std::atof(argv[4]) : 10.0;
    if (flips < 1 || idleSeconds <= 0)
        fail("FLIPS and IDLESECONDS must be positive");

    if (runner.underWine()) {
        measureUnderWine(helperPath, floorPath, flips, idleSeconds, runner);
    } else {
        measureNative(helperPath, floorPath, flips, idleSeconds, runner);
        measureLogsAtLarge(helperPath, floorPath, runner, idleSeconds);
    }
    return 0;
}
