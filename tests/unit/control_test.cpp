// Labels, goto and if/else/endif blocks, run through real passes over a
// script file. A "send x" line shows on the console that it ran; skipped
// lines show nothing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/reader.h"
#include "tests/unit/fixture.h"

using fixture::HelperFixture;

namespace {

using Values = std::vector<std::pair<int, int32_t>>;

// Copied out of the fixture, so the result outlives the Helper that runOnce destroys when it
// returns.
struct PassResult {
    std::string ran;
    int32_t depth;
};

// Start-up's label pre-scan, then one pass with the given values and depth.
PassResult runOnce(const std::string& script, const Values& values = {}, int32_t startDepth = 0)
{
    HelperFixture f(fixture::axesLog(0), script);
    // The fixture's constructor has already indexed the script quietly. This repeat prints the
    // "Label found" lines again, and the takeOutput() after it drops them, so that ran holds the
    // output of the pass alone.
    scanLabels(f.helper());
    f.takeOutput();
    // Variables a case doesn't list stay at 0; conditions such as "if #1 = 0" in cases without
    // values rely on that.
    for (auto [n, value] : values)
        f.helper().variables.setValue(n, value);
    f.helper().blockDepth = startDepth;
    f.pass();
    return {f.takeOutput(), f.helper().blockDepth};
}

// One script with its start state and expected result. Keep the member order: the Blocks table
// names the members in declaration order, as C++ demands, and the Goto table fills them by
// position.
struct BlockCase {
    const char* name;
    // The default lets a case with designated initializers leave out .values.
    Values values = {};
    int32_t startDepth;
    const char* script;
    const char* ran;
    int32_t depth;
};

}  // namespace

