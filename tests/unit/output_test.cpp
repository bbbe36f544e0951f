// write, send and slot writes through the statement path: what reaches the
// console, the command file and a slot's file.
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "statement_line.h"

using fixture::ChangeDir;
using fixture::HelperFixture;
using fixture::readFile;
using fixture::runLine;

namespace {

// Feeds single script lines to a helper through runLine and compares the console text, the command
// file and slot files byte for byte. Tests on the OutputTest fixture start with three variables
// set; those that write to a filled slot run an open line first. The long table runs over one
// helper, with appended keeping a read offset for each file, so a case is judged on the bytes it
// added. The other tests look at the statement fields left behind, at how a slot's file is chosen
// and reopened, and at files that cannot be opened or written.
const std::string prefix = "Write operation successful:\t";

// A fresh helper working in its temporary directory, so that slot files
// are given by short relative paths as a script author would write them.
class OutputTest : public ::testing::Test {
protected:
    OutputTest() : cwd(f.tempDir().path())
    {
        // #7 holds 2 so that an indirect reference differs from a direct one: #7 gives 2, while @7
        // goes on to variable 2 and gives 10.
        Helper& helper = f.helper();
        helper.variables.setValue(1, 3);
        helper.variables.setValue(2, 10);
        helper.variables.setValue(7, 2);
    }

    // The line is passed on as given, with no line feed added, because its absence matters: "write
    // 5\n" adds nothing to the command file, "write 5" adds a bare CR LF.
    void run(const std::string& line) { runLine(f.helper(), line); }

    // What a file gained since the last call for it.
    std::string appended(const std::string& path, std::size_t& seen)
    {
        std::string bytes = readFile(path);
        // With seen at 12 and a file of 15 bytes, the last 3 are returned. A file shorter than
        // seen counts as new from its start, where substr would throw.
        std::string tail = bytes.size() >= seen ? bytes.substr(seen) : bytes;
        seen = bytes.size();
        return tail;
    }

