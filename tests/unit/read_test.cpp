// The read statement, run through real passes over a script and a log.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/unit/fixture.h"

using fixture::HelperFixture;
using fixture::listing;

namespace {

// Runs scripts with read statements over a made-up log and checks the console text, the target's
// value and name, and the number field. A read looks for the log line that lists the named
// variable, stores its value in the target and binds the name to it, even when no line is found.
// The table covers single reads in one pass each; the later tests follow the bound name and the
// value into a second read, the next pass, a set statement and the write, slot and send lines.
const std::string found = "Read operation successful:\t";
const std::string notFound = "Read operation returned failure, no console variable found.\n";
// The lower bound is itself refused: the cases turn down 6 and 101 and accept 7 and 100.
const std::string outOfRange = "Read operation returned failure, variable number must be within 6 and 100.\n";

}  // namespace

TEST(Read, LogContentsAndNames)
{
    // After a read that passes the range check, number is one less than the target, found or not:
    // 6 for #7, 99 for #100. After a refused one it is the target itself, such as 101 for #101.
    struct Case {
        const char* what;
        std::string logTail;  // after the trigger and the six axes
        // Set before the pass for the @ cases: with 12 in #3, read @3 binds #12, and with 200 it
        // is out of range.
        std::vector<std::pair<int, int32_t>> values = {};
        const char* script;
        std::string output;
        int target;
        int32_t value;
        const char* name;  // of the target afterwards
        int32_t number;    // the statement field afterwards
    };
    const Case cases[] = {
        {.what = "found", .logTail = listing("sv_gravity", 800), .script = "read #7 sv_gravity\n",
         .output = found + "#7 as sv_gravity (800)\n", .target = 7, .value = 800, .name = "sv_gravity",
         .number = 6},
        {.what = "the line the refresh finds for #1", .logTail = "", .script = "read #9 joyadvaxisx\n",
         .output = found + "#9 as joyadvaxisx (3)\n", .target = 9, .value = 3, .name = "joyadvaxisx",
         .number = 8},
        {.what = "no listing line: the name is bound all the same", .logTail = listing("sv_other", 3),
         .script = "read #8 sv_missing\n", .output = notFound, .target = 8, .value = 0, .name = "sv_missing",
         .number = 7},
        {.what = "listed as 0 counts as not found", .logTail = listing("sv_zero", 0),
         .script = "read #7 sv_zero\n", .output = notFound, .target = 7, .value = 0, .name = "sv_zero",
         .number = 6},
        {.what = "negative value", .logTail = listing("sv_neg", -25), .script = "read #100 sv_neg\n",
         .output = found + "#100 as sv_neg (-25)\n", .target = 100, .value = -25, .name = "sv_neg",
         .number = 99},
        {.what = "the first listing line wins", .logTail = listing("sv_x", 5) + listing("sv_x", 9),
         .script = "read #7 sv_x\n", .output = found + "#7 as sv_x (5)\n", .target = 7, .value = 5,
         .name = "sv_x", .number = 6},
        {.what = "a name of 15 characters", .logTail = listing("abcdefghijklmno", 7),
         .script = "read #7 abcdefghijklmno\n", .output = found + "#7 as abcdefghijklmno (7)\n", .target = 7,
         .value = 7, .name = "abcdefghijklmno", .number = 6},
        {.what = "a name of 20 characters", .logTail = listing("a_very_long_cvarname", 11),
         .script = "read #7 a_very_long_cvarname\n", .output = found + "#7 as a_very_long_cvarname (11)\n",
         .target = 7, .value = 11, .name = "a_very_long_cvarname", .number = 6},
        {.what = "a % in the name is an ordinary character", .logTail = listing("cl_%s%n%d", 4),
         .script = "read #7 cl_%s%n%d\n", .output = found + "#7 as cl_%s%n%d (4)\n", .target = 7, .value = 4,
         .name = "cl_%s%n%d", .number = 6},
        {.what = "a % in the name matches nothing else", .logTail = listing("cl_abc", 4),
         .script = "read #7 cl_%s\n", .output = notFound, .target = 7, .value = 0, .name = "cl_%s", .number = 6},
        {.what = "a name that only begins another", .logTail = "", .script = "read #7 joyadv\n",
         .output = notFound, .target = 7, .value = 0, .name = "joyadv", .number = 6},
        {.what = "no blanks around the colon", .logTail = "sv_x:12\n", .script = "read #7 sv_x\n",
         .output = found + "#7 as sv_x (12)\n", .target = 7, .value = 12, .name = "sv_x", .number = 6},
        {.what = "text after the digits", .logTail = "sv_x :  7abc\n", .script = "read #7 sv_x\n",
         .output = found + "#7 as sv_x (7)\n", .target = 7, .value = 7, .name = "sv_x", .number = 6},
        {.what = "CR LF line ends", .logTail = "sv_x           :        6\r\n", .script = "read #7 sv_x\n",
         .output = found + "#7 as sv_x (6)\n", .target = 7, .value = 6, .name = "sv_x", .number = 6},
        {.what = "a line that starts with a blank", .logTail = " sv_x :  5\n", .script = "read #7 sv_x\n",
         .output = notFound, .target = 7, .value = 0, .name = "sv_x", .number = 6},
        {.what = "a final line without a line feed is still being written",
         .logTail = "sv_x           :        5", .script = "read #7 sv_x\n", .output = notFound, .target = 7,
         .value = 0, .name = "sv_x", .number = 6},
        {.what = "a piece of a long line is tested as a line", .logTail = std::string(99, 'z') + "sv_x :  8\n",
         .script = "read #7 sv_x\n", .output = found + "#7 as sv_x (8)\n", .target = 7, .value = 8,
         .name = "sv_x", .number = 6},
        {.what = "the @ target", .logTail = listing("sv_x", 5), .values = {{3, 12}}, .script = "read @3 sv_x\n",
         .output = found + "#12 as sv_x (5)\n", .target = 12, .value = 5, .name = "sv_x", .number = 11},
        {.what = "no name on the line: the argument an earlier line left", .logTail = listing("sv_x", 5),
         .script = "; #0 sv_x\nread #7\n", .output = found + "#7 as sv_x (5)\n", .target = 7, .value = 5,
         .name = "sv_x", .number = 6},
        {.what = "#6 is out of range", .logTail = listing("sv_x", 5), .script = "read #6 sv_x\n",
         .output = outOfRange, .target = 6, .value = 0, .name = "joyadvaxisv", .number = 6},
        {.what = "#101 is out of range", .logTail = listing("sv_x", 5), .script = "read #101 sv_x\n",
         .output = outOfRange, .target = 101, .value = 0, .name = "empty", .number = 101},
        {.what = "#0 is out of range", .logTail = listing("sv_x", 5), .script = "read #0 sv_x\n",
         .output = outOfRange, .target = 0, .value = 0, .name = "joyadvanced", .number = 0},
        {.what = "an @ target out of range", .logTail = listing("sv_x", 5), .values = {{3, 200}},
         .script = "read @3 sv_x\n", .output = outOfRange, .target = 200, .value = 0, .name = "empty",
         .number = 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first axis is 3 so that reading joyadvaxisx has a value to find. The axis lines also
        // serve the joyadv case, where a name that merely begins theirs must not match.
        HelperFixture f(fixture::axesLog(0, {3, 0, 0, 0, 0, 0}) + c.logTail, c.script);
        for (auto [n, value] : c.values)
            f.helper().variables.setValue(n, value);
        f.pass();
        EXPECT_EQ(f.output(), c.output);
        // Covers refused targets too: #6 keeps its own name, while 101 and 200 answer with value 0
        // and the name empty.
        EXPECT_EQ(f.helper().variables.value(c.target), c.value);
        EXPECT_STREQ(f.helper().variables.name(c.target), c.name);
        EXPECT_EQ(f.helper().fields.number, c.number);
    }
}

// The name is padded to 15 characters and followed by a blank, the colon and the number.
// sv_gravity has 10, so 5 blanks of padding and the fixed one put the colon after 16 characters.
// The 16 letters of the second name get no padding but are neither cut nor joined to the colon.
TEST(Read, PatternIsStoredAsTheTargetsLogappear)
{
    HelperFixture f(fixture::axesLog(0), "read #7 sv_gravity\nread #8 abcdefghijklmnop\n");
    f.pass();
    EXPECT_STREQ(f.helper().variables.variable(7)->logappear.c_str(), "sv_gravity      :        %d");
    EXPECT_STREQ(f.helper().variables.variable(8)->logappear.c_str(), "abcdefghijklmnop :        %d");
}

// The pass has to come to an end with nothing in the log, and the read then counts as not found
// while still binding the name.
TEST(Read, EmptyLogIsNotWaitedFor)
{
    HelperFixture f("", "read #7 sv_x\n");
    f.pass();
    EXPECT_EQ(f.output(), notFound);
    EXPECT_STREQ(f.helper().variables.name(7), "sv_x");
}

TEST(Read, SecondReadOfTheSameVariableKeepsTheValue)
{
    // Without a listing line the value is left as the first read gave it,
    // and the success line shows it with the new name.
    HelperFixture f(fixture::axesLog(0) + listing("sv_four", 4), "read #7 sv_four\nread #7 sv_missing\n");
    f.pass();
    // The second success line rests on the 4 already in #7, not on a log line for sv_missing. On a
    // fresh variable the same read reports a failure, as the table shows.
    EXPECT_EQ(f.output(), found + "#7 as sv_four (4)\n" + found + "#7 as sv_missing (4)\n");
    EXPECT_STREQ(f.helper().variables.name(7), "sv_missing");
}

TEST(Read, NameSurvivesIntoTheNextPassAndTheValueDoesNot)
{
    // The first pass (forced while #0 is 0) reads; a later one, triggered
    // by #0 going to 1, only sets, with the name the first pass bound and
    // the value the refresh cleared.
    const std::string script = "if #0 = 0\nread #7 sv_x\nelse\nset #7 #7+2\nendif\n";
    // The trigger #0 picks the branch, so one script reads in the first pass and sets in the later
    // one.
    HelperFixture f(fixture::axesLog(0) + listing("sv_x", 5), script);
    f.keys().press(" ");
    ASSERT_TRUE(f.cycle());
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.takeOutput(), found + "#7 as sv_x (5)\n");
    // The log has not changed, so no statement is due, but this cycle must leave #7 at 0 with its
    // name in place.
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.helper().variables.value(7), 0);
    EXPECT_STREQ(f.helper().variables.name(7), "sv_x");
    // sv_x stays listed as 5 on purpose: the set must still give 0 + 2 = 2. A result of 7 would
    // mean that the refresh had picked the value up again under the bound name.
    f.writeLog(fixture::axesLog(1) + listing("sv_x", 5));
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.takeOutput(), "Set operation successful:\tsv_x 2\n");
    EXPECT_EQ(f.commandFile(), "sv_x 2\r\n");
}

