// The read statement, run through real passes over a script and a log.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/unit/fixture.h"

using fixture::HelperFixture;
using fixture::listing;

namespace {

const std::string found = "Read operation successful:\t";
const std::string notFound = "Read operation returned failure, no console variable found.\n";
const std::string outOfRange = "Read operation returned failure, variable number must be within 6 and 100.\n";

}  // namespace

TEST(Read, LogContentsAndNames)
{
    struct Case {
        const char* what;
        std::string logTail;  // after the trigger and the six axes
        std::vector<std::pair<int, int32_t>> values;
        const char* script;
        std::string output;
        int target;
        int32_t value;
        const char* name;  // of the target afterwards
        int32_t number;    // the statement field afterwards
    };
    const Case cases[] = {
        {"found", listing("sv_gravity", 800), {}, "read #7 sv_gravity\n",
         found + "#7 as sv_gravity (800)\n", 7, 800, "sv_gravity", 6},
        {"the line the refresh finds for #1", "", {}, "read #9 joyadvaxisx\n", found + "#9 as joyadvaxisx (3)\n",
         9, 3, "joyadvaxisx", 8},
        {"no listing line: the name is bound all the same", listing("sv_other", 3), {}, "read #8 sv_missing\n",
         notFound, 8, 0, "sv_missing", 7},
        {"listed as 0 counts as not found", listing("sv_zero", 0), {}, "read #7 sv_zero\n", notFound, 7, 0,
         "sv_zero", 6},
        {"negative value", listing("sv_neg", -25), {}, "read #100 sv_neg\n", found + "#100 as sv_neg (-25)\n",
         100, -25, "sv_neg", 99},
        {"the first listing line wins", listing("sv_x", 5) + listing("sv_x", 9), {}, "read #7 sv_x\n",
         found + "#7 as sv_x (5)\n", 7, 5, "sv_x", 6},
        {"a name of 15 characters", listing("abcdefghijklmno", 7), {}, "read #7 abcdefghijklmno\n",
         found + "#7 as abcdefghijklmno (7)\n", 7, 7, "abcdefghijklmno", 6},
        {"a name of 20 characters", listing("a_very_long_cvarname", 11), {}, "read #7 a_very_long_cvarname\n",
         found + "#7 as a_very_long_cvarname (11)\n", 7, 11, "a_very_long_cvarname", 6},
        {"a % in the name is an ordinary character", listing("cl_%s%n%d", 4), {}, "read #7 cl_%s%n%d\n",
         found + "#7 as cl_%s%n%d (4)\n", 7, 4, "cl_%s%n%d", 6},
        {"a % in the name matches nothing else", listing("cl_abc", 4), {}, "read #7 cl_%s\n", notFound, 7, 0,
         "cl_%s", 6},
        {"a name that only begins another", "", {}, "read #7 joyadv\n", notFound, 7, 0, "joyadv", 6},
        {"no blanks around the colon", "sv_x:12\n", {}, "read #7 sv_x\n", found + "#7 as sv_x (12)\n", 7, 12,
         "sv_x", 6},
        {"text after the digits", "sv_x :  7abc\n", {}, "read #7 sv_x\n", found + "#7 as sv_x (7)\n", 7, 7,
         "sv_x", 6},
        {"CR LF line ends", "sv_x           :        6\r\n", {}, "read #7 sv_x\n", found + "#7 as sv_x (6)\n", 7,
         6, "sv_x", 6},
        {"a line that starts with a blank", " sv_x :  5\n", {}, "read #7 sv_x\n", notFound, 7, 0, "sv_x", 6},
        {"a final line without a line feed is still being written", "sv_x           :        5", {},
         "read #7 sv_x\n", notFound, 7, 0, "sv_x", 6},
        {"a piece of a long line is tested as a line", std::string(99, 'z') + "sv_x :  8\n", {},
         "read #7 sv_x\n", found + "#7 as sv_x (8)\n", 7, 8, "sv_x", 6},
        {"the @ target", listing("sv_x", 5), {{3, 12}}, "read @3 sv_x\n", found + "#12 as sv_x (5)\n", 12, 5,
         "sv_x", 11},
        {"no name on the line: the argument an earlier line left", listing("sv_x", 5), {},
         "; #0 sv_x\nread #7\n", found + "#7 as sv_x (5)\n", 7, 5, "sv_x", 6},
        {"#6 is out of range", listing("sv_x", 5), {}, "read #6 sv_x\n", outOfRange, 6, 0, "joyadvaxisv", 6},
        {"#101 is out of range", listing("sv_x", 5), {}, "read #101 sv_x\n", outOfRange, 101, 0, "empty", 101},
        {"#0 is out of range", listing("sv_x", 5), {}, "read #0 sv_x\n", outOfRange, 0, 0, "joyadvanced", 0},
        {"an @ target out of range", listing("sv_x", 5), {{3, 200}}, "read @3 sv_x\n", outOfRange, 200, 0,
         "empty", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelperFixture f(fixture::axesLog(0, {3, 0, 0, 0, 0, 0}) + c.logTail, c.script);
        for (auto [n, value] : c.values)
            f.helper().variables.setValue(n, value);
        f.pass();
        EXPECT_EQ(f.output(), c.output);
        EXPECT_EQ(f.helper().variables.value(c.target), c.value);
        EXPECT_STREQ(f.helper().variables.name(c.target), c.name);
        EXPECT_EQ(f.helper().fields.number, c.number);
    }
}

TEST(Read, PatternIsStoredAsTheTargetsLogappear)
{
    HelperFixture f(fixture::axesLog(0), "read #7 sv_gravity\nread #8 abcdefghijklmnop\n");
    f.pass();
    EXPECT_STREQ(f.helper().variables.variable(7)->logappear.c_str(), "sv_gravity      :        %d");
    EXPECT_STREQ(f.helper().variables.variable(8)->logappear.c_str(), "abcdefghijklmnop :        %d");
}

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
    EXPECT_EQ(f.output(), found + "#7 as sv_four (4)\n" + found + "#7 as sv_missing (4)\n");
    EXPECT_STREQ(f.helper().variables.name(7), "sv_missing");
}

