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
//   with standard input already at its end.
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
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Every program started and not yet stopped: a failed run takes them along.
std::vector<pid_t> running;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "vostrel-bench-process: %s\n", what.c_str());
    for (pid_t pid : running)
        kill(pid, SIGKILL);
    std::exit(1);
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        fail("cannot write " + path.string());
}

std::string readAll(int fd)
{
    char bytes[4096];
    ssize_t got = pread(fd, bytes, sizeof bytes, 0);
    return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
}

// ---- a child process --------------------------------------------------------

// How the programs measured are started: as they are, or by Wine in one
// prefix that every run shares.
struct Runner {
    std::string wine;  // empty: native programs
    pid_t server = -1;  // the Wine server, when there is one
    fs::path prefix;

    bool underWine() const { return !wine.empty(); }
    std::vector<std::string> command(std::vector<std::string> words) const
    {
        if (underWine())
            words.insert(words.begin(), wine);
        return words;
    }
};

struct Child {
    pid_t pid = -1;
    int keys = -1;  // the write end of its standard input; -1 when it has none
};

// Standard output goes to /dev/null, standard input is a pipe that stays
// open (keys = true) or /dev/null, already at its end. Under Wine standard
// output is a file in the working directory instead: there the C runtime
// spends 1.5 ms on each line written to /dev/null, which it takes for a
// terminal, and a file costs what it costs on Linux.
Child spawn(const std::vector<std::string>& command, const fs::path& cwd, const fs::path& prefix,
            bool keys, bool outputToFile = false)
{
    int ends[2] = {-1, -1};
    if (keys && pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe");
    pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        int in = keys ? ends[0] : open("/dev/null", O_RDONLY);
        int out = outputToFile ? open((cwd / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                               : open("/dev/null", O_WRONLY);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        setenv("WINEPREFIX", prefix.c_str(), 1);
        // The helper must read the log this program writes, not one of the player's.
        unsetenv("VOSTREL_LOG");
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (keys)
        close(ends[0]);
    running.push_back(pid);
    return Child{pid, keys ? ends[1] : -1};
}

void stop(Child& child)
{
    if (child.keys >= 0) {
        // q for the helper; the end of input for the floor.
        if (write(child.keys, "q", 1) != 1)
            kill(child.pid, SIGTERM);
        close(child.keys);
    } else {
        kill(child.pid, SIGTERM);
    }
    int status = 0;
    waitpid(child.pid, &status, 0);
    running.erase(std::remove(running.begin(), running.end(), child.pid), running.end());
}

// Sleeping ('S') is the only state in which the helper, with a log that
// holds every line it needs, waits for anything: it is then in its idle
// wait. And a process that a write has woken is runnable before the write
// returns, so sleeping seen after a write means a sleep begun after it.
// Under Wine the write wakes the Wine server first, which wakes the program
// only then, and a busy Windows program also sleeps for a moment in each
// call to the server: there a program counts as asleep once it and the
// server have been seen sleeping for a while without a break.
char processState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::string::size_type paren = text.rfind(')');
    if (paren == std::string::npos || paren + 2 >= text.size())
        fail("cannot read the state of process " + std::to_string(pid));
    return text[paren + 2];
}

bool sleeping(pid_t pid, const Runner& runner)
{
    return processState(pid) == 'S' && (runner.server < 0 || processState(runner.server) == 'S');
}

void awaitSleep(pid_t pid, const Runner& runner)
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
                 std::string(1, processState(pid)) + ")");
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

// How often the process's main thread has been put on a CPU: it grows with
// every wake-up.
long long runs(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double running = 0;
    double waiting = 0;
    long long count = 0;
    if (!(schedstat >> running >> waiting >> count))
        fail("cannot read /proc/" + std::to_string(pid) + "/schedstat");
    return count;
}

// A process seen asleep before a write, woken since and asleep again has
// gone through its wait, and every wait ends in a read of the log.
void awaitWakeUp(pid_t pid, long long runsBefore, const Runner& runner)
{
    Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
    while (runs(pid) == runsBefore) {
        if (Clock::now() > give_up)
            fail("process " + std::to_string(pid) + " was not woken by a write");
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    awaitSleep(pid, runner);
}

// Seconds on a CPU of all the process's threads, from the scheduler's own
// count (a Windows program under Wine has several).
double cpuSeconds(pid_t pid)
{
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    double nanoseconds = 0;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double own = 0;
        if (schedstat >> own)
            nanoseconds += own;
    }
    if (error || nanoseconds == 0)
        fail("cannot read the CPU time of process " + std::to_string(pid));
    return nanoseconds / 1e9;
}

// ---- the game's part ------------------------------------------------------

std::string listing(const char* name, long long value)
{
    std::string line = name;
    line.resize(15, ' ');
    std::string number = std::to_string(value);
    // Blanks after the value keep every version of the log the same size,
    // so each is written in place with one write.
    number.resize(12, ' ');
    return line + " :        " + number + "\r\n";
}

std::string helperLog(int trigger, long long sequence)
{
    static const char* const axes[] = {"joyadvaxisy", "joyadvaxisz", "joyadvaxisr", "joyadvaxisu",
                                       "joyadvaxisv"};
    std::string log = "Execing writescript.cfg\r\n" + listing("joyadvanced", trigger) +
                      listing("joyadvaxisx", sequence);
    for (const char* axis : axes)
        log += listing(axis, 0);
    return log;
}

std::string passLines(long long sequence)
{
    return "joyadvaxisy " + std::to_string(sequence) + "\r\njoyadvanced 0\r\n";
}

// A file that the game keeps open and rewrites in place.
class GameFile {
public:
    explicit GameFile(const fs::path& path) : fd(open(path.c_str(), O_WRONLY))
    {
        if (fd < 0)
            fail("cannot open " + path.string());
    }
    ~GameFile() { close(fd); }
    void write(const std::string& bytes)
    {
        if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            fail("short write");
    }

private:
    int fd;
};

// Waits for a file to hold given bytes, woken by inotify.
class Answer {
public:
    explicit Answer(const fs::path& path)
        : fd(open(path.c_str(), O_RDONLY)), events(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd < 0 || events < 0 || inotify_add_watch(events, path.c_str(), IN_MODIFY) < 0)
            fail("cannot watch " + path.string());
    }
    ~Answer()
    {
        close(fd);
        close(events);
    }
    void forget() { drain(); }
    void await(const std::string& bytes)
    {
        while (readAll(fd) != bytes) {
            struct pollfd ready = {events, POLLIN, 0};
            if (poll(&ready, 1, 10000) == 0)
                fail("no answer within 10 s; the file holds \"" + readAll(fd) + "\"");
            drain();
        }
    }

private:
    void drain()
    {
        alignas(inotify_event) char buffer[4096];
        while (read(events, buffer, sizeof buffer) > 0) {
        }
    }

    int fd;
    int events;
};