// Checks the output and the depth together, since many faults show in just one of them. An if that
// holds adds 1 to the depth and its endif takes it off again. An executed else also takes 1 off,
// but without stopping at 0, so an else at depth 0 leaves -1.
TEST(Blocks, WhichLinesRunAndTheDepthAfter)
{
    // In the nested variant the depth goes 0, 1, 2 through the two ifs, "send a" runs, the inner
    // endif makes it 1, and the else makes it 0 and passes over "send b" up to the last endif. In
    // the worked example #1 is 3, so the first if fails; the inner if and endif are matched with
    // each other, and the skip ends at the outer else, where "send b" runs.
    const BlockCase cases[] = {
        {.name = "worked example: the skip stops at the outer else", .values = {{1, 3}}, .startDepth = 0,
         .script = "if #1 = 0\nif #2 = 0\nsend a\nendif\nelse\nsend b\nendif\n", .ran = "b\n", .depth = 0},
        {.name = "nested variant: the else is reached by execution", .values = {{1, 0}, {2, 0}},
         .startDepth = 0, .script = "if #1 = 0\nif #2 = 0\nsend a\nendif\nelse\nsend b\nendif\n", .ran = "a\n",
         .depth = 0},
        {.name = "failing inner if stops at its endif, outer else passed over", .values = {{1, 0}, {2, 5}},
         .startDepth = 0, .script = "if #1 = 0\nif #2 = 0\nsend a\nendif\nelse\nsend b\nendif\nsend c\n",
         .ran = "c\n", .depth = 0},
        {.name = "nested blocks with their own else are passed over whole", .startDepth = 0,
         .script = "if #1 = 1\nsend a\nif #2 = 0\nsend b\nelse\nsend c\nendif\nsend d\nelse\nsend e\nendif\nsend f\n",
         .ran = "e\nf\n", .depth = 0},
        {.name = "no else: the skip stops at the block's own endif", .startDepth = 0,
         .script = "if #1 = 1\nif #2 = 0\nelse\nendif\nsend a\nendif\nsend b\n", .ran = "b\n", .depth = 0},
        {.name = "a block that holds leaves its depth to its endif", .startDepth = 0,
         .script = "if #1 = 0\nsend a\n", .ran = "a\n", .depth = 1},
        {.name = "unknown operator holds and still opens a block", .startDepth = 0,
         .script = "if #1 ! 5\nsend a\nendif\nsend b\n", .ran = "a\nb\n", .depth = 0},
        {.name = "no operator holds", .values = {{1, 9}}, .startDepth = 0, .script = "if #1\nsend a\n",
         .ran = "a\n", .depth = 1},
        {.name = "else at depth 0 passes over its part and goes below 0", .startDepth = 0,
         .script = "else\nsend a\nif #1 = 0\nelse\nendif\nsend b\nendif\nsend c\n", .ran = "c\n", .depth = -1},
        {.name = "endif at depth 0 leaves it at 0", .startDepth = 0, .script = "endif\nendif\nsend a\n",
         .ran = "a\n", .depth = 0},
        {.name = "Endif in another case is no endif", .startDepth = 0,
         .script = "if #1 = 1\nEndif\nsend a\nendif\nsend b\n", .ran = "b\n", .depth = 0},
        {.name = "the end of the script during a skip closes the block", .startDepth = 4,
         .script = "if #1 = 1\nsend a\nif #2 = 0\nsend b\n", .ran = "", .depth = 4},
        {.name = "the end of the script while an else part is passed over", .startDepth = 0,
         .script = "else\nsend a\n", .ran = "", .depth = -1},
        // A nested endif lowers the depth only while it is above 0, so below 0
        // a skip can miss its own endif and run to the end of the script.
        {.name = "below 0 nested endifs do not count down", .startDepth = -2,
         .script = "if #1 = 1\nif #1 = 1\nendif\nendif\nsend a\n", .ran = "", .depth = -2},
        {.name = "skipped statements are never executed", .startDepth = 0,
         .script = "if #1 = 1\nset #2 5\nread #7 x\ngoto top\nfrobnicate\nopen #1 f\n1 x\nsend a\n:top\nendif\nsend z\n",
         .ran = "z\n", .depth = 0},
        {.name = "the depth wraps around instead of overflowing", .startDepth = INT32_MAX,
         .script = "if #1 = 0\n", .ran = "", .depth = INT32_MIN},
        {.name = "and wraps back when an else takes it below", .startDepth = INT32_MIN, .script = "else\n",
         .ran = "", .depth = INT32_MAX},
    };
    for (const BlockCase& c : cases) {
        // Adds the case name to a failure message. The EXPECT checks don't end the test, so the
        // remaining cases still run.
        SCOPED_TRACE(c.name);
        PassResult result = runOnce(c.script, c.values, c.startDepth);
        EXPECT_EQ(result.ran, c.ran);
        // For cases that print nothing this is the telling check: "else" and "send a" from depth 0
        // must leave -1, not 0.
        EXPECT_EQ(result.depth, c.depth);
    }
}

