// The helper over a disk in memory: what a pass writes where, and the same
// refusals as the system's disk gives.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/memorydisk.h"
#include "statement_line.h"

namespace {

// Runs the helper's passes with its disk swapped for one in memory. The script itself is still
// written through the fixture, so only what goes through the helper's disk lands in memory.
class MemoryDiskTest : public ::testing::Test {
protected:
    MemoryDiskTest()
    {
        auto owned = std::make_unique<platform::MemoryDisk>();
        // The move below hands ownership to the helper, so this plain pointer is good only as long
        // as f keeps that disk.
        disk = owned.get();
        disk->folders.insert("logs");
        f.helper().disk = std::move(owned);
    }
    // Taking the output after the pass means each call returns its own reports only; the disk's
    // contents carry over to the next call.
    std::string pass(const std::string& script)
    {
        fixture::writeFile(f.scriptPath(), script);
        f.pass();
        return f.takeOutput();
    }

    fixture::HelperFixture f{fixture::axesLog(0), ""};
    platform::MemoryDisk* disk = nullptr;
};

TEST_F(MemoryDiskTest, APassWritesItsFilesThere)
{
    EXPECT_EQ(pass("open #1 w:logs/./out.txt\n1 x #1\nset #1 5\nwrite hi\nopen #2 w:nodir/x.txt\nopen #2 w:logs/\n"),
              "Open operation successful:\tlogs/./out.txt\n"
              "Write operation successful:\tx 0\n"
              "Set operation successful:\tjoyadvaxisx 5\n"
              "Write operation successful:\thi\n"
              "Open operation returned failure, unable to open nodir/x.txt.\n"
              "Open operation returned failure, unable to open logs/.\n");
    // The . step is dropped from the name, and x 0 shows #1 as it was before the set.
    EXPECT_EQ(disk->files["logs/out.txt"], "x 0\r\n");
    EXPECT_EQ(disk->files[f.commandPath()], "joyadvaxisx 5\r\nhi\r\n");
    EXPECT_FALSE(fixture::fileExists(f.commandPath()));
}

TEST_F(MemoryDiskTest, RefusesAsTheSystemsDiskDoes)
{
    disk->links = {"up", f.commandPath()};
    // The link message comes first because a pass empties the command file before it runs the
    // script.
    EXPECT_EQ(pass("open #1 a:up/x.txt\nopen #1 a:../x.txt\nset #1 5\n"),
              f.commandPath() + " is a link: the helper writes no command through it. Delete it, and the next pass "
                                "makes the file.\n"
                                "Open operation returned failure, unable to open up/x.txt: a link in it leads out of "
                                "the folder.\n"
                                "Open operation returned failure, unable to open ../x.txt: a .. step may leave the "
                                "helper's folder.\n"
                                "Error opening writescript.\nSet operation returned failure.\n");
    // count looks the name up without adding it, as [] would.
    EXPECT_EQ(disk->files.count("up/x.txt"), 0u);
}

TEST_F(MemoryDiskTest, AFullDiskTakesNoPartOfALine)
{
    pass("write first\n");
    // second with its CR LF needs 8 bytes and is refused whole; ab needs exactly 4, so it fits
    // only if the refusal used up no room.
    disk->room = 4;
    EXPECT_EQ(pass("write second\nwrite ab\n"), "Write operation successful:\tError writing file.\n"
                                               "Write operation successful:\tab\n");
    EXPECT_EQ(disk->files[f.commandPath()], "ab\r\n");
}

}  // namespace
