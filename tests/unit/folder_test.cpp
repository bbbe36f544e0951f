// A stranger's script writes only in the helper's folder: the paths open
// refuses, links that lead out, the further folders a player names, and a
// command file that is a link. The helper runs in game/ of a temporary
// directory, so that whatever leads out lands beside it, never further.
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/disk.h"
#include "platform/text.h"
#include "statement_line.h"
#include "text/controls.h"

using fixture::ChangeDir;
using fixture::HelperFixture;
using fixture::readFile;
using fixture::runLine;
using fixture::writeFile;

namespace fs = std::filesystem;

namespace {

// Sends open, write and set statements to a helper working in game/, then compares the exact words
// it prints and the bytes left on disk. The fixture first lays own.txt and an empty dir beside
// game/. A test either hands single statements to run and gets their output back, or writes a
// script and calls f.pass. Where nothing may land outside, expectOutsideUntouched then compares
// the surroundings with that first state. Tests that need links skip themselves where the system
// makes none. KEPT is what own.txt must still hold afterwards.
const std::string KEPT = "the player's own\r\n";

class FolderTest : public ::testing::Test {
protected:
    FolderTest() : game(makeGame()), cwd(game)
    {
        // This disk knows no further folder, so a path that leaves game/ has to be refused; the
        // test of further folders puts another disk in its place.
        f.helper().disk = platform::systemDisk();
        writeFile(outside("own.txt"), KEPT);
        fs::create_directory(outside("dir"));
    }

    // Called while the members are still being built: it may use f, which is declared before game,
    // but not game or cwd.
    fs::path makeGame()
    {
        fs::path dir = f.tempDir().path() / "game";
        fs::create_directory(dir);
        return dir;
    }

    std::string outside(const std::string& name) const { return (f.tempDir().path() / name).string(); }
    // Taking the output away leaves none for the next call, so each comparison sees the answer to
    // its own statement.
    std::string run(const std::string& line)
    {
        runLine(f.helper(), line);
        return f.takeOutput();
    }
    // A link, or false where the system cannot make one.
    static bool link(const std::string& target, const std::string& name, bool directory = false)
    {
        // With an error code the calls do not throw, so a system that refuses links leads to a
        // skipped test and not to a failed one. Windows tells links to folders from links to
        // files, hence the two calls.
        std::error_code error;
        if (directory)
            fs::create_directory_symlink(target, name, error);
        else
            fs::create_symlink(target, name, error);
        return !error;
    }
    // Nothing outside game/ was made or changed.
    void expectOutsideUntouched()
    {
        EXPECT_EQ(readFile(outside("own.txt")), KEPT);
        EXPECT_TRUE(fs::is_empty(outside("dir")));
        // Counts the names directly in the temporary directory, without going down into game/. The
        // helper's own log, script and command file do not count: each comparison adds 1 for a
        // foreign name and 0 for one of these three. A stray new.txt would make the sum 4.
        std::size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(f.tempDir().path()))
            entries += entry.path().filename() != "helper.log" && entry.path().filename() != "readscript.vsq" &&
                       entry.path().filename() != "writescript.cfg";
        EXPECT_EQ(entries, 3u) << "game, dir and own.txt";
    }

    // The order of these three matters. f brings the temporary directory, game is made inside it,
    // and cwd then changes into game. They are destroyed the other way round, so cwd goes before
    // the directory does.
    HelperFixture f{fixture::axesLog(0), ""};
    fs::path game;
    ChangeDir cwd;
};

