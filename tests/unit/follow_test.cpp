// Files that change under the helper: a log the game makes anew, a script
// the player edits in place or saves by renaming a new file over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/statements.h"
#include "platform/platform.h"
#include "tests/unit/fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

using fixture::axesLog;
using fixture::HelperFixture;
using fixture::TempDir;
using fixture::writeFile;

namespace {

// A new file with the bytes, renamed over the path, as the game or an
// editor that saves safely does it. False where the system refuses to
// rename over a file that is held open, as Wine and older Windows do.
bool renameOver(const std::string& path, const std::string& bytes)
{
    writeFile(path + ".new", bytes);
    std::error_code refused;
    std::filesystem::rename(path + ".new", path, refused);
    return !refused;
}

}  // namespace

TEST(FileIdentity, TellsTheOpenFileFromOneRenamedOverIt)
{
    TempDir dir;
    const std::string path = dir.file("helper.log");
    writeFile(path, "old\n");
    std::FILE* held = platform::openRegular(path);
    ASSERT_NE(held, nullptr);
    platform::FileIdentity open, named, again;
    ASSERT_TRUE(platform::identify(held, open));
    ASSERT_TRUE(platform::identify(path, named));
    EXPECT_TRUE(open == named);

    writeFile(path, "rewritten in place\n");
    ASSERT_TRUE(platform::identify(path, again));
    EXPECT_TRUE(open == again) << "a file written in place stays the same file";

    std::string other = renameOver(path, "new\n") ? path : path + ".new";
    ASSERT_TRUE(platform::identify(other, named));
    EXPECT_FALSE(open == named);
    EXPECT_FALSE(platform::identify(dir.file("missing.log"), named));
    std::fclose(held);
}

#ifdef _WIN32
// A write in place changes no name, so the path is not looked up again for
// it; a file made beside it is a change of names, told once.
TEST(NameWatch, SaysYesFirstThenOnlyForChangedNames)
{
    TempDir dir;
    const std::string path = dir.file("helper.log");
    writeFile(path, "old\n");
    platform::NameWatch names(path);
    EXPECT_TRUE(names.mayHaveChanged());
    writeFile(path, "rewritten in place\n");
    Sleep(200);  // Wine hears of changes from the host a moment later
    EXPECT_FALSE(names.mayHaveChanged());
    names.lookAgain();
    EXPECT_TRUE(names.mayHaveChanged());

    writeFile(dir.file("other.log"), "made\n");
    // Half a minute: a loaded machine may hold Wine up for seconds.
    bool told = false;
    for (int tries = 0; tries < 600 && !told; ++tries) {
        told = names.mayHaveChanged();
        Sleep(told ? 0 : 50);
    }
    EXPECT_TRUE(told);
}
#endif

#ifdef __linux__
// On Linux the folders are watched too: a write in place is no change of
// names, a file made beside it is, and so is one made in a folder that did
// not exist when the watch began (a Wine prefix's dosdevices, made by
// wineboot later), which is watched from then on.
TEST(NameWatch, TellsOnlyOfChangedNamesEvenInAFolderMadeLater)
{
    TempDir dir;
    const std::string path = dir.file("helper.log");
    const std::filesystem::path later = dir.path() / "dosdevices";
    writeFile(path, "old\n");
    platform::NameWatch names(std::vector<std::string>{path, (later / "c:").string()});
    EXPECT_TRUE(names.mayHaveChanged()) << "the first answer";
    writeFile(path, "rewritten in place\n");
    EXPECT_FALSE(names.mayHaveChanged());
    writeFile(dir.file("HELPER.LOG"), "made\n");
    EXPECT_TRUE(names.mayHaveChanged());
    EXPECT_FALSE(names.mayHaveChanged()) << "told once";

    std::filesystem::create_directory(later);
    EXPECT_TRUE(names.mayHaveChanged());
    std::filesystem::create_directory_symlink("../elsewhere", later / "c:");
    EXPECT_TRUE(names.mayHaveChanged()) << "a name changed in the folder made later";
}
#endif

TEST(OpenRegular, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    TempDir dir;
    writeFile(dir.file("script.vsq"), "send x\n");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        std::string path;
        bool opens;
    };
    std::vector<Case> cases = {
        {dir.file("script.vsq"), true},
        {dir.file("folder"), false},
        {dir.file("missing.vsq"), false},
        {"", false},
#ifdef _WIN32
        {"NUL", false},
#else
        {"/dev/null", false},
        {dir.file("fifo"), false},  // no writer: an open that waited would hang here
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::FILE* file = platform::openRegular(c.path);
        EXPECT_EQ(file != nullptr, c.opens);
        if (file != nullptr) {
            char bytes[16] = {};
            EXPECT_EQ(platform::readAt(file, 0, bytes, sizeof bytes), 7u) << "reads as usual";
            std::fclose(file);
        }
    }
}

#ifdef __linux__
// A log rewritten every frame is newer than its last read each time: a read
// that wrote the access time would dirty the file's inode every frame. The
// owner (as the helper is of the game's log) reads without that.
TEST(OpenRegular, LeavesTheAccessTimeOfItsOwnFileAlone)
{
    TempDir dir;
    const std::string path = dir.file("helper.log");
    writeFile(path, "joyadvanced 0\n");
    struct timespec old[2] = {{1000000000, 0}, {UTIME_OMIT, 0}};  // accessed before its last write
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    std::FILE* file = platform::openRegular(path);
    ASSERT_NE(file, nullptr);
    char bytes[16] = {};
    EXPECT_EQ(platform::readAt(file, 0, bytes, sizeof bytes), 14u);
    std::fclose(file);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_atim.tv_sec, 1000000000) << "the read wrote the access time";
}
#endif

