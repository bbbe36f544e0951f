#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "link/consolelog.h"
#include "tests/unit/fixture.h"

using fixture::HelperFixture;
using fixture::axesLog;
using fixture::listing;

TEST(Variables, NamesAndRangeAtStart)
{
    HelperFixture f("", "");
    const VariableTable& v = f.helper().variables;
    EXPECT_STREQ(v.name(1), "joyadvaxisx");
    EXPECT_STREQ(v.name(6), "joyadvaxisv");
    EXPECT_STREQ(v.name(7), "empty");
    EXPECT_STREQ(v.name(100), "empty");
    EXPECT_STREQ(v.name(0), "joyadvanced");
    EXPECT_STREQ(v.name(101), "empty");
    EXPECT_STREQ(v.name(-1), "empty");
    for (int n = 0; n <= MAXUSERVARIABLES; ++n)
        EXPECT_EQ(v.value(n), 0) << n;
    // #0 is kept apart from the array, so extravariables starts at #1: index 5 is #6 and index 6
    // is #7.
    EXPECT_STREQ(v.continueval.logappear.c_str(), "joyadvanced     :        %d");
    EXPECT_STREQ(v.extravariables[5].logappear.c_str(), "joyadvaxisv     :        %d");
    EXPECT_EQ(v.extravariables[6].logappear.length(), 0) << "#7 has no pattern until a read";
}

TEST(Variables, NumbersOutsideTheTableTouchNothing)
{
    HelperFixture f("", "");
    VariableTable& v = f.helper().variables;
    // A value other than 0 in #0 makes a stray write or read there show up.
    v.continueval.value = 4;
    // The last number has its low 32 bits all zero: cut down to an int it would become 0 and reach
    // #0. The other two lie just outside either end of the table.
    for (int64_t n : {-1LL, 101LL, 1LL << 40}) {
        v.setValue(n, 9);
        v.setName(n, "other");
        EXPECT_EQ(v.value(n), 0);
        EXPECT_EQ(v.variable(n), nullptr);
    }
    EXPECT_EQ(v.value(0), 4);
    for (int n = 1; n <= MAXUSERVARIABLES; ++n)
        EXPECT_EQ(v.value(n), 0) << n;
    EXPECT_STREQ(v.name(100), "empty");
}

// One console-log text against joyadvaxisx's pattern, by the scan that
// does not wait: what a line gives, and what it does not.
TEST(LogScan, WhichLinesMatch)
{
    const std::string x98(98, 'x'), x99(99, 'x');
    // The text is 15 characters long and 84 blanks bring it to 99, exactly one piece. With "tail"
    // behind it the piece is complete and gives 7, although no line feed ever comes.
    const std::string padded = "joyadvaxisx : 7" + std::string(99 - 15, ' ');
    struct Case {
        std::string log;
        bool matches;
        int32_t value;
    };
    // A blank in the pattern stands for any run of blanks or tabs, or for none, but the name must
    // open the piece. After 98 x's the cut falls behind the j, so the next piece begins
    // "oyadvaxisx" and does not match; after 99 it begins with the whole name.
    const Case cases[] = {
        {"joyadvaxisx     :        42\n", true, 42},
        {"joyadvaxisx:42\n", true, 42},
        {"joyadvaxisx\t:\t-17\n", true, -17},
        {"joyadvaxisx : +5\n", true, 5},
        {"joyadvaxisx     :        12 and more text\n", true, 12},
        {"joyadvaxisx : 12abc\n", true, 12},
        {"joyadvaxisx : 5\r\n", true, 5},
        {" joyadvaxisx : 42\n", false, -1},
        {"\tjoyadvaxisx : 42\n", false, -1},
        {"joyadvaxisxy : 42\n", false, -1},
        {"joyadvaxisx2 : 42\n", false, -1},
        {"JOYADVAXISX : 42\n", false, -1},
        {"joyadvaxis : 42\n", false, -1},
        {"joyadvaxisx\n", false, -1},
        {"joyadvaxisx     :\n", false, -1},
        {"joyadvaxisx : x5\n", false, -1},
        {"joyadvaxisx = 5\n", false, -1},
        // the scan goes on past lines that do not match
        {"joyadvaxisx :\njoyadvaxisy : 8\njoyadvaxisx : 3\n", true, 3},
        // a long line is tested in pieces of 99 characters
        {x99 + "joyadvaxisx : 7\n", true, 7},
        {x98 + "joyadvaxisx : 7\n", false, -1},
        {x99 + x99 + "joyadvaxisx : 7\n", true, 7},
        // a piece followed by more characters is complete, a final line
        // without its line feed is not
        {padded + "tail", true, 7},
        {"joyadvaxisx : 7", false, -1},
        {x99 + "joyadvaxisx : 7", false, -1},
    };
    for (const Case& c : cases) {
        HelperFixture f(c.log, "");
        consolevariable& axis = *f.helper().variables.variable(1);
        // No row lists -1, so finding it afterwards proves that a failed scan left the value
        // alone.
        axis.value = -1;
        EXPECT_EQ(f.helper().log.scan(axis, false), c.matches) << c.log;
        EXPECT_EQ(axis.value, c.value) << c.log;
    }
}