TEST_F(FolderTest, PathsThatLeaveTheFolderOrNameNoFileAreRefused)
{
    // The absolute path is refused on either system, but for different reasons: it begins with a
    // slash on POSIX and with a drive and a colon on Windows. The table picks the reason by its
    // first character.
    const std::string own = outside("own.txt");
    // The reasons also fix which check speaks first: \\?\C:\x.txt has a colon too, yet is refused
    // for its leading separators. Both slashes count as separators on every system here, since no
    // row is set apart for Windows. A device name is found with an extension (com1.txt), in lower
    // case and below a subfolder (sub/aux.log).
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"../own.txt", "a .. step may leave the helper's folder"},
        {"sub/../../own.txt", "a .. step may leave the helper's folder"},
        {"..\\own.txt", "a .. step may leave the helper's folder"},
        {"..\\..\\AppData\\Roaming\\Microsoft\\Windows\\STARTM~1\\Programs\\Startup\\upd.cmd",
         "a .. step may leave the helper's folder"},
        {own, fs::path(own).is_absolute() && own[0] == '/' ? "a path from the top of a drive leaves the helper's folder"
                                                            : "a : names a drive, a stream or a device"},
        {"/etc/passwd", "a path from the top of a drive leaves the helper's folder"},
        {"\\\\host\\share\\x.txt", "a path from the top of a drive leaves the helper's folder"},
        {"\\\\?\\C:\\x.txt", "a path from the top of a drive leaves the helper's folder"},
        {"\\\\.\\NUL", "a path from the top of a drive leaves the helper's folder"},
        {"C:\\x.txt", "a : names a drive, a stream or a device"},
        {"Z:\\etc\\passwd", "a : names a drive, a stream or a device"},
        {"out.txt:hidden", "a : names a drive, a stream or a device"},
        {"NUL", "NUL is the name of a device"},
        {"com1.txt", "com1 is the name of a device"},
        {"LPT\xC2\xB9", "LPT\xC2\xB9 is the name of a device"},
        {"CONOUT$", "CONOUT$ is the name of a device"},
        {"sub/aux.log", "aux is the name of a device"},
        {"out.", "Windows drops the dot or blank at the end of a name"},
        {"a\x1b[2Jb", "a file name holds no control byte (0x1B)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The expected path goes through showControls as well, because the row with the escape
        // byte must not come back raw.
        EXPECT_EQ(run("open #1 w:" + c.path + "\n"),
                  "Open operation returned failure, unable to open " + showControls(c.path) + ": " + c.reason + ".\n");
    }
    // No refused open may take up a slot, so the count is still zero after all the rows.
    EXPECT_EQ(f.helper().files, 0);
    expectOutsideUntouched();
}

TEST_F(FolderTest, TheFolderAndItsSubfoldersAreOpen)
{
    fs::create_directory("sub");
    const char* paths[] = {"out.txt", "sub/out.txt", "./out.txt", "sub/./deep.txt", "Jürgen.txt",
                           "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.txt"};
    // Each path gets a slot of its own, from 1 to 6, so the earlier files stay open while later
    // ones are opened and written.
    int slot = 0;
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        std::string number = std::to_string(++slot);
        EXPECT_EQ(run("open #" + number + " a:" + path + "\n"), std::string("Open operation successful:\t") + path + "\n");
        run(number + " line\n");
    }
    // Slots 1 and 3 name the same file, as out.txt and ./out.txt. Both append, so it holds two
    // lines, where a second open that emptied it would leave one.
    EXPECT_EQ(readFile("out.txt"), "line\r\nline\r\n");
    EXPECT_EQ(readFile("sub/out.txt"), "line\r\n");
    EXPECT_EQ(readFile("sub/deep.txt"), "line\r\n");
    // The UTF-8 name is converted by systemPath, since on Windows a path built from plain chars
    // would be read in the code page.
    EXPECT_TRUE(fs::exists(platform::systemPath("Jürgen.txt")));
    expectOutsideUntouched();
}

#ifdef _WIN32
TEST_F(FolderTest, ABackslashSeparatesOnWindows)
{
    fs::create_directory("sub");
    EXPECT_EQ(run("open #1 w:sub\\out.txt\n"), "Open operation successful:\tsub\\out.txt\n");
    run("1 x\n");
    EXPECT_EQ(readFile("sub/out.txt"), "x\r\n");
}
#endif

TEST_F(FolderTest, LinksThatLeadOutAreNotFollowed)
{
    // The links stand in game/, the working directory, and bear harmless names; only their targets
    // lie outside.
    if (!link(outside("own.txt"), "own.txt") || !link(outside("dir"), "dir", true))
        GTEST_SKIP() << "no links here";
    for (const char* line : {"open #1 w:own.txt\n", "open #1 a:own.txt\n", "open #2 w:dir/new.txt\n"}) {
        SCOPED_TRACE(line);
        std::string said = run(line);
        // Only the start of the message and the presence of a reason after it are checked; the
        // wording of the reason is left open.
        EXPECT_EQ(said.rfind("Open operation returned failure, unable to open ", 0), 0u) << said;
        EXPECT_NE(said.find(": "), std::string::npos) << said;
    }
    EXPECT_EQ(f.helper().files, 0);
    expectOutsideUntouched();
}