#ifdef _WIN32
// Older Windows keep a deleted file that is still open "delete pending", and
// nobody can make a file of that name meanwhile. Wine, and Windows that
// delete at once, do not show it; there is then nothing to test.
TEST(FollowLog, ALogDeletePendingIsLetGoAtOnce)
{
    HelperFixture f(axesLog(0), "");
    f.followPaths();
    ASSERT_TRUE(DeleteFileA(f.logPath().c_str()));
    if (!platform::deletePending(f.helper().log.file()))
        GTEST_SKIP() << "this system does not keep a deleted file pending";
    f.helper().log.beginRefresh();
    EXPECT_EQ(f.helper().log.file(), nullptr);
    HANDLE made = CreateFileA(f.logPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE) << "the game can make its log again";
    CloseHandle(made);
    writeFile(f.logPath(), axesLog(1));
    refresh(f.helper().variables, f.helper().log);
    EXPECT_EQ(f.output(), "Console log reopened.\n");
    EXPECT_EQ(f.helper().variables.value(0), 1);
}
#else
// A game restarted while the refresh waits for its lines: the refresh reads
// the new log from #0 on, so no value comes from the old one. (Wine and
// older Windows refuse to rename over a file held open, so there this can
// only come from outside, as in the end-to-end cases.)
TEST(FollowLog, ALogMadeAnewWhileTheRefreshWaitsIsReadFromItsStart)
{
    HelperFixture f(fixture::listing("joyadvanced", 0), "");
    f.followPaths();
    int waits = 0;
    f.helper().log.onWait([&] {
        if (++waits == 1) {
            ASSERT_TRUE(renameOver(f.logPath(), axesLog(1, {7, 0, 0, 0, 0, 0})));
        }
    });
    refresh(f.helper().variables, f.helper().log);
    EXPECT_EQ(f.takeOutput(), "Console log reopened.\n");
    EXPECT_EQ(f.helper().variables.value(0), 1);
    EXPECT_EQ(f.helper().variables.value(1), 7);

    refresh(f.helper().variables, f.helper().log);
    EXPECT_EQ(f.takeOutput(), "") << "the same file again is no news";
}

#ifdef __linux__
// The idle wait wakes as soon as the new log is there, not only when its
// fallback time is up; and the new file's writes wake it from then on.
TEST(FollowLog, TheIdleWaitWakesForALogRenamedOver)
{
    TempDir dir;
    const std::string path = dir.file("helper.log");
    writeFile(path, "old\n");
    platform::FileWatch watch(path);
    watch.markSeen();
    ASSERT_TRUE(renameOver(path, "new\n"));
    EXPECT_TRUE(watch.wait(20000));
    watch.markSeen();
    fixture::appendFile(path, "appended to the new file\n");
    EXPECT_TRUE(watch.wait(20000));
}
#endif

// Between an editor's delete and its write a FIFO could stand at the path;
// it would never be opened, since that would wait for a writer.
TEST(FollowScript, AFileThatCannotBeReadInItsPlaceKeepsTheOpenOne)
{
    HelperFixture f(axesLog(0), "send old\n");
    f.followPaths();
    std::filesystem::remove(f.scriptPath());
    ASSERT_EQ(mkfifo(f.scriptPath().c_str(), 0600), 0);
    f.pass();
    EXPECT_EQ(f.output(), "old\n");
}
#endif

namespace {

std::string manyLabels(int count, const std::string& before)
{
    std::string script = before;
    for (int k = 0; k < count; ++k)
        script += ":l" + std::to_string(k) + "\n";
    return script;
}

}  // namespace

// The lines are printed again, all of them and exactly as at start-up, only
// when a label line was added, removed, renamed or moved.
TEST(Labels, IndexedAgainBeforeEveryPass)
{
    std::string full;
    std::size_t at = 4;  // after "; x\n"
    for (int k = 0; k < 101; ++k) {
        std::string name = "l" + std::to_string(k);
        at += name.size() + 2;
        full += k < 100 ? "Label found: " + name + " at " + std::to_string(at) + "\n"
                        : "Label table full, " + name + " at " + std::to_string(at) + " ignored.\n";
    }
    const struct {
        std::string before, after, printed;
    } cases[] = {
        {":a\n:b\n", ":a\n:b\n", ""},
        {":a\nsend x\n", ":a\nsend y\n", "y\n"},
        {":a\n:b\n", ":b\n:a\n", "Label found: b at 3\nLabel found: a at 6\n"},
        {":a\n", "; moved\n:a\n", "Label found: a at 11\n"},
        {":a\n", "", ""},
        {manyLabels(101, ""), manyLabels(101, "; x\n"), full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        HelperFixture f(axesLog(0), c.before);
        f.pass();
        EXPECT_EQ(f.takeOutput().find("Label"), std::string::npos);
        writeFile(f.scriptPath(), c.after);
        f.pass();
        EXPECT_EQ(f.takeOutput(), c.printed);
        f.pass();
        EXPECT_EQ(f.takeOutput().find("Label"), std::string::npos) << "printed once";
    }
}