// Each condition is put in front of a one-line block, so "held" on the console means that the
// condition was true.
TEST(Blocks, Comparisons)
{
    struct Case {
        const char* condition;
        Values values;
        bool holds;
    };
    // With #1 at 3, "if #1 > 5" asks whether 5 > 3 and holds. 4294967299 is 2^32 + 3 and wraps to
    // 3 in 32 bits. For "if @3 = 5", #3 is 1, so @3 stands for #1, which is 5. A # without digits
    // means #0, hence the 1 in both variables there. In the out-of-table rows #0 is 1, so a lookup
    // that fell back to #0 would give 1 and fail the case.
    const Case cases[] = {
        // > and < compare the right value with the left one.
        {"if #1 > 5", {{1, 3}}, true},
        {"if #1 > 5", {{1, 5}}, false},
        {"if #1 > 5", {{1, 7}}, false},
        {"if #1 < 5", {{1, 7}}, true},
        {"if #1 < 5", {{1, 3}}, false},
        {"if #1 > -1", {{1, -5}}, true},
        {"if #1 = 3", {{1, 3}}, true},
        {"if #1=3", {{1, 3}}, true},
        {"if #1 = 4", {{1, 3}}, false},
        // Literals: a sign and the digits up to the first other character.
        {"if #1 = abc", {{1, 0}}, true},
        {"if #1 = abc", {{1, 5}}, false},
        {"if #1 = 12abc", {{1, 12}}, true},
        {"if #1 = -3", {{1, -3}}, true},
        {"if #1 = +4", {{1, 4}}, true},
        {"if #1 = 4294967299", {{1, 3}}, true},
        // References on the right.
        {"if #1 = #2", {{1, 6}, {2, 6}}, true},
        {"if #1 = #2", {{1, 6}, {2, 7}}, false},
        {"if #1 = #", {{0, 1}, {1, 1}}, true},
        {"if #1 = #x", {{0, 1}, {1, 1}}, true},
        {"if #1 = #2x", {{1, 6}, {2, 6}}, true},
        {"if #1 = @3", {{1, 6}, {2, 6}, {3, 2}}, true},
        // The left operand.
        {"if @3 = 5", {{1, 5}, {3, 1}}, true},
        {"if x1 = 5", {{1, 5}}, true},
        {"if # 1 = 5", {{1, 5}}, true},
        // Variable numbers outside the table read as 0, at every step.
        {"if #200 = 0", {{0, 1}}, true},
        {"if #-1 = 0", {{0, 1}}, true},
        {"if @200 = 0", {{0, 1}}, true},
        {"if @3 = 0", {{0, 1}, {3, 500}}, true},
        {"if #1 = @200", {{0, 1}}, true},
        {"if #1 = #200", {{0, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        PassResult result = runOnce(std::string(c.condition) + "\nsend held\nendif\n", c.values);
        EXPECT_EQ(result.ran, c.holds ? "held\n" : "");
        // Both outcomes end at 0: a block that holds goes to 1 and back at its endif, and a failed
        // if stops its skip at that same endif.
        EXPECT_EQ(result.depth, 0);
    }
}

TEST(Blocks, DepthCarriedAcrossPasses)
{
    // #0 at 2 runs a pass in every cycle; the block the script opens is
    // never closed, and no pass resets the depth.
    HelperFixture f(fixture::axesLog(2), "if #1 = 0\nsend open\n");
    // Axis 1 is 0 in this log, so the if holds and the depth goes from 0 to 1. No keys are
    // scripted, so q can't end the run and cycle() must return true.
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.helper().blockDepth, 1);
    // The log is unchanged, yet a second pass runs and starts from depth 1, so the same if now
    // leaves 2.
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.helper().blockDepth, 2);
    EXPECT_EQ(f.output(), "open\nopen\n");
}

TEST(Blocks, FieldsLeftBehind)
{
    // An if that holds keeps what its own pattern read; a #/@ right operand
    // puts its value into the number.
    HelperFixture holds(fixture::axesLog(0), "if #1 = #2\n");
    // Both variables are 9, so the if holds, and 9 differs from the variable numbers 1 and 2. The
    // number field therefore shows which of them was stored.
    holds.helper().variables.setValue(1, 9);
    holds.helper().variables.setValue(2, 9);
    holds.pass();
    EXPECT_EQ(holds.helper().fields.sigil, '#');
    EXPECT_EQ(holds.helper().fields.number, 9);
    // The argument keeps the operand as text, even though its value went into the number.
    EXPECT_EQ(holds.helper().fields.argument, "#2");

    // The if's own pattern reads the number as written, not as resolved.
    HelperFixture indirect(fixture::axesLog(0), "if @3 = 5\n");
    indirect.helper().variables.setValue(3, 1);
    // #3 is 1, so @3 stands for #1, which is still 0, and the if fails. No line follows that the
    // skip could split, so the fields still show what the if read.
    indirect.pass();
    EXPECT_EQ(indirect.helper().fields.sigil, '@');
    EXPECT_EQ(indirect.helper().fields.number, 3);
    EXPECT_EQ(indirect.helper().fields.argument, "5");

    // Skipped lines are split but an @ on them is not resolved.
    for (const char* script : {"if #1 = 1\nset @4 x\nendif\n", "else\nsend q\n; @4 x\nendif\n"}) {
        SCOPED_TRACE(script);
        HelperFixture f(fixture::axesLog(0), script);
        // With #4 at 50, resolving the @4 would leave 50 in the number; the 4 expected below shows
        // that it stayed as written.
        f.helper().variables.setValue(4, 50);
        f.pass();
        // The endif was split last, but it has no operands, so sigil, number and argument remain
        // from the skipped line before it.
        EXPECT_EQ(f.helper().fields.commandWord, "endif");
        EXPECT_EQ(f.helper().fields.sigil, '@');
        EXPECT_EQ(f.helper().fields.number, 4);
        EXPECT_EQ(f.helper().fields.argument, "x");
        EXPECT_EQ(f.output(), "");
    }
}

// A jump that finds its label sets the depth to 0, whatever it was before; a goto without a target
// leaves the depth alone and the next line runs.
TEST(Goto, Jumps)
{
    // In the first case the depth starts at 3, the jump makes it 0, "send a" runs, and the else
    // makes it -1 and passes over "send b". In the case without a name, the comment line "; #0
    // end" is split like any other line and leaves "end" in the argument, which the bare goto then
    // uses.
    const BlockCase cases[] = {
        {"into a block, then its else: the else part is passed over", {}, 3,
         "goto inside\nif #1 = 0\n:inside\nsend a\nelse\nsend b\nendif\nsend c\n", "a\nc\n", -1},
        {"duplicate labels: the first one is the target", {}, 0,
         "goto twice\nsend skipped\n:twice\nsend first\ngoto done\n:twice\nsend second\n:done\n", "first\n",
         0},
        {"no target: nothing happens", {}, 2, "goto nowhere\nsend a\n", "a\n", 2},
        {"names are matched case included", {}, 0, "goto End\nsend a\n:end\n", "a\n", 0},
        {"a label on the last line: the pass ends", {}, 5, "send a\ngoto end\nsend b\n:end\n", "a\n", 0},
        {"no name on the line: the argument an earlier line left", {}, 0,
         "; #0 end\ngoto\nsend b\n:end\nsend c\n", "c\n", 0},
        {"a goto in a block that holds", {{1, 1}}, 0,
         "if #1 = 1\ngoto out\nendif\nsend a\n:out\nsend b\n", "b\n", 0},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        PassResult result = runOnce(c.script, c.values, c.startDepth);
        EXPECT_EQ(result.ran, c.ran);
        EXPECT_EQ(result.depth, c.depth);
    }
}

TEST(Goto, LeavesTheLabelNameInTheArgument)
{
    HelperFixture f(fixture::axesLog(0), "goto end\n:end\n");
    scanLabels(f.helper());
    f.pass();
    // The label is on the last line, so no later line is split that could replace the argument.
    EXPECT_EQ(f.helper().fields.argument, "end");
}

TEST(Labels, PreScanReportsEachLabelWithThePositionOfTheLineAfterIt)
{
    // Byte offsets: "; c\n" 0-3, ":first\n" 4-10, "send x\n" 11-17,
    // "  :second extra\n" 18-33, ":\n" 34-35, ": \t\n" 36-39, ":last\n" 40-45.
    HelperFixture f(fixture::axesLog(0), "; c\n:first\nsend x\n  :second extra\n:\n: \t\n:last\n");
    scanLabels(f.helper());
    // A position is the label line's start plus its whole length: ":first" starts at 4 and takes 7
    // bytes, giving 11. Leading blanks are passed over, the name ends at the next blank, and a
    // colon with no name after it yields no label.
    EXPECT_EQ(f.output(), "Label found: first at 11\nLabel found: second at 34\nLabel found: last at 46\n");
    // The constructor scanned this script too, so 3 rather than 6 shows that a scan starts the
    // table afresh. It is an ASSERT because the checks below index the table.
    ASSERT_EQ(f.helper().labelcount, 3);
    EXPECT_EQ(f.helper().labels[1].name, apstring("second"));
    // 46 is also the script's size, so a goto to this label continues at the end and the pass is
    // over.
    EXPECT_EQ(f.helper().labels[2].position, 46);
}

TEST(Labels, CrLfScriptsCountBothBytes)
{
    HelperFixture f(fixture::axesLog(0), "goto b\r\nsend skipped\r\n:a\r\nsend a\r\n:b\r\nsend b\r\n");
    scanLabels(f.helper());
    // "goto b" takes 8 bytes with its CR LF, "send skipped" 14 and ":a" 4, giving 26; "send a" and
    // ":b" add 8 and 4, giving 38. The CR must not become part of the name, or "goto b" would find
    // no target.
    EXPECT_EQ(f.takeOutput(), "Label found: a at 26\nLabel found: b at 38\n");
    f.pass();
    EXPECT_EQ(f.output(), "b\n");
}

TEST(Labels, LongLinesArePieces)
{
    // A 150-character line counts whole; the second 99-character piece of a
    // line is a line of its own, so it can be a label line.
    std::string script = "; " + std::string(148, 'x') + "\n" + ":after\n" + std::string(99, 'y') + ":tail\n" +
                         "send tail\n";
    HelperFixture f(fixture::axesLog(0), script);
    scanLabels(f.helper());
    // The comment line takes 151 bytes and ":after" 7, giving 158; the 99 y's and ":tail" with its
    // LF add 105, giving 263. Exactly 99 y's are needed to put the colon at the start of the
    // second piece.
    EXPECT_EQ(f.output(), "Label found: after at 158\nLabel found: tail at 263\n");
}

TEST(Labels, EmptyScriptYieldsNothing)
{
    HelperFixture f(fixture::axesLog(0), "");
    scanLabels(f.helper());
    EXPECT_EQ(f.output(), "");
    EXPECT_EQ(f.helper().labelcount, 0);
}

TEST(Labels, NamesAreText)
{
    // The name would act as conversions if it were passed to a printf-style function as the
    // format. It must be stored, printed and matched unchanged.
    HelperFixture f(fixture::axesLog(0), "goto %s%n\nsend skipped\n:%s%n\nsend reached\n");
    scanLabels(f.helper());
    EXPECT_EQ(f.takeOutput(), "Label found: %s%n at 29\n");
    f.pass();
    EXPECT_EQ(f.output(), "reached\n");
}

TEST(Labels, TableFullIgnoresFurtherLabels)
{
    std::string script;
    // Two labels more than the table's 100 places, so the message is seen to repeat for each label
    // left out.
    for (int k = 0; k < 102; ++k)
        script += ":l" + std::to_string(k) + "\n";
    // l100 was not stored, so this goto finds no target and the pass goes on to "send after". A
    // stored l100 would send it back up the script instead.
    script += "goto l100\nsend after\n";
    HelperFixture f(fixture::axesLog(0), script);
    scanLabels(f.helper());
    std::string output = f.takeOutput();
    // ":l0\n" to ":l9\n" take 4 bytes each, ":l10\n" to ":l99\n" 5, ":l100\n" 6.
    EXPECT_TRUE(output.ends_with("Label found: l99 at 490\n"
                                 "Label table full, l100 at 496 ignored.\n"
                                 "Label table full, l101 at 502 ignored.\n"))
        << output;
    EXPECT_EQ(f.helper().labelcount, 100);
    f.pass();
    EXPECT_EQ(f.output(), "after\n");
}
