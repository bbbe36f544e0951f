// The parts of the console log on their own: the decision whether a
// refresh reads the log and how the cycle sleeps (LogWake), and the
// following of a log made anew (LogFollower). The scan (LogScan) is held to
// the seven scans in onepass_test.cpp and to the lines it matches in
// refresh_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "link/logfollow.h"
#include "link/logwake.h"
#include "tests/unit/fixture.h"

using fixture::TempDir;
using fixture::writeFile;

namespace {

struct WokenLog {
    TempDir dir;
    std::string path = dir.file("helper.log");
    bool written = (writeFile(path, fixture::axesLog(0)), true);  // before the watch begins
    platform::FileWatch watch{path};
    std::FILE* file = platform::openRegular(path);
    LogWake wake{&watch};
    ~WokenLog() { std::fclose(file); }
};

}  // namespace

TEST(LogWake, WithoutAWatchEveryRefreshReads)
{
    WokenLog log;
    LogWake blind(nullptr);
    for (int refresh = 0; refresh < 3; ++refresh) {
        EXPECT_TRUE(blind.mustRead(log.file, false));
        blind.awaitChange(nullptr);
    }
}

// A wait that runs out with nothing changed leaves the log unread, unless
// it was made anew; a change wakes the wait and has the log read; a refresh
// that had to wait for the rest of a dump does not sleep after it.
TEST(LogWake, ReadsOnlyWhatMayHaveChanged)
{
    WokenLog log;
    ASSERT_TRUE(log.watch.notifies());
    EXPECT_TRUE(log.wake.mustRead(log.file, false)) << "the first refresh";
    log.wake.awaitChange(nullptr);
    EXPECT_FALSE(log.wake.mustRead(log.file, false)) << "a wait that ran out";
    log.wake.awaitChange(nullptr);
    EXPECT_TRUE(log.wake.mustRead(log.file, true)) << "a log made anew";

    log.wake.awaitChange(nullptr);
    fixture::appendFile(log.path, "appended after the wait\n");
    EXPECT_TRUE(log.wake.mustRead(log.file, false)) << "the change the wait did not see";

    log.wake.awaitMore();
    EXPECT_TRUE(log.wake.mustRead(log.file, false));
    fixture::appendFile(log.path, "appended while the refresh waited\n");
    log.wake.awaitMore();
    log.wake.awaitChange(nullptr);
    EXPECT_TRUE(log.wake.mustRead(log.file, false)) << "after a refresh that waited";
}

// The game writes its log by its path, so while the file held changes the
// names are not asked after; once it stops, a new file at the path is
// taken, and the console says so.
#ifndef _WIN32
TEST(LogFollower, TakesTheNewLogOnceTheHeldOneStopsChanging)
{
    TempDir dir;
    const std::string path = dir.file("helper.log");
    writeFile(path, "old\n");
    std::string said;
    Console console(&said);
    LineReader reader(platform::openRegular(path));
    LogFollower follower;
    EXPECT_FALSE(follower.reopenIfReplaced(reader, nullptr)) << "not followed yet";
    follower.follow(path, console);
    EXPECT_FALSE(follower.reopenIfReplaced(reader, nullptr)) << "the path names the file held";

    std::FILE* game = std::fopen(path.c_str(), "ab");
    ASSERT_NE(game, nullptr);
    writeFile(path + ".new", "new\n");
    std::filesystem::rename(path + ".new", path);
    std::fputs("still written\n", game);
    std::fclose(game);
    EXPECT_FALSE(follower.reopenIfReplaced(reader, nullptr)) << "the held file changed: it is the one written";
    EXPECT_TRUE(follower.reopenIfReplaced(reader, nullptr));
    EXPECT_EQ(said, "Console log reopened.\n");
    EXPECT_EQ(follower.reopenings(), 1u);
    char line[LINEBUFFER];
    long long start = 0;
    reader.seek(0);
    ASSERT_EQ(reader.next(line, start), LineReader::Piece::Line);
    EXPECT_STREQ(line, "new\n");
    std::fclose(reader.file());
}
#endif
