// The wait of an idle helper: what wakes it and what must not. Only Linux
// promises a notification for every write; on Windows a wake-up is a hint,
// and the wait looks at the log itself where notifications fail.
#include <gtest/gtest.h>

#if defined(__linux__) || defined(_WIN32)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "tests/unit/fixture.h"

namespace {

using fixture::appendFile;
using fixture::TempDir;
using fixture::writeFile;
using Clock = std::chrono::steady_clock;

// Long enough that only a wait that is never woken reaches it; the test's
// own time limit is longer still.
constexpr int NEVER = 20000;

// Standard input replaced by a pipe for as long as it lives, so a test can
// press keys and end the input.
class PipedStdin {
public:
#ifdef _WIN32
    PipedStdin() : saved(GetStdHandle(STD_INPUT_HANDLE))
    {
        if (!CreatePipe(&reader, &writer, nullptr, 0) || !SetStdHandle(STD_INPUT_HANDLE, reader))
            ADD_FAILURE() << "cannot replace standard input";
    }
    ~PipedStdin()
    {
        endInput();
        SetStdHandle(STD_INPUT_HANDLE, saved);
        CloseHandle(reader);
    }

    void press(char key)
    {
        DWORD wrote = 0;
        ASSERT_TRUE(WriteFile(writer, &key, 1, &wrote, nullptr) && wrote == 1);
    }
    void endInput()
    {
        if (writer != nullptr)
            CloseHandle(writer);
        writer = nullptr;
    }

private:
    HANDLE saved;
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
#else
    PipedStdin()
    {
        saved = dup(STDIN_FILENO);
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[0], STDIN_FILENO) < 0)
            ADD_FAILURE() << "cannot replace standard input";
        close(ends[0]);
        writer = ends[1];
    }
    ~PipedStdin()
    {
        endInput();
        dup2(saved, STDIN_FILENO);
        close(saved);
    }

    void press(char key) { ASSERT_EQ(write(writer, &key, 1), 1); }
    void endInput()
    {
        if (writer >= 0)
            close(writer);
        writer = -1;
    }

private:
    int saved = -1;
    int writer = -1;
#endif
};

struct WatchedLog {
    TempDir dir;
    std::string path = dir.file("helper.log");
};