TEST(Read, ThenSetWritesTheBoundName)
{
    // Both scripts arrive at 6, the first as 5 + 1 and the second as a plain number, so one check
    // serves both. The second shows that a read that found nothing still decides the name that set
    // writes.
    for (const char* script : {"read #7 sv_x\nset #7 #7+1\n", "read #7 sv_missing\nset #7 6\n"}) {
        SCOPED_TRACE(script);
        HelperFixture f(fixture::axesLog(0) + listing("sv_x", 5), script);
        f.pass();
        std::string name = f.helper().variables.name(7);
        EXPECT_EQ(f.commandFile(), name + " 6\r\n");
    }
}

// A name read from the script may hold an escape or another control byte
// (a carriage return ends the name, as any white space does): the
// console shows it, and nothing that would carry it reaches the file.
TEST(Read, ControlBytesInANameAreShownAndNeverWritten)
{
    // #7 gets a name with the byte 0x01 inside and #8 one that starts with 0x1B. The four lines
    // after the reads try to carry them out by set, write, a slot write and send.
    const std::string script = "read #7 a\x01set\nread #8 \x1b[4A\nset #7 1\nwrite [#8]J\n3 [#7]\nsend [#8]\n";
    // The open comes first so that slot 3 has a file when "3 [#7]" runs. Without it that line
    // would fail for an empty slot and prove nothing about the control byte.
    HelperFixture f(fixture::axesLog(0), "open #3 w:slot.txt\n" + script);
    // Needed before the pass, because slot.txt is a relative path and belongs in the temporary
    // directory.
    fixture::ChangeDir cwd(f.tempDir().path());
    f.pass();
    EXPECT_EQ(f.commandFile(), "");
    EXPECT_EQ(fixture::readFile("slot.txt"), "");
    // One report for each of the seven statements, in script order. Both reads fail because the
    // log lists neither name, yet the refusals below show that the names were bound.
    EXPECT_EQ(f.output(),
              "Open operation successful:\tslot.txt\n"
              "Read operation returned failure, no console variable found.\n"
              "Read operation returned failure, no console variable found.\n"
              "Set operation returned failure, the name of #7 holds the control byte 0x01 (^A).\n"
              "Write returned failure, the text holds the control byte 0x1B (^[).\n"
              "Write returned failure, the text holds the control byte 0x01 (^A).\n"
              "Send returned failure, the text holds the control byte 0x1B (^[).\n");
}