// The latency's script: #2 takes the flip's number, #0 goes back to 0.
const std::string latencyScript = "set #2 #1\r\nset #0 0\r\n";

struct Setup {
    fs::path root;
    fs::path work;
    fs::path prefix;
    fs::path log;
};

Setup makeSetup(const char* name, const Runner& runner)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    fs::path prefix = runner.underWine() ? runner.prefix : fs::path(pattern) / "prefix";
    Setup setup{pattern, fs::path(pattern) / "work", prefix, {}};
    fs::create_directories(setup.work);
    fs::create_directories(setup.prefix / "drive_c");
    setup.log = setup.prefix / "drive_c" / "helper.log";
    return setup;
}

// The floor's files, and their names as the floor is given them. Under
// Wine they lie on C: too, in a directory of their own so that the floor and
// the helper never see each other's changes, and the answer one below it, as
// the floor watches the directory and must not be woken by its own write.
// The script is for the Linux pass's floor, which reads it as a pass does.
struct FloorFiles {
    fs::path watched;
    fs::path answer;
    std::string watchedName;
    std::string answerName;
    std::string scriptName;
};

FloorFiles makeFloorFiles(const Setup& setup, const Runner& runner, const std::string& name = "vostrel-floor")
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
        writeFile(files.scriptName, latencyScript);
    }
    writeFile(files.watched, std::string(32, ' '));
    writeFile(files.answer, std::string(32, ' '));
    return files;
}

// How a floor is started: the wake-up floor, or the pass's floor (under
// Wine --reopen, elsewhere --pass with the script it reads).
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

// ---- trigger latency ------------------------------------------------------

double elapsedMs(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Latencies {
    std::vector<double> helper;
    std::vector<double> floor;
    std::vector<double> passFloor;
};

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
        stop(child);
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
    Child child;
    GameFile input;
    Answer answer;
    const Runner& runner;
};

