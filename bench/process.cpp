// Whole-process figures of the real helper, with this program playing the
// game's part (Linux only: inotify and /proc):
//
// - trigger latency: from the game's write of the flip of #0 into the log
//   until the command file holds the lines of the pass it starts. The
//   script copies #1 into #2, so every pass's lines differ, and ends with
//   set #0 0, which the game here "executes" by writing the log with 0
//   again. The same is measured, interleaved flip by flip, for
//   vostrel-wake-floor, the least a program woken by inotify can do: that
//   is the floor.
// - idle cost: CPU seconds per wall second of a helper whose log does not
//   change, once with a keyboard that stays open and no key pressed, once
//   with standard input already at its end.
//
// Prints one "name value" line per figure; tools/bench.sh makes the table.
//
//     vostrel-bench-process HELPER FLOOR [FLIPS [IDLESECONDS]]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "vostrel-bench-process: %s\n", what.c_str());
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

struct Child {
    pid_t pid = -1;
    int keys = -1;  // the write end of its standard input; -1 when it has none
};

// Standard output goes to /dev/null, standard input is a pipe that stays
// open (keys = true) or /dev/null, already at its end.
Child spawn(const std::vector<std::string>& command, const fs::path& cwd, const fs::path& prefix,
            bool keys)
{
    int ends[2] = {-1, -1};
    if (keys && pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe");
    pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        int in = keys ? ends[0] : open("/dev/null", O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        setenv("WINEPREFIX", prefix.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (keys)
        close(ends[0]);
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
}

// Sleeping ('S') is the only state in which the helper, with a log that
// holds every line it needs, waits for anything: it is then in its idle
// wait. And a process that a write has woken is runnable before the write
// returns, so sleeping seen after a write means a sleep begun after it.
char processState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::string::size_type paren = text.rfind(')');
    if (paren == std::string::npos || paren + 2 >= text.size())
        fail("cannot read the state of process " + std::to_string(pid));
    return text[paren + 2];
}

void awaitSleep(pid_t pid)
{
    Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
    while (processState(pid) != 'S') {
        if (Clock::now() > give_up)
            fail("process " + std::to_string(pid) + " never went to sleep");
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

// Nanoseconds on a CPU, from the scheduler's own count.
double cpuSeconds(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    if (!(schedstat >> nanoseconds))
        fail("cannot read /proc/" + std::to_string(pid) + "/schedstat");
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

struct Setup {
    fs::path root;
    fs::path work;
    fs::path prefix;
    fs::path log;
};

Setup makeSetup(const char* name)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    Setup setup{pattern, fs::path(pattern) / "work", fs::path(pattern) / "prefix", {}};
    fs::create_directories(setup.work);
    fs::create_directories(setup.prefix / "drive_c");
    setup.log = setup.prefix / "drive_c" / "helper.log";
    return setup;
}

// ---- trigger latency ------------------------------------------------------

double elapsedMs(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Latencies {
    std::vector<double> helper;
    std::vector<double> floor;
};

void measureLatency(const std::string& helperPath, const std::string& floorPath, int flips, Latencies& out)
{
    Setup setup = makeSetup("vostrel-bench-latency");
    writeFile(setup.log, helperLog(0, 0));
    writeFile(setup.work / "readscript.vsq", "set #2 #1\r\nset #0 0\r\n");
    writeFile(setup.work / "writescript.cfg", "");
    fs::path watched = setup.root / "floor.watched";
    fs::path answered = setup.root / "floor.answer";
    writeFile(watched, std::string(32, ' '));
    writeFile(answered, std::string(32, ' '));

    Child helper = spawn({helperPath}, setup.work, setup.prefix, true);
    Child floor = spawn({floorPath, watched.string(), answered.string()}, setup.root, setup.prefix, true);
    GameFile log(setup.log);
    GameFile floorInput(watched);
    Answer commands(setup.work / "writescript.cfg");
    Answer floorAnswer(answered);

    const int warmUp = 20;
    for (int flip = 1; flip <= flips + warmUp; ++flip) {
        awaitSleep(helper.pid);  // it has read the 0 and is armed
        commands.forget();
        Clock::time_point start = Clock::now();
        log.write(helperLog(1, flip));
        commands.await(passLines(flip));
        double helperMs = elapsedMs(start);
        log.write(helperLog(0, flip));

        std::string message = "flip " + std::to_string(flip);
        message.resize(32, ' ');
        awaitSleep(floor.pid);
        floorAnswer.forget();
        start = Clock::now();
        floorInput.write(message);
        floorAnswer.await(message);
        double floorMs = elapsedMs(start);

        if (flip > warmUp) {
            out.helper.push_back(helperMs);
            out.floor.push_back(floorMs);
        }
    }
    stop(helper);
    stop(floor);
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

IdleRun startIdle(const std::string& helperPath, bool keys)
{
    Setup setup = makeSetup("vostrel-bench-idle");
    writeFile(setup.log, helperLog(0, 0));
    writeFile(setup.work / "readscript.vsq", "set #2 #1\r\n");
    Child helper = spawn({helperPath}, setup.work, setup.prefix, keys);
    awaitSleep(helper.pid);
    return IdleRun{setup, helper};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vostrel-bench-process HELPER FLOOR [FLIPS [IDLESECONDS]]\n");
        return 2;
    }
    std::string helperPath = fs::absolute(argv[1]).string();
    std::string floorPath = fs::absolute(argv[2]).string();
    int flips = argc > 3 ? std::atoi(argv[3]) : 1000;
    double idleSeconds = argc > 4 ? std::atof(argv[4]) : 10.0;
    if (flips < 1 || idleSeconds <= 0)
        fail("FLIPS and IDLESECONDS must be positive");

    // The idle helpers sleep through the latency runs, so both are timed at
    // once; the latency's sleeps are brief and its wake-ups not theirs.
    IdleRun keyboard = startIdle(helperPath, true);
    IdleRun ended = startIdle(helperPath, false);
    Clock::time_point idleStart = Clock::now();
    double keyboardCpu = cpuSeconds(keyboard.helper.pid);
    double endedCpu = cpuSeconds(ended.helper.pid);

    Latencies latencies;
    measureLatency(helperPath, floorPath, flips, latencies);

    double wait = idleSeconds - std::chrono::duration<double>(Clock::now() - idleStart).count();
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    double wall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    double keyboardShare = (cpuSeconds(keyboard.helper.pid) - keyboardCpu) / wall;
    double endedShare = (cpuSeconds(ended.helper.pid) - endedCpu) / wall;
    stop(keyboard.helper);
    stop(ended.helper);
    fs::remove_all(keyboard.setup.root);
    fs::remove_all(ended.setup.root);

    std::printf("latency.flips %zu\n", latencies.helper.size());
    std::printf("latency.helper.median_ms %.4f\n", percentile(latencies.helper, 0.5));
    std::printf("latency.helper.p99_ms %.4f\n", percentile(latencies.helper, 0.99));
    std::printf("latency.floor.median_ms %.4f\n", percentile(latencies.floor, 0.5));
    std::printf("latency.floor.p99_ms %.4f\n", percentile(latencies.floor, 0.99));
    std::printf("idle.seconds %.1f\n", wall);
    std::printf("idle.keyboard.cpu_share %.6f\n", keyboardShare);
    std::printf("idle.ended.cpu_share %.6f\n", endedShare);
    return 0;
}