// A log that does not change, watched with a pipe for standard input as the
// keyboard nobody has touched yet.
class WatchWithKeys : public ::testing::Test {
protected:
    WatchedLog log;
    bool written = (writeFile(log.path, "unchanged\r\n"), true);  // before the watch begins
    PipedStdin input;
    platform::Keyboard keyboard;
    platform::FileWatch watch{log.path};
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// On Windows a key reaches the keyboard through its reading thread, a
// moment after it was pressed.
bool awaitKey(platform::Keyboard& keyboard)
{
    Clock::time_point start = Clock::now();
    while (!keyboard.keyWaiting() && secondsSince(start) < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return keyboard.keyWaiting();
}

TEST_F(WatchWithKeys, AKeyWakesTheIdleWaitAndStaysToBeRead)
{
    watch.markSeen();

    EXPECT_FALSE(watch.wait(0, &keyboard));
    input.press(' ');
    EXPECT_TRUE(watch.wait(NEVER, &keyboard));
    ASSERT_TRUE(keyboard.keyWaiting());
    EXPECT_EQ(keyboard.readKey(), ' ');
    EXPECT_FALSE(watch.wait(0, &keyboard));
}

TEST_F(WatchWithKeys, TheRefreshWaitIgnoresKeys)
{
    watch.markSeen();

    input.press('q');
    ASSERT_TRUE(awaitKey(keyboard));
    EXPECT_FALSE(watch.wait(100)) << "a key read only between refreshes must not wake the refresh";
    EXPECT_TRUE(keyboard.keyWaiting());
}

#ifdef __linux__

TEST(FileWatch, ReportsEachChangeMadeAfterMarkSeenOnce)
{
    WatchedLog log;
    writeFile(log.path, "joyadvanced     :        0\n");
    platform::FileWatch watch(log.path);

    appendFile(log.path, "before the mark\n");
    watch.markSeen();
    EXPECT_FALSE(watch.wait(0)) << "a change before markSeen() counts as seen";

    appendFile(log.path, "appended\n");
    EXPECT_TRUE(watch.wait(NEVER));
    EXPECT_FALSE(watch.wait(0)) << "a change is reported once";

    writeFile(log.path, "rewritten in place\n");
    EXPECT_TRUE(watch.wait(NEVER));
}

TEST(FileWatch, FollowsALogRemovedAndMadeAnew)
{
    WatchedLog log;
    writeFile(log.path, "old\n");
    platform::FileWatch watch(log.path);
    watch.markSeen();

    ASSERT_EQ(std::remove(log.path.c_str()), 0);
    writeFile(log.path, "new\n");
    EXPECT_TRUE(watch.wait(NEVER));

    watch.markSeen();
    appendFile(log.path, "appended to the new file\n");
    EXPECT_TRUE(watch.wait(NEVER));
}

TEST(FileWatch, WatchesALogThatIsMadeOnlyLater)
{
    WatchedLog log;
    platform::FileWatch watch(log.path);
    writeFile(log.path, "made\n");
    EXPECT_TRUE(watch.wait(NEVER));

    watch.markSeen();
    appendFile(log.path, "appended\n");
    EXPECT_TRUE(watch.wait(NEVER));
}

// Wine opens HELPER.LOG for C:\helper.log, so the game may make its log
// under that name; the watch that is moved there then follows that file.
TEST(FileWatch, WakesForTheLogMadeInAnotherLetterCase)
{
    WatchedLog log;
    writeFile(log.path, "old\n");
    platform::FileWatch watch(log.path);
    watch.markSeen();

    writeFile(log.dir.file("other.log"), "another file\n");
    EXPECT_FALSE(watch.wait(0));
    const std::string capitals = log.dir.file("HELPER.LOG");
    writeFile(capitals, "new\n");
    EXPECT_TRUE(watch.wait(NEVER));

    watch.watchInstead(capitals);
    watch.markSeen();
    appendFile(capitals, "appended to the new file\n");
    EXPECT_TRUE(watch.wait(NEVER));
}

// A writer seen to close the file after writing it (an engine's condump)
// wakes the wait only with its close, when what it wrote is whole; once it
// stops closing, every write wakes the wait again.
TEST(FileWatch, AWriterThatClosesWakesItOnlyWithItsClose)
{
    WatchedLog log;
    writeFile(log.path, "joyadvanced     :        0\n");
    platform::FileWatch watch(log.path);
    watch.markSeen();
    writeFile(log.path, "dumped and closed\n");
    EXPECT_TRUE(watch.wait(NEVER));
    EXPECT_FALSE(watch.notifies()) << "an append may go untold while it waits for closes";

    std::FILE* held = std::fopen(log.path.c_str(), "ab");
    ASSERT_NE(held, nullptr);
    Clock::time_point written = Clock::now();
    std::fputs("half a dump", held);
    std::fflush(held);
    bool woken = watch.wait(0);
    // Only if the machine held this test up for longer than the writer is
    // trusted to take between two closes may the write have woken it.
    if (secondsSince(written) < 0.05) {
        EXPECT_FALSE(woken) << "a write before the close woke the wait";
    }
    std::fclose(held);
    EXPECT_TRUE(watch.wait(NEVER)) << "the close";

    // No close for a while: the wait wakes once to have the caller look,
    // and then every write wakes it.
    held = std::fopen(log.path.c_str(), "ab");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(watch.wait(NEVER));
    EXPECT_TRUE(watch.notifies());
    std::fputs("appended, the file kept open\n", held);
    std::fflush(held);
    EXPECT_TRUE(watch.wait(NEVER));
    std::fclose(held);
}

// While the watch waits for closes, it sleeps on a timer of its own rather
// than on the wait's timeout: a wait shorter than that timer must still end
// when its time runs out, and a writer that closes again after it went
// quiet is waited for again, as often as it does.
TEST(FileWatch, AWaitForClosesEndsOnTimeAndBeginsAgain)
{
    WatchedLog log;
    writeFile(log.path, "joyadvanced     :        0\n");
    platform::FileWatch watch(log.path);
    watch.markSeen();
    for (int round = 1; round <= 3; ++round) {
        writeFile(log.path, "dumped and closed\n");
        EXPECT_TRUE(watch.wait(NEVER)) << "the close, round " << round;
        EXPECT_FALSE(watch.notifies()) << "round " << round;
        Clock::time_point closed = Clock::now();
        bool woken = watch.wait(20);
        // The writer is given a second to close again; only a machine that
        // held this test up for longer may have woken it.
        if (secondsSince(closed) < 0.9) {
            EXPECT_FALSE(woken) << "a short wait did not end with its time, round " << round;
        }
        EXPECT_TRUE(watch.wait(NEVER)) << "no close for a while, round " << round;
        EXPECT_TRUE(watch.notifies()) << "round " << round;
    }
}

TEST_F(WatchWithKeys, TheEndOfStandardInputDoesNotKeepWakingIt)
{
    watch.markSeen();

    input.endInput();
    // The end is seen once, by the keyboard; after that only the log counts.
    EXPECT_FALSE(keyboard.keyWaiting());
    EXPECT_FALSE(watch.wait(0, &keyboard));
    appendFile(log.path, "appended\n");
    EXPECT_TRUE(watch.wait(NEVER, &keyboard));
    EXPECT_FALSE(watch.wait(0, &keyboard));
}

#else

// Here a wake-up may also mean "look again", but a change must end even a
// long wait, whether the log was added to, rewritten or made anew.
TEST(FileWatch, EveryKindOfChangeEndsALongWait)
{
    TempDir dir;
    const std::string log = dir.file("helper.log");
    writeFile(log, "joyadvanced     :        0\r\n");
    platform::FileWatch watch(log);
    const struct {
        const char* what;
        void (*change)(const std::string&);
    } changes[] = {
        {"appended", [](const std::string& path) { appendFile(path, "joyadvaxisx     :        1\r\n"); }},
        {"rewritten", [](const std::string& path) { writeFile(path, "joyadvanced     :        1\r\n"); }},
        {"made anew",
         [](const std::string& path) {
             std::filesystem::remove(path);
             writeFile(path, "joyadvanced     :        2\r\n");
         }},
    };
    for (const auto& change : changes) {
        watch.markSeen();
        change.change(log);
        Clock::time_point start = Clock::now();
        EXPECT_TRUE(watch.wait(NEVER)) << change.what;
        EXPECT_LT(secondsSince(start), 10) << change.what;
    }
}

// Without notifications (here the log's directory is made only after the
// watch) the looks at the log alone must see it made and written.
TEST(FileWatch, LooksAtALogNoNotificationTellsOf)
{
    TempDir dir;
    const std::string log = (dir.path() / "later" / "helper.log").string();
    platform::FileWatch watch(log);
    std::filesystem::create_directory(dir.path() / "later");
    writeFile(log, "joyadvanced     :        0\r\n");
    EXPECT_TRUE(watch.wait(NEVER));

    watch.markSeen();
    appendFile(log, "joyadvaxisx     :        1\r\n");
    Clock::time_point start = Clock::now();
    EXPECT_TRUE(watch.wait(NEVER));
    EXPECT_LT(secondsSince(start), 10);
}

TEST_F(WatchWithKeys, TheEndOfStandardInputDoesNotWakeIt)
{
    input.endInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reading thread sees the end
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(watch.wait(300, &keyboard));
    EXPECT_GE(secondsSince(start), 0.25) << "the end of input woke the wait";
    appendFile(log.path, "appended\r\n");
    EXPECT_TRUE(watch.wait(NEVER, &keyboard));
}

// A notification wakes the wait; while the caller reads the log, the game
// writes it again. That write must end the next wait at once, though it
// keeps the log's size: Wine drops a change made before the notification is
// asked for again, and the file's last write may read the same.
TEST(FileWatch, AWriteWhileTheCallerReadsEndsTheNextWait)
{
    TempDir dir;
    const std::string log = dir.file("helper.log");
    writeFile(log, "joyadvanced     :        0\r\n");
    platform::FileWatch watch(log);
    watch.markSeen();
    std::thread game([&log] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the wait sleeps on its notification
        writeFile(log, "joyadvanced     :        1\r\n");
    });
    EXPECT_TRUE(watch.wait(NEVER));
    game.join();

    watch.markSeen();
    writeFile(log, "joyadvanced     :        0\r\n");
    Clock::time_point start = Clock::now();
    EXPECT_TRUE(watch.wait(5000));
    EXPECT_LT(secondsSince(start), 2) << "the write was seen only by the caller's own timeout";
}

// A game that writes its log every frame (under Wine the watch then looks at
// the log itself rather than asking for notifications): every write wakes
// the wait, so does a key, and once the game has gone quiet a lone write
// still does.
TEST_F(WatchWithKeys, AWriterEveryFrameWakesItWithEveryWriteAndSoDoesOneAfterIt)
{
    watch.markSeen();
    int late = 0;
    for (int frame = 1; frame <= 100; ++frame) {
        writeFile(log.path, "frame " + std::to_string(frame) + "\r\n");
        Clock::time_point start = Clock::now();
        EXPECT_TRUE(watch.wait(NEVER, &keyboard)) << "frame " << frame;
        late += secondsSince(start) > 0.2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A write seen only once the writer went quiet would take a quarter of
    // a second, a frame in every twenty or so; a loaded machine may hold up
    // a frame or two as long.
    EXPECT_LT(late, 3) << "frames whose write did not wake the wait within 0.2 s";
    // What woke the wait and was not yet told, a wake each at most.
    auto drain = [&] {
        for (int wakes = 0; wakes < 20 && watch.wait(50, &keyboard); ++wakes) {
        }
    };
    auto wokenBy = [&](const char* what, const std::function<void()>& act) {
        drain();
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            act();
        });
        Clock::time_point start = Clock::now();
        EXPECT_TRUE(watch.wait(NEVER, &keyboard)) << what;
        EXPECT_LT(secondsSince(start), 2) << what;
        later.join();
    };
    writeFile(log.path, "frame 101\r\n");
    wokenBy("a key among the frames", [&] { input.press('x'); });
    EXPECT_EQ(keyboard.readKey(), 'x');
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    wokenBy("a write once the game went quiet", [&] { writeFile(log.path, "one more\r\n"); });
}

#endif

}  // namespace

#endif