TEST(Read, NameSurvivesIntoTheNextPassAndTheValueDoesNot)
{
    // The first pass (forced while #0 is 0) reads; a later one, triggered
    // by #0 going to 1, only sets, with the name the first pass bound and
    // the value the refresh cleared.
    const std::string script = "if #0 = 0\nread #7 sv_x\nelse\nset #7 #7+2\nendif\n";
    HelperFixture f(fixture::axesLog(0) + listing("sv_x", 5), script);
    f.keys().press(" ");
    ASSERT_TRUE(f.cycle());
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.takeOutput(), found + "#7 as sv_x (5)\n");
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.helper().variables.value(7), 0);
    EXPECT_STREQ(f.helper().variables.name(7), "sv_x");
    f.writeLog(fixture::axesLog(1) + listing("sv_x", 5));
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.takeOutput(), "Set operation successful:\tsv_x 2\n");
    EXPECT_EQ(f.commandFile(), "sv_x 2\r\n");
}

TEST(Read, ThenSetWritesTheBoundName)
{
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
    const std::string script = "read #7 a\x01set\nread #8 \x1b[4A\nset #7 1\nwrite [#8]J\n3 [#7]\nsend [#8]\n";
    HelperFixture f(fixture::axesLog(0), "open #3 w:slot.txt\n" + script);
    fixture::ChangeDir cwd(f.tempDir().path());
    f.pass();
    EXPECT_EQ(f.commandFile(), "");
    EXPECT_EQ(fixture::readFile("slot.txt"), "");
    EXPECT_EQ(f.output(),
              "Open operation successful:\tslot.txt\n"
              "Read operation returned failure, no console variable found.\n"
              "Read operation returned failure, no console variable found.\n"
              "Set operation returned failure, the name of #7 holds the control byte 0x01 (^A).\n"
              "Write returned failure, the text holds the control byte 0x1B (^[).\n"
              "Write returned failure, the text holds the control byte 0x01 (^A).\n"
              "Send returned failure, the text holds the control byte 0x1B (^[).\n");
}
