// In-process figures, each timed against its floor in the same iterations,
// so that a busy machine slows both alike and the ratio stays meaningful:
// - a pass over a script of 1,000 set and write lines, against the same
//   opens, writes and closes of the command file and the same console
//   writes done by a bare loop;
// - a refresh of a log with other console lines before the listing lines,
//   against a plain read of the bytes the refresh scans (the log once), in
//   reads as large as the line reader's.
// The figure itself is the benchmark's time; "floor" and "ratio" are
// counters beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/harness/files.h"
#include "engine/helper.h"
#include "engine/loop.h"
#include "engine/statements.h"
#include "link/consolelog.h"
#include "link/variables.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class TempDir {
public:
    TempDir() : root(harness::makeTempDirectory("vostrel-bench")) {}
    ~TempDir() { std::filesystem::remove_all(root); }
    std::string file(const char* name) const { return (root / name).string(); }

private:
    std::filesystem::path root;
};

void writeFile(const std::string& path, const std::string& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

std::string listing(const char* name, int value)
{
    return listingLine(name, value) + "\r\n";
}

std::string listingLines()
{
    std::string lines;
    for (int n = 0; n <= VARIABLES; ++n)
        lines += listing(FIXEDNAMES[n], 10 * n);
    return lines;
}

// What else a game's console shows, in CR LF lines of mixed length, now and
// then one longer than a reader's piece. A console variable's name comes up
// only now and then, in a command the player typed or a value the game
// printed; in the dense variant every fifth line holds one, which makes the
// refresh look closely at far more places.
std::string otherConsoleLines(std::size_t bytes, bool dense)
{
    static const char* const chatter[] = {
        "Execing writescript.cfg\r\n",
        "Couldn't exec autoexec.cfg\r\n",
        "player entered the game\r\n",
        "Loading map start... 1734 entities, 212 brushes, 96 textures precached\r\n",
        "CL_SignonReply: 2\r\n",
        "Sound: 22050 Hz, 16 bit stereo, channel buffer of 4096 samples, 8 kb mixahead, dma at 0x7f00a000\r\n",
        "\r\n",
        "unknown command \"frobnicate\"\r\n",
        "A console line that runs on and on past the width of a reader's piece of ninety-nine "
        "characters, as a long chat message or a path list does\r\n",
        "player was gibbed by a grenade\r\n",
        "You got the shells\r\n",
        "]say ready when you are\r\n",
        "Connected to 192.168.1.20:26000\r\n",
        "fps:  72.4  frame: 13.8 ms\r\n",
        "Host_Error: couldn't spawn server maps/e1m9.bsp\r\n",
        "ExecuteString: bind j \"+jump\"\r\n",
    };
    static const char* const names[] = {"]joyadvanced 1\r\n", "joyadvanced is \"1\"\r\n",
                                        "]joyadvaxisx\r\n"};
    const std::size_t count = sizeof chatter / sizeof chatter[0];
    const std::size_t every = dense ? 5 : 40;
    std::string text;
    for (std::size_t k = 0; text.size() < bytes; ++k)
        text += k % every == every - 1 ? names[(k / every) % 3] : chatter[(k * 7) % count];
    text.resize(bytes);
    text += "\r\n";
    return text;
}

std::FILE* openOrDie(const std::string& path, const char* mode)
{
    std::FILE* file = platform::openShared(path, mode);
    if (file == nullptr)
        std::abort();
    return file;
}

// ---- pass -----------------------------------------------------------------

constexpr int STATEMENTS = 1000;

std::string passScript()
{
    std::string script;
    for (int k = 0; k < STATEMENTS / 2; ++k)
        script += "set #2 #1*2\r\nwrite [#3] #1\r\n";
    return script;
}

// What the pass does to files, and nothing else: the command file emptied,
// then per statement one open for appending, one write of the line, one
// close, and one report line on the console.
void passFloor(const std::string& commandFile, Console& console)
{
    if (std::FILE* commands = platform::openShared(commandFile, "wb"))
        std::fclose(commands);
    static const std::string lines[2] = {"joyadvaxisy 20\r\n", "joyadvaxisz 10\r\n"};
    static const std::string reports[2] = {"Set operation successful:\tjoyadvaxisy 20\n",
                                           "Write operation successful:\tjoyadvaxisz 10\n"};
    for (int k = 0; k < STATEMENTS; ++k) {
        std::FILE* commands = platform::openShared(commandFile, "ab");
        std::fwrite(lines[k % 2].data(), 1, lines[k % 2].size(), commands);
        std::fclose(commands);
        console.print(reports[k % 2]);
    }
}

void BM_Pass(benchmark::State& state)
{
    TempDir dir;
    writeFile(dir.file("helper.log"), listingLines());
    writeFile(dir.file("readscript.vsq"), passScript());
    std::FILE* devnull = openOrDie("/dev/null", "ab");
    Console console(devnull);
    auto helper = std::make_unique<Helper>(console, openOrDie(dir.file("helper.log"), "rb"),
                                           openOrDie(dir.file("readscript.vsq"), "rb"), nullptr);
    helper->commandFile = dir.file("writescript.cfg");
    refresh(helper->variables, helper->log);

    double floor = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        runPass(*helper);
        state.SetIterationTime(secondsSince(start));
        start = Clock::now();
        passFloor(helper->commandFile, console);
        floor += secondsSince(start);
    }
    state.counters["floor"] = benchmark::Counter(floor, benchmark::Counter::kAvgIterations);
    state.counters["statements"] = STATEMENTS;
    closeAllFiles(*helper);
    std::fclose(devnull);
}
BENCHMARK(BM_Pass)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- refresh --------------------------------------------------------------

// Once, as the refresh reads it, and no more: the size is known, so
// nothing is spent finding the end, and reads are as large as the line
// reader's.
void plainRead(std::FILE* file, long long size, std::vector<char>& buffer)
{
    for (long long at = 0; at < size;) {
        std::size_t got = platform::readAt(file, at, buffer.data(), buffer.size());
        if (got == 0)
            break;
        at += static_cast<long long>(got);
    }
}

void BM_Refresh(benchmark::State& state)
{
    TempDir dir;
    std::string log = otherConsoleLines(static_cast<std::size_t>(state.range(0)), state.range(1) != 0) +
                      listingLines();
    writeFile(dir.file("helper.log"), log);
    ConsoleLog consoleLog(openOrDie(dir.file("helper.log"), "rb"), nullptr);
    std::FILE* plain = openOrDie(dir.file("helper.log"), "rb");
    std::vector<char> buffer(1 << 16);
    VariableTable variables;

    double floor = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        refresh(variables, consoleLog);
        state.SetIterationTime(secondsSince(start));
        start = Clock::now();
        plainRead(plain, static_cast<long long>(log.size()), buffer);
        floor += secondsSince(start);
    }
    if (variables.value(6) != 60)
        state.SkipWithError("the refresh did not find the listing lines");
    state.counters["floor"] = benchmark::Counter(floor, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log.size()));
    std::fclose(plain);
    std::fclose(consoleLog.file());
}
// Arguments: the bytes of other lines before the listing lines, and whether
// they name console variables densely.
BENCHMARK(BM_Refresh)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Args({1 << 10, 0})
    ->Args({10 << 10, 0})
    ->Args({100 << 10, 0})
    ->Args({1 << 20, 0})
    ->Args({10 << 20, 0})
    ->Args({100 << 20, 0})
    ->Args({10 << 20, 1});

}  // namespace

BENCHMARK_MAIN();
