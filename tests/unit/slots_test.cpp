// open and the file-slot table: its failure lines, its modes, a full table,
// and the handles counted when the run ends.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "statement_line.h"

using fixture::ChangeDir;
using fixture::HelperFixture;
using fixture::readFile;
using fixture::runLine;
using fixture::writeFile;

namespace {

class SlotsTest : public ::testing::Test {
protected:
    SlotsTest() : cwd(f.tempDir().path()) {}

    void run(const std::string& line) { runLine(f.helper(), line); }

    HelperFixture f{fixture::axesLog(0), ""};
    ChangeDir cwd;
};

// A statement with several faults reports only the first: slot, then mode,
// then the file.
TEST_F(SlotsTest, FailureLinesInTheirOrder)
{
    const std::string slot = "Open operation returned failure, handle must be within 1 and 9.\n";
    const std::string mode = "Open operation returned failure, illegal open mode.\n";
    std::filesystem::create_directory("adir");
    const struct {
        const char* line;
        std::string console;
    } cases[] = {
        {"open #0 w:out.txt\n", slot},
        {"open #10 w:out.txt\n", slot},
        {"open #-1 w:out.txt\n", slot},
        {"open #12 x:y\n", slot},
        {"open #3 r:out.txt\n", mode},
        {"open #3 A:out.txt\n", mode},
        {"open #3 W:out.txt\n", mode},
        {"open #3 a-out.txt\n", mode},
        {"open #3 a\n", mode},
        {"open #3 a:\n", "Open operation returned failure, unable to open .\n"},
        {"open #3 w:\n", "Open operation returned failure, unable to open .\n"},
        {"open #3 w:nodir/out.txt\n", "Open operation returned failure, unable to open nodir/out.txt.\n"},
        {"open #3 a:adir\n", "Open operation returned failure, unable to open adir.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        run(c.line);
        EXPECT_EQ(f.takeOutput(), c.console);
    }
    EXPECT_EQ(f.helper().files, 0);
    EXPECT_FALSE(fixture::fileExists("out.txt"));
}

TEST_F(SlotsTest, WriteEmptiesAndAppendKeeps)
{
    writeFile("out.txt", "old\r\n");
    writeFile("keep.txt", "old\r\n");
    run("open #3 w:out.txt\n");
    run("open #4 a:keep.txt\n");
    run("open #5 a:new.txt\n");
    EXPECT_EQ(f.output(),
              "Open operation successful:\tout.txt\n"
              "Open operation successful:\tkeep.txt\n"
              "Open operation successful:\tnew.txt\n");
    EXPECT_EQ(readFile("out.txt"), "");
    EXPECT_EQ(readFile("keep.txt"), "old\r\n");
    EXPECT_TRUE(fixture::fileExists("new.txt"));
    ASSERT_EQ(f.helper().files, 3);
    EXPECT_EQ(f.helper().customfiles[1].numhandle, 4);
    EXPECT_STREQ(f.helper().customfiles[1].filename.c_str(), "keep.txt");
    EXPECT_NE(f.helper().customfiles[1].handle, nullptr);
}

TEST_F(SlotsTest, SlotNumberThroughAVariable)
{
    f.helper().variables.setValue(7, 2);
    run("open @7 a:log.txt\n");
    ASSERT_EQ(f.helper().files, 1);
    EXPECT_EQ(f.helper().customfiles[0].numhandle, 2);
}

TEST_F(SlotsTest, PathIsPrintedAsItStands)
{
    run("open #3 w:%s%n.txt\n");
    EXPECT_EQ(f.output(), "Open operation successful:\t%s%n.txt\n");
    EXPECT_TRUE(fixture::fileExists("%s%n.txt"));
}

// Nine entries fill the table. A further open of a file the table already
// holds under the same slot is what every later pass of the script does: it
// opens the file in its mode as before, keeps no handle, and succeeds.
TEST_F(SlotsTest, FullTable)
{
    for (int slot = 1; slot <= 9; ++slot)
        run("open #" + std::to_string(slot) + " w:f" + std::to_string(slot) + ".txt\n");
    ASSERT_EQ(f.helper().files, 9);
    f.takeOutput();

    writeFile("f1.txt", "from the last pass\r\n");
    writeFile("f2.txt", "kept\r\n");
    run("open #1 w:f1.txt\n");
    run("open #2 a:f2.txt\n");
    EXPECT_EQ(f.takeOutput(), "Open operation successful:\tf1.txt\nOpen operation successful:\tf2.txt\n");
    EXPECT_EQ(readFile("f1.txt"), "");
    EXPECT_EQ(readFile("f2.txt"), "kept\r\n");

    const std::string noSlot = "Open operation returned failure, no free file slot.\n";
    run("open #1 w:other.txt\n");
    EXPECT_EQ(f.takeOutput(), noSlot);
    EXPECT_FALSE(fixture::fileExists("other.txt"));
    run("open #2 w:f1.txt\n");
    EXPECT_EQ(f.takeOutput(), noSlot);
    run("open #0 w:f1.txt\n");
    EXPECT_EQ(f.takeOutput(), "Open operation returned failure, handle must be within 1 and 9.\n");

    EXPECT_EQ(f.helper().files, 9);
    EXPECT_STREQ(f.helper().customfiles[0].filename.c_str(), "f1.txt");
    // q ends the run closing the log, the script and the nine slot handles.
    f.keys().press("q");
    EXPECT_TRUE(f.cycle());
    EXPECT_FALSE(f.cycle());
    EXPECT_EQ(f.exitStatus(), 11);
}

// A script that opens its slot with w runs pass after pass: the file holds
// only what the last pass wrote, and the run ends counting every handle.
TEST(SlotPassesTest, WriteModeKeepsOnlyTheLastPass)
{
    HelperFixture f(fixture::axesLog(0), "open #3 w:out.txt\n3 pass #1\n3 second line\n");
    ChangeDir cwd(f.tempDir().path());
    for (int pass = 1; pass <= 20; ++pass) {
        f.helper().variables.setValue(1, pass);
        f.takeOutput();
        f.pass();
    }
    EXPECT_EQ(f.takeOutput(),
              "Open operation successful:\tout.txt\n"
              "Write operation successful:\tpass 20\n"
              "Write operation successful:\tsecond line\n");
    EXPECT_EQ(readFile("out.txt"), "pass 20\r\nsecond line\r\n");
    EXPECT_EQ(f.helper().files, 9);

    f.keys().press("q");
    EXPECT_TRUE(f.cycle());
    EXPECT_FALSE(f.cycle());
    EXPECT_EQ(f.exitStatus(), 11);
}

}  // namespace
