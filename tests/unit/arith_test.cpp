// set and cache through the statement path: the value stored, the report
// line and the bytes appended to the command file.
#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "statement_line.h"

using fixture::HelperFixture;
using fixture::runLine;

namespace {

using Values = std::map<int, int32_t>;

// Variable 1 holds 3, variable 2 holds 10 and variable 7 holds 2, as in
// the examples the script authors are given.
void setValues(Helper& helper, const Values& extra)
{
    // Defaults go into the map first and the extra entries over them, so an entry for variable 1,
    // 2 or 7 would replace its default and any other number is simply added. Variables in neither
    // list are left as the fixture made them.
    Values values = {{1, 3}, {2, 10}, {7, 2}};
    for (const auto& [n, v] : extra)
        values[n] = v;
    for (const auto& [n, v] : values)
        helper.variables.setValue(n, v);
}

// The argument is the text after "set #50 ", extra goes to setValues on top of the defaults, and
// expected is the value variable 50 must hold afterwards.
struct ExpressionCase {
    const char* argument;
    Values extra;
    int32_t expected;
};

// Operators apply strictly from left to right without precedence: "#1+#2*2" is (3+10)*2 = 26, not
// 23. An @ goes through one more variable: "@7" finds 2 in variable 7 and so reads variable 2,
// which is 10. A text that starts with a digit or sign is a plain number that ends at the first
// other character, so "5+#1" is 5. A missing right operand counts as 0, which leaves "#1+" at 3
// but makes "#1*" 0, and a "#" without digits means variable 0.
const ExpressionCase expressionCases[] = {
    {"#1+#2", {}, 13},
    {"#1+#2+#2", {}, 23},
    {"#1+#2*2", {}, 26},
    {"#2/#1", {}, 3},
    {"#2%#1", {}, 1},
    {"#2*-2", {}, -20},
    {"#1-5", {}, -2},
    {"#1--5", {}, -2},
    {"@7", {}, 10},
    {"@7+#7", {}, 12},
    {"#1x+1", {}, 4},
    {"7", {}, 7},
    {"#1+#2+#3", {{3, 4}}, 17},
    {"#12+1", {{12, 41}}, 42},
    {"5+#1", {}, 5},
    {"abc", {}, 0},
    {"+5", {}, 5},
    {"-5", {}, -5},
    {"12abc", {}, 12},
    {"#1+", {}, 3},
    {"#1-", {}, 3},
    {"#1*", {}, 0},
    {"#007", {}, 2},
    {"#1*-#2", {}, 0},
    {"#", {{0, 1}}, 1},
    {"#1+#", {{0, 2}}, 5},
    // wrap-around, in the arithmetic and in the building from digits
    {"#9+1", {{9, INT32_MAX}}, INT32_MIN},
    {"#9-1", {{9, INT32_MIN}}, INT32_MAX},
    {"#9*2", {{9, 0x40000000}}, INT32_MIN},
    {"#9*65536", {{9, 65536}}, 0},
    {"2147483648", {}, INT32_MIN},
    {"4294967298", {}, 2},
    {"-2147483648", {}, INT32_MIN},
    {"#1+4294967296", {}, 3},
    {"#1*-4294967297", {}, -3},
    // division truncates toward zero; the remainder has the dividend's sign
    {"#9/2", {{9, -7}}, -3},
    {"#9%2", {{9, -7}}, -1},
    {"#2/-3", {}, -3},
    {"#2%-3", {}, 1},
    {"#9/#10", {{9, INT32_MIN}, {10, -1}}, INT32_MIN},
    {"#9%#10", {{9, INT32_MIN}, {10, -1}}, 0},
    {"#9/-1", {{9, INT32_MIN}}, INT32_MIN},
    // operands outside 0..100, directly or through @, are 0
    {"#101", {}, 0},
    {"#200+1", {}, 1},
    {"#1+#101", {}, 3},
    {"@8", {{8, 101}}, 0},
    {"@8", {{8, -1}}, 0},
    {"@200", {{0, 1}}, 0},
    {"#1+@200", {{0, 1}}, 3},
};

// Variable 50 is the target because no expression in the table reads it and its name is "empty",
// so the expected text differs between cases only in the number.
TEST(SetTest, ExpressionsStoreReportAndWriteTheirValue)
{
    for (const ExpressionCase& c : expressionCases) {
        SCOPED_TRACE(c.argument);
        // A new fixture for each case keeps values from leaking into the next one, and lets the
        // command file be compared whole.
        HelperFixture f("", "");
        setValues(f.helper(), c.extra);
        runLine(f.helper(), std::string("set #50 ") + c.argument + "\n");
        // Console and command file share this text; they differ in the prefix and in the line end,
        // "\n" on the console and "\r\n" in the file.
        std::string assignment = "empty " + std::to_string(c.expected);
        EXPECT_EQ(f.helper().variables.value(50), c.expected);
        EXPECT_EQ(f.output(), "Set operation successful:\t" + assignment + "\n");
        EXPECT_EQ(f.commandFile(), assignment + "\r\n");
    }
}

// The line is passed on exactly as given, with or without its line feed; appended is only what
// must follow the text already in the command file, and is empty for cache.
struct ReportCase {
    const char* line;
    const char* console;
    const char* appended;
};

// The target may be indirect too: in "set @7 #2" variable 7 holds 2, so variable 2 (joyadvaxisy)
// receives 10. A blank ends the argument, which is why "#1 + #2" gives 3 and not 13.
const ReportCase reportCases[] = {
    {"set #1 4\n", "Set operation successful:\tjoyadvaxisx 4\n", "joyadvaxisx 4\r\n"},
    {"set #0 0\n", "Set operation successful:\tjoyadvanced 0\n", "joyadvanced 0\r\n"},
    {"set #7 5\n", "Set operation successful:\tempty 5\n", "empty 5\r\n"},
    {"set #100 -9", "Set operation successful:\tempty -9\n", "empty -9\r\n"},
    {"set @7 #2", "Set operation successful:\tjoyadvaxisy 10\n", "joyadvaxisy 10\r\n"},
    {"set #8 #1 + #2\n", "Set operation successful:\tempty 3\n", "empty 3\r\n"},
    {"cache #8 #2\n", "Cache operation successful:\tempty 10\n", ""},
    {"cache #0 7\n", "Cache operation successful:\tjoyadvanced 7\n", ""},
};

TEST(SetTest, ReportLineAndCommandLine)
{
    for (const ReportCase& c : reportCases) {
        SCOPED_TRACE(c.line);
        HelperFixture f("", "");
        setValues(f.helper(), {});
        // Text already in the file tells appending from overwriting, and shows that cache leaves
        // the file as it was.
        fixture::writeFile(f.commandPath(), "before\r\n");
        runLine(f.helper(), c.line);
        EXPECT_EQ(f.output(), c.console);
        EXPECT_EQ(f.commandFile(), std::string("before\r\n") + c.appended);
    }
}

// The cached value never reaches the file but the next statement can use it: 4*2 puts 8 in
// variable 9, and 8+1 gives the 9 written for variable 2.
TEST(SetTest, CommandLinesFollowEachOtherInOrder)
{
    HelperFixture f("", "");
    runLine(f.helper(), "set #1 4\n");
    runLine(f.helper(), "cache #9 #1*2\n");
    runLine(f.helper(), "set #2 #9+1\n");
    EXPECT_EQ(f.commandFile(), "joyadvaxisx 4\r\njoyadvaxisy 9\r\n");
    EXPECT_EQ(f.helper().variables.value(9), 8);
}

TEST(SetTest, ANameIsWrittenAsItStands)
{
    HelperFixture f("", "");
    // If the name were ever used as a format string, its % sequences would be interpreted instead
    // of printed.
    f.helper().variables.setName(7, "%s%n%d");
    runLine(f.helper(), "set #7 5\n");
    EXPECT_EQ(f.output(), "Set operation successful:\t%s%n%d 5\n");
    EXPECT_EQ(f.commandFile(), "%s%n%d 5\r\n");
}

// Both lines must run on the same helper, since the argument text stays in its fields between
// lines: "set #9" evaluates "#1+#2" again and stores 3+10 = 13.
TEST(SetTest, ALineWithoutArgumentUsesTheOneBefore)
{
    HelperFixture f("", "");
    setValues(f.helper(), {});
    runLine(f.helper(), "set #8 #1+#2\n");
    runLine(f.helper(), "set #9\n");
    EXPECT_EQ(f.helper().variables.value(9), 13);
}

// A directory at the command path makes the open fail. Cache fails as well although it appends
// nothing, and the old 77 shows that the open comes before the store.
TEST(SetTest, CommandFileThatCannotBeOpened)
{
    for (const char* word : {"set", "cache"}) {
        SCOPED_TRACE(word);
        HelperFixture f("", "");
        std::filesystem::create_directory(f.commandPath());
        f.helper().variables.setValue(8, 77);
        runLine(f.helper(), std::string(word) + " #8 5\n");
        std::string operation = word == std::string("set") ? "Set" : "Cache";
        EXPECT_EQ(f.output(), "Error opening writescript.\n" + operation + " operation returned failure.\n");
        EXPECT_EQ(f.helper().variables.value(8), 77);
    }
}

// The range is checked before the command file is opened: with the command
// file a directory only the range line shows.
TEST(SetTest, TargetOutsideTheTable)
{
    // The accepted range includes both ends, so 101 and -1 are the nearest numbers refused. "@3"
    // is refused for the number it leads to, not for 3 itself.
    const struct {
        const char* line;
        const char* console;
    } cases[] = {
        {"set #101 5\n", "Set operation returned failure, variable number must be within 0 and 100.\n"},
        {"set #-1 5\n", "Set operation returned failure, variable number must be within 0 and 100.\n"},
        {"set @3 5\n", "Set operation returned failure, variable number must be within 0 and 100.\n"},
        {"cache #101 5\n", "Cache operation returned failure, variable number must be within 0 and 100.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        HelperFixture f("", "");
        std::filesystem::create_directory(f.commandPath());
        // Only the "@3" case depends on this value: it turns the target into variable 101.
        f.helper().variables.setValue(3, 101);
        runLine(f.helper(), c.line);
        EXPECT_EQ(f.output(), c.console);
    }
}

TEST(SetTest, DivisionByZeroStoresAndWritesNothing)
{
    // The zero divisor comes from a literal, from variable 9, which is never set here, from a
    // number outside the table, which reads as 0, or from a missing operand. In "#1/0+5" the
    // failure ends the whole expression, so the +5 cannot rescue it.
    const struct {
        const char* line;
        const char* console;
    } cases[] = {
        {"set #8 #2/0\n", "Set operation returned failure, division by zero.\n"},
        {"set #8 #2%0\n", "Set operation returned failure, division by zero.\n"},
        {"set #8 #2/#9\n", "Set operation returned failure, division by zero.\n"},
        {"set #8 #1/0+5\n", "Set operation returned failure, division by zero.\n"},
        {"set #8 #2%#101\n", "Set operation returned failure, division by zero.\n"},
        {"set #8 #2/\n", "Set operation returned failure, division by zero.\n"},
        {"cache #8 #2/0\n", "Cache operation returned failure, division by zero.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        HelperFixture f("", "");
        // The 77 differs from any result these lines could give, so a store made before the
        // failure would show.
        setValues(f.helper(), {{8, 77}});
        fixture::writeFile(f.commandPath(), "before\r\n");
        runLine(f.helper(), c.line);
        EXPECT_EQ(f.output(), c.console);
        EXPECT_EQ(f.helper().variables.value(8), 77);
        EXPECT_EQ(f.commandFile(), "before\r\n");
    }
}

}  // namespace

#ifndef _WIN32
// A full disk: the command line does not reach the file, so the statement
// fails instead of reporting the value as written, and stores nothing.
TEST(SetTest, CommandLineThatCannotBeWritten)
{
    HelperFixture f("", "");
    // This device opens normally but refuses writes with a no-space error, so the statement gets
    // past the open check and fails at the write, with a different message from the directory
    // case.
    f.helper().commandFile = "/dev/full";
    f.helper().variables.setValue(8, 77);
    runLine(f.helper(), "set #8 5\n");
    EXPECT_EQ(f.output(), "Error writing writescript.\nSet operation returned failure.\n");
    // The old value survives only if the store waits until the write is known to have succeeded.
    EXPECT_EQ(f.helper().variables.value(8), 77);
}
#endif