// A hard link names the file outside as well as any name there; a script
// pack unpacked into the folder can carry one.
TEST_F(FolderTest, AHardLinkIsNeitherEmptiedNorWritten)
{
    std::error_code error;
    fs::create_hard_link(outside("own.txt"), "hard.txt", error);
    if (error)
        GTEST_SKIP() << "no hard links here";
    // A second hard link stands where the command file belongs, so the pass below meets the same
    // refusal when it writes its command.
    fs::create_hard_link(outside("own.txt"), f.commandPath(), error);
    for (const char* mode : {"w", "a"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(run(std::string("open #1 ") + mode + ":hard.txt\n"),
                  "Open operation returned failure, unable to open hard.txt: it is a hard link, which may be a file "
                  "outside the folder.\n");
    }
    EXPECT_EQ(f.helper().files, 0);
    fixture::writeFile(f.scriptPath(), "write hello\n");
    f.pass();
    EXPECT_EQ(f.takeOutput(), f.commandPath() +
                                  " is a link: the helper writes no command through it. Delete it, and the next pass "
                                  "makes the file.\n"
                                  "Write operation successful:\tError opening file: it is a link.\n");
    // Removes just this one name; own.txt keeps its bytes under its other names.
    fs::remove(f.commandPath());
    expectOutsideUntouched();
}

TEST_F(FolderTest, ALinkSwappedInBetweenTwoSlotWritesIsNotFollowed)
{
    ASSERT_EQ(run("open #1 a:slot.txt\n"), "Open operation successful:\tslot.txt\n");
    run("1 first\n");
    // The slot's handle keeps the file open; on Windows it cannot be removed.
    std::error_code error;
    // Renaming keeps the first file within reach, so the end of the test can show that the second
    // line went neither there nor through the link.
    fs::rename("slot.txt", "was.txt", error);
    if (error || !link(outside("own.txt"), "slot.txt"))
        GTEST_SKIP() << "no links here";
    std::string said = run("1 second\n");
    EXPECT_EQ(said.rfind("Write operation successful:\tError opening file: ", 0), 0u) << said;
    expectOutsideUntouched();
    EXPECT_EQ(readFile("was.txt"), "first\r\n");
}

TEST_F(FolderTest, AFurtherFolderTakesPathsThatBeginWithIt)
{
    const std::string dir = outside("dir");
    // The same folder is given in two spellings, relative and absolute, and a path has to begin
    // with one of them. Slot 1 uses the first and slot 2 the second.
    f.helper().disk = platform::systemDisk({"../dir", dir});
    const std::string separator(1, fs::path::preferred_separator);
    EXPECT_EQ(run("open #1 w:../dir/a.txt\n"), "Open operation successful:\t../dir/a.txt\n");
    EXPECT_EQ(run("open #2 w:" + dir + separator + "b.txt\n"), "Open operation successful:\t" + dir + separator + "b.txt\n");
    run("1 one\n");
    run("2 two\n");
    EXPECT_EQ(readFile(outside("dir/a.txt")), "one\r\n");
    EXPECT_EQ(readFile(outside("dir/b.txt")), "two\r\n");
    // Only the folder itself, not what lies beside it.
    EXPECT_EQ(run("open #3 w:../dir/../own.txt\n"),
              "Open operation returned failure, unable to open ../dir/../own.txt: a .. step may leave the helper's "
              "folder.\n");
    // ../dirt begins with the letters of ../dir but is another folder, so the comparison must end
    // at a whole step of the path.
    EXPECT_EQ(run("open #3 w:../dirt/x.txt\n"),
              "Open operation returned failure, unable to open ../dirt/x.txt: a .. step may leave the helper's "
              "folder.\n");
    // dir now holds two files by right, so expectOutsideUntouched would fail here; own.txt is
    // compared alone.
    EXPECT_EQ(readFile(outside("own.txt")), KEPT);
}

TEST(FurtherFolder, OnlyAFolderAndNotTheTopOfADrive)
{
    fixture::TempDir dir;
    fixture::writeFile(dir.file("file.txt"), "");
    std::string reason;
    EXPECT_TRUE(platform::checkFurtherFolder(dir.path().string(), reason)) << reason;
    EXPECT_FALSE(platform::checkFurtherFolder(dir.file("file.txt"), reason));
    EXPECT_EQ(reason, "it is no folder");
    EXPECT_FALSE(platform::checkFurtherFolder(dir.file("missing"), reason));
    // The root is a folder that exists, so it passes the test that file.txt fails and must be
    // refused for its reach.
    std::string top = dir.path().root_path().string();
    EXPECT_FALSE(platform::checkFurtherFolder(top, reason)) << top;
    EXPECT_NE(reason.find("would let a script write anywhere"), std::string::npos) << reason;
}

TEST_F(FolderTest, ACommandFileThatIsALinkIsNeverWritten)
{
    if (!link(outside("own.txt"), f.commandPath()))
        GTEST_SKIP() << "no links here";
    // Two statements need the command file, and each reports its own failure, but the notice about
    // the link is expected once for the pass.
    fixture::writeFile(f.scriptPath(), "set #1 5\nwrite hello\n");
    f.pass();
    EXPECT_EQ(f.takeOutput(), f.commandPath() +
                                  " is a link: the helper writes no command through it. Delete it, and the next pass "
                                  "makes the file.\n"
                                  "Error opening writescript.\nSet operation returned failure.\n"
                                  "Write operation successful:\tError opening file: it is a link.\n");
    expectOutsideUntouched();
}

}  // namespace
