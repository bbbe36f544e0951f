// The wait of an idle helper: what wakes it and what must not. Only Linux
// promises a notification for every write; elsewhere a wake-up is a hint.
#include <gtest/gtest.h>

#ifdef __linux__

#include <cstdio>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/unit/fixture.h"

namespace {

using fixture::appendFile;
using fixture::TempDir;
using fixture::writeFile;

// Long enough that only a wait that is never woken reaches it; the test's
// own time limit is longer still.
constexpr int NEVER = 20000;

// Standard input replaced by a pipe for as long as it lives, so a test can
// press keys and end the input.
class PipedStdin {
public:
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
};

struct WatchedLog {
    TempDir dir;
    std::string path = dir.file("helper.log");
};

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

TEST(FileWatch, AKeyWakesTheIdleWaitAndStaysToBeRead)
{
    WatchedLog log;
    writeFile(log.path, "unchanged\n");
    PipedStdin input;
    platform::Keyboard keyboard;
    platform::FileWatch watch(log.path);
    watch.markSeen();

    EXPECT_FALSE(watch.wait(0, &keyboard));
    input.press(' ');
    EXPECT_TRUE(watch.wait(NEVER, &keyboard));
    ASSERT_TRUE(keyboard.keyWaiting());
    EXPECT_EQ(keyboard.readKey(), ' ');
    EXPECT_FALSE(watch.wait(0, &keyboard));
}

TEST(FileWatch, TheEndOfStandardInputDoesNotKeepWakingIt)
{
    WatchedLog log;
    writeFile(log.path, "unchanged\n");
    PipedStdin input;
    platform::Keyboard keyboard;
    platform::FileWatch watch(log.path);
    watch.markSeen();

    input.endInput();
    // The end is seen once, by the keyboard; after that only the log counts.
    EXPECT_FALSE(keyboard.keyWaiting());
    EXPECT_FALSE(watch.wait(0, &keyboard));
    appendFile(log.path, "appended\n");
    EXPECT_TRUE(watch.wait(NEVER, &keyboard));
    EXPECT_FALSE(watch.wait(0, &keyboard));
}

TEST(FileWatch, TheRefreshWaitIgnoresKeys)
{
    WatchedLog log;
    writeFile(log.path, "unchanged\n");
    PipedStdin input;
    platform::Keyboard keyboard;
    platform::FileWatch watch(log.path);
    watch.markSeen();

    input.press('q');
    EXPECT_FALSE(watch.wait(0)) << "a key read only between refreshes must not wake the refresh";
    EXPECT_TRUE(keyboard.keyWaiting());
}

}  // namespace

#endif
