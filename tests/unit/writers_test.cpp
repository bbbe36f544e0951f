// The refresh beside each kind of writer a game may be: one that dumps its
// console and closes the log after each dump, writing a line and its line
// end apart (an engine's condump); one that keeps the log open and appends;
// one that renames a new log into place. A game thread writes and the test
// runs the refresh and the idle wait as the poll loop does: every dump must
// be read whole, none missed, and a closing writer read only once it has
// closed the log.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "link/consolelog.h"
#include "link/variables.h"
#include "tests/unit/fixture.h"

using fixture::HelperFixture;
using fixture::listing;

namespace {

using Clock = std::chrono::steady_clock;


// Dump number k: the trigger at k % 2, every axis at k, after a line of
// chatter; each line and each line end a piece of its own, as the engine
// writes them.
std::vector<std::string> dumpPieces(int k)
{
    std::vector<std::string> pieces{"execing writescript.cfg", "\n"};
    for (int n = 0; n < FIXEDVARIABLES; ++n) {
        std::string line = listing(FIXEDNAMES[n], n == 0 ? k % 2 : k);
        pieces.push_back(line.substr(0, line.size() - 1));
        pieces.push_back("\n");
    }
    return pieces;
}

// Each piece its own write, with a moment between: a reader woken by the
// first write finds the rest still missing.
void writePieces(std::FILE* file, const std::vector<std::string>& pieces)
{
    for (const std::string& piece : pieces) {
        std::fwrite(piece.data(), 1, piece.size(), file);
        std::fflush(file);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void dumpAndClose(const std::string& path, int k)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    writePieces(file, dumpPieces(k));
    std::fclose(file);
}

// The poll loop without its passes, beside a game thread that writes dump
// after dump, each once the helper has read the one before. What it saw.
struct Seen {
    int dumps = 0;       // the last dump read whole
    int torn = 0;        // refreshes whose values came from two dumps
    int pauses = 0;      // pauses at the end of a half written log, after the first dumps
};

Seen readBeside(HelperFixture& f, int count, const std::function<void(int)>& dump)
{
    Seen seen;
    std::atomic<int> read{0};
    std::atomic<bool> counting{false};
    f.helper().log.onWait([&] {
        if (counting)
            ++seen.pauses;
    });
    std::thread game([&] {
        for (int k = 1; k <= count; ++k) {
            counting = k > 2;
            dump(k);
            for (Clock::time_point until = Clock::now() + std::chrono::seconds(20);
                 read < k && Clock::now() < until;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const VariableTable& v = f.helper().variables;
    for (Clock::time_point until = Clock::now() + std::chrono::seconds(30);
         read < count && Clock::now() < until;) {
        refresh(f.helper().variables, f.helper().log);
        int k = v.value(1);
        if (v.value(0) != k % 2 || v.value(6) != k)
            ++seen.torn;
        read = k;
        if (k < count)
            f.helper().log.waitForChange(nullptr);
    }
    game.join();
    seen.dumps = read;
    return seen;
}

}  // namespace

// The engine's condump: the log emptied, a line and its line end written
// apart, then closed. On Linux, once the watch has seen the writer close,
// only the close wakes the helper, and it finds the dump whole.
TEST(Writers, OneThatClosesAfterEachDumpIsReadOnceItHasClosed)
{
    HelperFixture f(fixture::axesLog(0), "");
    const int dumps = 30;
    Seen seen = readBeside(f, dumps, [&](int k) { dumpAndClose(f.logPath(), k); });
    EXPECT_EQ(seen.dumps, dumps) << "a dump was missed";
    EXPECT_EQ(seen.torn, 0) << "values from two dumps";
#ifdef __linux__
    EXPECT_EQ(seen.pauses, 0) << "the helper read a dump before the writer had closed the log";
#endif
}

// A game that keeps its log open and appends to it, a line and its line
// end apart: the refresh waits at the end of the log for what it lacks and
// takes each line once its line end is there. It follows a writer that
// closed the log before, which the watch no longer wakes for every write:
// the watch goes back to every change once the closes stop.
TEST(Writers, OneThatKeepsTheLogOpenAndAppendsIsReadAsItAppends)
{
    HelperFixture f(fixture::axesLog(0), "");
    const std::string path = f.logPath();
    for (int k = 1; k <= 3; ++k) {
        dumpAndClose(path, k);
        refresh(f.helper().variables, f.helper().log);
        f.helper().log.waitForChange(nullptr);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("execing writescript.cfg\n", file);
    std::fflush(file);
    std::thread game([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writePieces(file, dumpPieces(8));
    });
    refresh(f.helper().variables, f.helper().log);
    game.join();
    std::fclose(file);
    const VariableTable& v = f.helper().variables;
    EXPECT_EQ(v.value(0), 0);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(v.value(n), 8) << "#" << n;
}

#ifndef _WIN32
// A game that writes its log aside and renames it into place: every new
// log is followed, said on the console, and read whole. (Wine and older
// Windows refuse to rename over a file held open.)
TEST(Writers, OneThatRenamesANewLogIntoPlaceIsFollowed)
{
    HelperFixture f(fixture::axesLog(0), "");
    f.followPaths();
    const int dumps = 10;
    Seen seen = readBeside(f, dumps, [&](int k) {
        const std::string aside = f.logPath() + ".new";
        dumpAndClose(aside, k);
        std::filesystem::rename(aside, f.logPath());
    });
    EXPECT_EQ(seen.dumps, dumps);
    EXPECT_EQ(seen.torn, 0);
    std::string output = f.output(), once = "Console log reopened.\n";
    std::size_t reopened = 0;
    for (std::size_t at = output.find(once); at != std::string::npos; at = output.find(once, at + 1))
        ++reopened;
    EXPECT_EQ(reopened, static_cast<std::size_t>(dumps));
}
#endif
