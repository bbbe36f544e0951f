// The walk the POSIX disk opens by where the kernel has no openat2():
// step by step, following no link at all; and the modes the disk makes
// files with.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/disk.h"
#include "platform/disk_posix.h"

namespace fs = std::filesystem;

TEST(OpenByWalk, FollowsNoLinkAndOpensWhatLiesBeneath)
{
    fixture::TempDir dir;
    fs::create_directories(dir.path() / "game" / "sub");
    fixture::writeFile(dir.file("own.txt"), "kept");
    fs::create_symlink(dir.file("own.txt"), dir.path() / "game" / "link.txt");
    fs::create_directory_symlink(dir.path(), dir.path() / "game" / "up");
    int game = open(dir.file("game").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(game, 0);
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    const struct {
        const char* path;
        bool opens;
        const char* refusal;
    } cases[] = {
        {"out.txt", true, ""},
        {"./sub//out.txt", true, ""},
        {"link.txt", false, "it goes through a link"},
        {"up/own.txt", false, "it goes through a link"},
        {"sub/./up", true, ""},
        {"missing/out.txt", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string refusal;
        int fd = platform::openByWalk(game, c.path, flags, refusal);
        EXPECT_EQ(fd >= 0, c.opens);
        EXPECT_EQ(refusal, c.refusal);
        if (fd >= 0)
            close(fd);
    }
    close(game);
    EXPECT_EQ(fixture::readFile(dir.file("own.txt")), "kept");
    EXPECT_TRUE(fs::exists(dir.path() / "game" / "sub" / "out.txt"));
}

// The game, run by the same user, must read what the helper made: every
// file the disk makes has the usual mode, less the umask.
TEST(SystemDisk, MakesFilesTheGameCanRead)
{
    fixture::TempDir dir;
    fixture::ChangeDir cwd(dir.path());
    mode_t mask = umask(022);
    auto disk = platform::systemDisk();
    ASSERT_NE(disk->openCommandFile("writescript.cfg", platform::WriteMode::Empty).file, nullptr);
    ASSERT_NE(disk->openScriptFile("slot.txt", platform::WriteMode::Add).file, nullptr);
    std::string refusal;
    int fd = platform::openByWalk(AT_FDCWD, "walked.txt", O_WRONLY | O_CREAT, refusal);
    ASSERT_GE(fd, 0);
    close(fd);
    umask(mask);
    for (const char* name : {"writescript.cfg", "slot.txt", "walked.txt"}) {
        SCOPED_TRACE(name);
        struct stat info;
        ASSERT_EQ(stat(name, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
    }
}