void measureLatency(const std::string& helperPath, const std::string& floorPath, int flips,
                    const Runner& runner, Latencies& out)
{
    Setup setup = makeSetup("vostrel-bench-latency", runner);
    writeFile(setup.log, helperLog(0, 0));
    writeFile(setup.work / "readscript.vsq", latencyScript);
    writeFile(setup.work / "writescript.cfg", "");

    Child helper = spawn(runner.command({helperPath}), setup.work, setup.prefix, true, runner.underWine());
    FloorRun floor(floorPath, setup, runner, "vostrel-floor", false);
    // The floor of the pass shows how much of the helper's time is what a
    // pass must do: under Wine each opening of a file costs a great deal.
    auto passFloor = std::make_unique<FloorRun>(floorPath, setup, runner, "vostrel-pass-floor", true);
    GameFile log(setup.log);
    Answer commands(setup.work / "writescript.cfg");

    const int warmUp = 20;
    awaitSleep(helper.pid, runner);
    long long helperRuns = runs(helper.pid);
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
        helperRuns = runs(helper.pid);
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
    stop(helper);
    passFloor.reset();
    fs::remove_all(setup.root);
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    std::size_t at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// ---- idle cost ------------------------------------------------------------

struct IdleRun {
    Setup setup;
    Child helper;
};

IdleRun startIdle(const std::string& helperPath, bool keys, const Runner& runner)
{
    Setup setup = makeSetup("vostrel-bench-idle", runner);
    writeFile(setup.log, helperLog(0, 0));
    writeFile(setup.work / "readscript.vsq", "set #2 #1\r\n");
    Child helper = spawn(runner.command({helperPath}), setup.work, setup.prefix, keys, runner.underWine());
    awaitSleep(helper.pid, runner);
    return IdleRun{setup, helper};
}

void finishIdle(IdleRun& run)
{
    stop(run.helper);
    fs::remove_all(run.setup.root);
}

void printLatencies(const Latencies& latencies)
{
    std::printf("latency.flips %zu\n", latencies.helper.size());
    std::printf("latency.helper.median_ms %.4f\n", percentile(latencies.helper, 0.5));
    std::printf("latency.helper.p99_ms %.4f\n", percentile(latencies.helper, 0.99));
    std::printf("latency.floor.median_ms %.4f\n", percentile(latencies.floor, 0.5));
    std::printf("latency.floor.p99_ms %.4f\n", percentile(latencies.floor, 0.99));
    std::printf("latency.passfloor.median_ms %.4f\n", percentile(latencies.passFloor, 0.5));
    std::printf("latency.passfloor.p99_ms %.4f\n", percentile(latencies.passFloor, 0.99));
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

Shares timeIdle(pid_t program, const Runner& runner, double seconds)
{
    Clock::time_point start = Clock::now();
    double programCpu = program > 0 ? cpuSeconds(program) : 0;
    double serverCpu = cpuSeconds(runner.server);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    Shares shares;
    if (program > 0)
        shares.program = (cpuSeconds(program) - programCpu) / wall;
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
    Child floor = spawn(floorCommand(floorPath, floorFiles, false, runner), setup.root, setup.prefix, true);
    awaitSleep(floor.pid, runner);
    Shares shares = timeIdle(floor.pid, runner, seconds);
    stop(floor);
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
}

}  // namespace

int main(int argc, char** argv)
{
    Runner runner;
    if (argc > 3 && std::string(argv[1]) == "--wine") {
        runner.wine = argv[2];
        runner.server = static_cast<pid_t>(std::atoi(argv[3]));
        const char* prefix = std::getenv("WINEPREFIX");
        if (prefix == nullptr || runner.server <= 0)
            fail("--wine needs WINEPREFIX and the process id of its server");
        runner.prefix = fs::absolute(prefix);
        argc -= 3;
        argv += 3;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: vostrel-bench-process [--wine WINE SERVERPID] HELPER FLOOR [FLIPS [IDLESECONDS]]\n");
        return 2;
    }
    std::string helperPath = fs::absolute(argv[1]).string();
    std::string floorPath = fs::absolute(argv[2]).string();
    int flips = argc > 3 ? std::atoi(argv[3]) : 1000;
    double idleSeconds = argc > 4 ? std::atof(argv[4]) : 10.0;
    if (flips < 1 || idleSeconds <= 0)
        fail("FLIPS and IDLESECONDS must be positive");

    if (runner.underWine())
        measureUnderWine(helperPath, floorPath, flips, idleSeconds, runner);
    else
        measureNative(helperPath, floorPath, flips, idleSeconds, runner);
    return 0;
}