TEST(Refresh, FirstListingLineOfAVariableWins)
{
    // #2 is listed twice, first as 5 and then as 9, and must come out as 5.
    HelperFixture f(listing("joyadvaxisy", 5) + axesLog(1, {1, 9, 3, 4, 5, 6}), "");
    refresh(f.helper().variables, f.helper().log);
    const VariableTable& v = f.helper().variables;
    EXPECT_EQ(v.value(0), 1);
    EXPECT_EQ(v.value(1), 1);
    EXPECT_EQ(v.value(2), 5);
    EXPECT_EQ(v.value(6), 6);

    f.appendLog(axesLog(0, {0, 0, 0, 0, 0, 0}));
    refresh(f.helper().variables, f.helper().log);
    EXPECT_EQ(v.value(0), 1);
    EXPECT_EQ(v.value(2), 5) << "a later listing line never replaces the first";
}

TEST(Refresh, ClearsSevenToHundredButKeepsTheirNames)
{
    HelperFixture f(axesLog(0), "");
    VariableTable& v = f.helper().variables;
    v.setName(7, "sv_gravity");
    // Each of them gets a value other than 0, so one the refresh skipped would show.
    for (int n = 7; n <= MAXUSERVARIABLES; ++n)
        v.setValue(n, n);
    refresh(v, f.helper().log);
    for (int n = 7; n <= MAXUSERVARIABLES; ++n)
        EXPECT_EQ(v.value(n), 0) << n;
    EXPECT_STREQ(v.name(7), "sv_gravity");
    EXPECT_STREQ(v.name(8), "empty");
}

// The hook runs where the refresh pauses at the end of the log, so each
// test below sees exactly which values the refresh has set so far, and
// writes the game's next lines at that moment.
TEST(Refresh, WaitsForTheTriggerBeforeClearingAndKeepsOldValues)
{
    // The log lists #1 but not #0, so the refresh has to pause at its very first search.
    HelperFixture f(listing("joyadvaxisx", 1), "");
    VariableTable& v = f.helper().variables;
    v.setValue(0, 7);
    v.setValue(1, 11);
    v.setValue(50, 5);
    int waits = 0;
    f.helper().log.onWait([&] {
        // The lines must be added just once, and the checks hold only at the first pause; a second
        // one is merely counted, for the check after the refresh.
        if (++waits > 1)
            return;
        EXPECT_EQ(v.value(0), 7) << "#0 keeps its value until its line is found";
        EXPECT_EQ(v.value(1), 11) << "#1 is scanned only after #0";
        EXPECT_EQ(v.value(50), 5) << "#7 to #100 are cleared only once #0 is found";
        f.appendLog(axesLog(1, {2, 3, 4, 5, 6, 7}));
    });
    refresh(v, f.helper().log);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(v.value(0), 1);
    // The log now lists #1 as 1 and then as 2. The search for #1 starts from the top of the log,
    // not from where #0 was found.
    EXPECT_EQ(v.value(1), 1) << "the older line still comes first";
    EXPECT_EQ(v.value(2), 3);
    EXPECT_EQ(v.value(50), 0);
}

TEST(Refresh, WaitsForAnAxisAfterClearing)
{
    // With #0 and #1 listed, the refresh gets past the clearing and pauses in its search for #2.
    HelperFixture f(listing("joyadvanced", 1) + listing("joyadvaxisx", 2), "");
    VariableTable& v = f.helper().variables;
    v.setValue(2, 33);
    v.setValue(50, 5);
    int waits = 0;
    f.helper().log.onWait([&] {
        if (++waits > 1)
            return;
        EXPECT_EQ(v.value(0), 1);
        EXPECT_EQ(v.value(1), 2);
        EXPECT_EQ(v.value(2), 33) << "#2 keeps its value until its line is found";
        EXPECT_EQ(v.value(50), 0);
        // These lines also list #0 and #1, both as 0, but the earlier lines for them come first,
        // so #0 stays 1.
        f.appendLog(axesLog(0, {0, 4, 5, 6, 7, 8}));
    });
    refresh(v, f.helper().log);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(v.value(0), 1);
    EXPECT_EQ(v.value(2), 4);
    EXPECT_EQ(v.value(6), 8);
}