    // Must stay declared above cwd: members are built in this order and cwd needs f's directory,
    // and cwd is destroyed first.
    HelperFixture f{"", ""};
    ChangeDir cwd;
};

// A leading "W " in console stands for the success prefix; send and failure lines are spelled out
// in full. An empty commandFile or slotFile asserts that the line added nothing there.
struct TemplateCase {
    const char* line;
    const char* console;
    const char* commandFile;  // appended to the command file
    const char* slotFile;     // appended to slot 3's file
};

// Run in order over one helper; the first five lines are the example given
// to script authors, with slot 3 registered.
const TemplateCase templateCases[] = {
    {.line = "write [#1] #2\n", .console = "W joyadvaxisx 10\n", .commandFile = "joyadvaxisx 10\r\n",
     .slotFile = ""},
    {.line = "write [@7] @7\n", .console = "W joyadvaxisy 10\n", .commandFile = "joyadvaxisy 10\r\n",
     .slotFile = ""},
    {.line = "write 1 echo x=#1\n", .console = "W echo x=3\n", .commandFile = "echo x=3", .slotFile = ""},
    {.line = "send x is #1, y is #2\n", .console = "x is 3, y is 10\n", .commandFile = "", .slotFile = ""},
    {.line = "3 score #2\n", .console = "W score 10\n", .commandFile = "", .slotFile = "score 10\r\n"},
    // extraction of the text and its mode
    {.line = "write", .console = "W \n", .commandFile = "\r\n", .slotFile = ""},
    {.line = "write\n", .console = "W \n", .commandFile = "\r\n", .slotFile = ""},
    {.line = "write 5\n", .console = "W \n", .commandFile = "", .slotFile = ""},
    {.line = "write 5", .console = "W \n", .commandFile = "\r\n", .slotFile = ""},
    {.line = "send 5 apples\n", .console = "apples\n", .commandFile = "", .slotFile = ""},
    {.line = "write 0\tnote\n", .console = "W note\n", .commandFile = "", .slotFile = ""},
    {.line = "write\tx y\n", .console = "W y\n", .commandFile = "y\r\n", .slotFile = ""},
    {.line = "write   spaced  out \n", .console = "W spaced  out \n", .commandFile = "spaced  out \r\n",
     .slotFile = ""},
    {.line = "write \tx\n", .console = "W \tx\n", .commandFile = "\tx\r\n", .slotFile = ""},
    {.line = "write 9x rest\n", .console = "W  rest\n", .commandFile = " rest", .slotFile = ""},
    {.line = "0 hello\n", .console = "W hello\n", .commandFile = "hello\r\n", .slotFile = ""},
    {.line = "05 hello\n", .console = "W hello\n", .commandFile = "hello\r\n", .slotFile = ""},
    {.line = "send\n", .console = "\n", .commandFile = "", .slotFile = ""},
    {.line = "write hello", .console = "W hello\n", .commandFile = "hello\r\n", .slotFile = ""},
    // references and names
    {.line = "write a#b\n", .console = "W a1b\n", .commandFile = "a1b\r\n", .slotFile = ""},
    {.line = "write [#7\n", .console = "W empty\n", .commandFile = "empty\r\n", .slotFile = ""},
    {.line = "write x]y\n", .console = "W xy\n", .commandFile = "xy\r\n", .slotFile = ""},
    {.line = "write #007x\n", .console = "W 2x\n", .commandFile = "2x\r\n", .slotFile = ""},
    {.line = "write [#0] #0 [@8]\n", .console = "W joyadvanced 1 joyadvanced\n",
     .commandFile = "joyadvanced 1 joyadvanced\r\n", .slotFile = ""},
    {.line = "write #101 [#101] @9 [@9]\n", .console = "W 0 empty 0 empty\n",
     .commandFile = "0 empty 0 empty\r\n", .slotFile = ""},
    {.line = "write @200 [@200]\n", .console = "W 0 empty\n", .commandFile = "0 empty\r\n", .slotFile = ""},
    {.line = "write #2#1@7[#2]\n", .console = "W 10310joyadvaxisy\n", .commandFile = "10310joyadvaxisy\r\n",
     .slotFile = ""},
    // the text is data, never a format
    {.line = "write a 100% %s%n %d [%s]\n", .console = "W a 100% %s%n %d %s\n",
     .commandFile = "a 100% %s%n %d %s\r\n", .slotFile = ""},
    {.line = "3 %n%n%n\n", .console = "W %n%n%n\n", .commandFile = "", .slotFile = "%n%n%n\r\n"},
    // a control byte would hide a command from the console line: nothing is written
    {.line = "write set a 1\rset b 2\n",
     .console = "Write returned failure, the text holds the control byte 0x0D (^M).\n", .commandFile = "",
     .slotFile = ""},
    {.line = "0 x\x7f\n", .console = "Write returned failure, the text holds the control byte 0x7F (^?).\n",
     .commandFile = "", .slotFile = ""},
    {.line = "send \x1b[2J\n", .console = "Send returned failure, the text holds the control byte 0x1B (^[).\n",
     .commandFile = "", .slotFile = ""},
    {.line = "3 a\x1b[1Ab\n", .console = "Write returned failure, the text holds the control byte 0x1B (^[).\n",
     .commandFile = "", .slotFile = ""},
    {.line = "write a\tb\n", .console = "W a\tb\n", .commandFile = "a\tb\r\n", .slotFile = ""},
};

TEST_F(OutputTest, TemplatesThroughTheStatementPath)
{
    Helper& helper = f.helper();
    helper.variables.setValue(0, 1);
    // 101 is one past the last variable, so @9 gives 0 and [@9] gives empty. #8 is not set here
    // and reads as 0, which makes [@8] the name of #0.
    helper.variables.setValue(9, 101);
    run("open #3 w:slot3.txt\n");
    f.takeOutput();
    std::size_t commandSeen = 0;
    std::size_t slotSeen = 0;
    // Both offsets carry over from case to case, so a stray write shows up in the case that made
    // it.
    for (const TemplateCase& c : templateCases) {
        SCOPED_TRACE(c.line);
        run(c.line);
        std::string console = c.console;
        // Replaces the marker only at position 0, so "W \n" becomes the prefix and a line feed.
        // Expected send text must therefore not begin with "W ".
        if (console.rfind("W ", 0) == 0)
            console = prefix + console.substr(2);
        EXPECT_EQ(f.takeOutput(), console);
        EXPECT_EQ(appended(f.commandPath(), commandSeen), c.commandFile);
        EXPECT_EQ(appended("slot3.txt", slotSeen), c.slotFile);
    }
}

// Afterwards number holds the mode and argument the text, line end and all,
// whatever the outcome.
TEST_F(OutputTest, FieldsLeftBehind)
{
    // When the text of a write or slot line starts with a digit, number ends up as the byte after
    // it: 32 for a blank, 10 for a line feed, 9 for a tab. Without such a digit it is 0, and send
    // leaves 9, the same as the tab. The slot 4 rows show the fields are set even when the slot is
    // empty.
    const struct {
        const char* line;
        int32_t number;
        const char* argument;
    } cases[] = {
        {"write 1 echo x\n", ' ', "echo x\n"},
        {"send 5 apples\n", 9, "apples\n"},
        {"write hi\n", 0, "hi\n"},
        {"write\n", 0, ""},
        {"write 5\n", '\n', ""},
        {"write 0\tnote", 9, "note"},
        {"4 nobody has slot 4\n", 0, "nobody has slot 4\n"},
        {"4 0\tx\n", 9, "x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        run(c.line);
        EXPECT_EQ(f.helper().fields.number, c.number);
        EXPECT_EQ(f.helper().fields.argument, c.argument);
    }
}

TEST_F(OutputTest, ConsoleOnlyStillOpensTheFile)
{
    for (const char* line : {"send hi\n", "write 0\thi\n"}) {
        SCOPED_TRACE(line);
        std::filesystem::remove(f.commandPath());
        run(line);
        EXPECT_TRUE(fixture::fileExists(f.commandPath()));
        EXPECT_EQ(f.commandFile(), "");
    }
}

TEST_F(OutputTest, EmptySlot)
{
    // A write to an empty slot must not fall back to the command file, so that file's absence is
    // checked along with the message.
    run("4 x #1\n");
    EXPECT_EQ(f.takeOutput(), "Write returned failure, file slot #4 is empty.\n");
    EXPECT_FALSE(fixture::fileExists(f.commandPath()));
    run("open #4 a:four.txt\n");
    run("4 x #1\n");
    EXPECT_EQ(f.takeOutput(), "Open operation successful:\tfour.txt\n" + prefix + "x 3\n");
    EXPECT_EQ(readFile("four.txt"), "x 3\r\n");
}

// The rest of the first word is dropped up to the blank: 12 writes to slot 1 and not to slot 2 or
// 12, and the x of 1x is ignored.
TEST_F(OutputTest, SlotIsTheFirstDigitOfTheWord)
{
    run("open #1 a:one.txt\n");
    run("12 to one\n");
    run("1x also one\n");
    EXPECT_EQ(readFile("one.txt"), "to one\r\nalso one\r\n");
}

TEST_F(OutputTest, FirstEntryOfASlotNumberGetsTheWrites)
{
    run("open #1 w:first.txt\n");
    run("open #1 w:second.txt\n");
    run("1 hi\n");
    EXPECT_EQ(readFile("first.txt"), "hi\r\n");
    EXPECT_TRUE(fixture::fileExists("second.txt"));
    EXPECT_EQ(readFile("second.txt"), "");
}

// Each slot write opens the file by its path: a file removed since the open
// comes back holding just the new line.
TEST_F(OutputTest, SlotWriteOpensThePathAnew)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps the name of a removed file while the slot holds it open";
#endif
    run("open #2 w:two.txt\n");
    run("2 one\n");
    // A write through a handle kept from the open would go to the removed file, and no two.txt
    // would be there to read.
    std::filesystem::remove("two.txt");
    run("2 two\n");
    EXPECT_EQ(readFile("two.txt"), "two\r\n");
}

TEST_F(OutputTest, FileThatCannotBeOpened)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps the name of a removed file while the slot holds it open";
#endif
    run("open #2 a:two.txt\n");
    f.takeOutput();
    // A directory of the same name makes later opens fail. The slot has to be opened before this,
    // while the path still takes a file, and the file must go before the directory can have its
    // name.
    std::filesystem::remove("two.txt");
    std::filesystem::create_directory("two.txt");
    std::filesystem::create_directory(f.commandPath());
    // The error text takes the place of the echoed text. Write and slot lines still put the prefix
    // before it, while send prints it bare.
    const struct {
        const char* line;
        std::string console;
    } cases[] = {
        {"write hi #1\n", prefix + "Error opening file.\n"},
        {"0 hi\n", prefix + "Error opening file.\n"},
        {"send hi\n", "Error opening file.\n"},
        {"2 hi\n", prefix + "Error opening file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        run(c.line);
        EXPECT_EQ(f.takeOutput(), c.console);
    }
}

}  // namespace

#ifndef _WIN32
// A full disk: the text does not reach the file, so it is reported instead
// of echoed as written.
TEST(TextOutput, TextThatCannotBeWritten)
{
    HelperFixture f("", "");
    // /dev/full opens like a file but refuses written bytes for lack of space, so the failure
    // comes after a successful open, unlike the "Error opening file." cases.
    f.helper().commandFile = "/dev/full";
    f.helper().disk = platform::systemDisk({"/dev"});
    runLine(f.helper(), "write hello #1\n");
    runLine(f.helper(), "open #2 a:/dev/full\n");
    runLine(f.helper(), "2 hello\n");
    EXPECT_EQ(f.output(),
              "Write operation successful:\tError writing file.\n"
              "Open operation successful:\t/dev/full\n"
              "Write operation successful:\tError writing file.\n");
}
#endif