TEST(Refresh, AFinalLineIsTestedOnlyOnceItsLineFeedArrives)
{
    // axesLog begins with the line for #0. Cutting it off leaves the axes alone, so that the
    // unfinished line for #0 can be the last in the log.
    const std::string axes = axesLog(0, {1, 2, 3, 4, 5, 6}).substr(listing("joyadvanced", 0).size());
    for (const char* tail : {"2\n", "2\r\n"}) {
        // The tail completes this number to 12. A scan that did not wait for the line feed would
        // have taken the 1.
        HelperFixture f(axes + "joyadvanced     :        1", "");
        int waits = 0;
        f.helper().log.onWait([&] {
            if (++waits == 1)
                f.appendLog(tail);
        });
        refresh(f.helper().variables, f.helper().log);
        EXPECT_EQ(f.helper().variables.value(0), 12) << "the half-written 1 was taken as the value";
        EXPECT_EQ(f.helper().variables.value(6), 6);
    }
}

TEST(Refresh, ALogRewrittenShorterIsScannedAgainFromItsStart)
{
    const std::string other = listing("joyadvaxisx", 3);
    struct Case {
        std::string before, after;
    };
    // In the second row the new log ends exactly where the half-written line began, 20 characters
    // short of what was read. In the third, what was read is two listing lines and 7 characters,
    // and the new log is one listing line and 29: less than was read, yet past the start of the
    // half-written line. Comparing the size with that start alone would miss both.
    const Case cases[] = {
        // shorter than the whole log
        {other, "joyadvanced:1\n"},
        // shorter than what was read, though not than the half-written line's start
        {other + "joyadvanced     :   ", listing("joyadvanced", 1)},
        {other + other + "joyadva", listing("joyadvanced", 1) + std::string(28, 'y') + "\n"},
    };
    for (const Case& c : cases) {
        HelperFixture f(c.before, "");
        consolevariable& trigger = f.helper().variables.continueval;
        int waits = 0;
        f.helper().log.onWait([&] {
            ++waits;
            if (waits == 1)
                f.writeLog(c.after);
            else if (waits == 200)  // a scan that missed the rewrite still ends
                f.appendLog(listing("joyadvanced", -999));
        });
        // The scan waits, so it returns only with a match. A missed rewrite therefore shows in the
        // value, as -999, and not in the result.
        EXPECT_TRUE(f.helper().log.scan(trigger, true));
        EXPECT_EQ(trigger.value, 1) << c.before;
    }
}

// The real thing: the game appends from another thread while the refresh
// waits, and the refresh ends once every line is there.
TEST(Refresh, SeesLinesAnotherWriterAppendsWhileItWaits)
{
    HelperFixture f("", "");
    auto done = std::async(std::launch::async, [&] { refresh(f.helper().variables, f.helper().log); });
    // The line feed comes in a separate write, so the refresh may meet this line half-written.
    f.appendLog("joyadvanced     :        1");
    f.appendLog(std::string("\n").append(listing("joyadvaxisx", 4)).append(listing("joyadvaxisy", 5)));
    // The zeros for #0, #1 and #2 come after their first lines and must not count.
    f.appendLog(axesLog(0, {0, 0, 6, 7, 8, 9}));
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the refresh did not see the appended lines";
        // The future comes from std::async, so its destructor would block until the refresh ended.
        // Returning from a stuck test would hang the run, and aborting ends it.
        std::abort();
    }
    const VariableTable& v = f.helper().variables;
    EXPECT_EQ(v.value(0), 1);
    EXPECT_EQ(v.value(1), 4);
    EXPECT_EQ(v.value(2), 5);
    EXPECT_EQ(v.value(6), 9);
}

TEST(ListingLine, IsTheNamePaddedTo15ThenColonEightBlanksAndTheValue)
{
    struct Case {
        const char* name;
        std::int32_t value;
        const char* line;
    };
    const Case cases[] = {
        {"joyadvanced", 0, "joyadvanced     :        0"},
        {"joyadvaxisv", -12, "joyadvaxisv     :        -12"},
        {"abcdefghijklmno", 5, "abcdefghijklmno :        5"},
        {"abcdefghijklmnop", 1, "abcdefghijklmnop :        1"},
        {"x", std::numeric_limits<std::int32_t>::max(), "x               :        2147483647"},
        {"x", std::numeric_limits<std::int32_t>::min(), "x               :        -2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listingLine(c.name, c.value), c.line) << c.name;
}
