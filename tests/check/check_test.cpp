/*
 * Feeds small scripts to the script checker and compares what comes back, word for word or span
 * for span, with tables of expected results. Report wording goes through check, which runs each
 * script both from a temporary file and from memory and requires the two to agree; codes, spans,
 * partners and fixes go through placedFindings, which turns columns back into the text they cover.
 * Further tests cover the excerpt under a finding, the summary of what a script can write, the
 * tally, UTF-16 detection and files that cannot be opened. The string constants are shared by
 * several tables, so a change of wording in the checker is mended here in one place.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/fixture.h"
#include "tools/check/checker.h"
#include "tools/check/encoding.h"
#include "tools/check/writes.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// tmpfile() wants the root of the drive on Windows; a named file in the
// temporary folder works everywhere. Test processes run side by side, so
// the name is random.
std::filesystem::path scriptPath()
{
    // The generator is static, so it is seeded once per process and each call takes the next
    // number from it: two scripts in one test get different names without asking the system for
    // new randomness.
    static std::mt19937_64 names{std::random_device{}()};
    return std::filesystem::temp_directory_path() / ("vostrel-check-" + std::to_string(names()) + ".vsq");
}

// Runs every finding through the same reportLine the command line uses, under the file name "s",
// which is why expected lines start with "s:". The order of the findings is kept, so the tables
// also pin the order in which the checker reports.
std::vector<std::string> reportLines(const std::vector<Finding>& findings)
{
    std::vector<std::string> lines;
    for (const Finding& finding : findings) {
        std::string line = reportLine("s", finding);
        // Drops the last character, the line feed that ends a report line, so that the tables need
        // not repeat it. A finding must therefore give exactly one line ended by one line feed.
        lines.push_back(line.substr(0, line.size() - 1));
    }
    return lines;
}

// The report lines for a script, as vostrel-check prints them for a file
// named s. A script held in memory, as an editor holds it, reads the same.
std::vector<std::string> check(const std::string& script)
{
    const std::filesystem::path path = scriptPath();
    // Binary mode keeps the bytes as they are: in text mode Windows would turn "\n" into "\r\n",
    // and tests about carriage returns and line lengths would check another script. The "+" allows
    // reading back through the same handle.
    std::FILE* file = std::fopen(path.string().c_str(), "w+b");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot create " << path;
        return {};
    }
    std::fwrite(script.data(), 1, script.size(), file);
    // C requires a repositioning call between writing and reading on one stream, and the checker
    // has to start at the first byte.
    std::rewind(file);
    std::vector<std::string> lines = reportLines(checkScript(file));
    // The file is closed before it is removed because Windows does not delete a file that is still
    // open this way.
    std::fclose(file);
    std::filesystem::remove(path);
    // Every script that goes through check is thereby also a test of checkText: a difference
    // between the file reader and the in-memory reader fails here, even if the file's report is
    // the one expected. It is an EXPECT, so the caller still gets the lines to compare.
    EXPECT_EQ(reportLines(checkText(script)), lines);
    return lines;
}

std::string repeated(int count, char ch)
{
    return std::string(static_cast<std::size_t>(count), ch);
}

std::string labelLines(int count)
{
    std::string script;
    for (int k = 1; k <= count; ++k)
        script += ":l" + std::to_string(k) + "\n";
    return script;
}

// These pieces hold the fixed middle or end of a message; the tables put the quoted word or number
// in front. They are built at run time in the order they stand here, so they must stay above the
// namespace-level table that uses them.
const std::string PARSE_ERROR = "is not a command: the helper prints \"Main Parse Error.\" for this line";
const std::string RELIES = ": the helper uses what an earlier line left";
// Starts with a blank and no subject, so it fits both "#101" and "@5000 reads #5000, which" in
// front of it.
const std::string NO_VARIABLE = " does not exist: variables run from #0 to #100";
const std::string DIVIDES = " divides by zero: the helper refuses this statement";
const std::string BAD_MODE = " must start with a: (add to the file) or w: (empty it first): the helper refuses this open";
// The three bytes of U+FEFF in UTF-8. Tests put it at the start of a script, where it is skipped
// and not counted, and inside lines, where it is reported.
const std::string MARK = "\xEF\xBB\xBF";
const std::string MARK_INSIDE =
    "warning: a byte-order mark (the bytes EF BB BF, which editors do not show) is inside this line: the helper "
    "skips one only at the very start of the script and reads this one as part of the line (delete it)";
// Ends in "#" on purpose: the slot number follows directly, so slot 3 is written as "slot 3" +
// NEVER_OPENED + "3 is empty.\"" and so on.
const std::string NEVER_OPENED = " is never opened: the helper prints \"Write returned failure, file slot #";

// One script with its whole report. The comparison is exact, so an empty report claims that the
// script has no findings at all, notes included, and an extra finding fails a case just as a
// missing one does.
struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> report;
};

// Each entry isolates one kind of fault, but its report must list everything the script triggers.
// One line can give several findings: "if #1 >= 5" gives a warning that ">" is compared with "=",
// which counts as 0, and then a note that the condition holds when #1 is less than 0. When adding
// a case, balance its if and endif and open its slots first, or those faults appear in the report
// too. The case with the mark at the start has 5 + 93 = 98 characters after the mark, the longest
// line that fits.
const std::vector<Case> cases = {
    {"a word no statement takes", "Set #1 2\nset#5 1\n#5 = 3\nwritex\n",
     {"s:1: error: \"Set\" " + PARSE_ERROR + "; commands are lower case: \"set\"",
      "s:2: error: \"set#5\" " + PARSE_ERROR + "; put a blank after \"set\"",
      "s:3: error: \"#5\" " + PARSE_ERROR + "; a variable gets a value from set, as in \"set #5 3\"",
      "s:4: error: \"writex\" " + PARSE_ERROR}},
    {"white space the helper does not strip", " \f\n",
     {"s:1: error: this line starts with white space other than blanks and tabs: the helper prints "
      "\"Main Parse Error.\" for it"}},
    {"goto to a missing label", "goto nowhere\n:Loop\ngoto loop\n",
     {"s:1: error: goto \"nowhere\" finds no label \":nowhere\", so it does nothing",
      "s:3: error: goto \"loop\" finds no label \":loop\", so it does nothing; labels are case-sensitive: did you "
      "mean \":Loop\" at line 2?"}},
    {"a label past the first 100", "goto l101\n" + labelLines(101),
     {"s:1: error: goto \"l101\" finds no label \":l101\", so it does nothing; the one at line 102 comes after the "
      "first 100 labels, which are all the helper keeps",
      "s:102: warning: more than 100 labels: the helper keeps the first 100 and ignores this one and every label "
      "after it"}},
    {"a duplicate label", ":a\n: a\ngoto a\n",
     {"s:2: warning: label \"a\" is already defined at line 1: goto always goes to that one",
      "s:3: error: goto \"a\" jumps back to line 1 whatever happens, and nothing in between jumps out: the pass "
      "never ends, and the helper with it"}},
    {"a loop with a way out, and one inside a block",
     ":top\nif #1 = 0\ngoto out\nendif\ngoto top\n:out\nif #2 = 0\ngoto out\nendif\n", {}},
    {"a jump back into a block", "if #1 = 1\n:in\nendif\ngoto in\n",
     {"s:4: error: goto \"in\" jumps back to line 2 whatever happens, and nothing in between jumps out: the pass "
      "never ends, and the helper with it"}},
    {"unbalanced blocks", "endif\nif #1 = 1\nelse\nelse\nendif\nelse\nelse\nendif\nif #2 = 2\n",
     {"s:1: error: endif without an open if",
      "s:4: warning: a second else in the if block of line 2: the lines after it never run",
      "s:6: error: else without an open if: the lines after it, up to the next endif, never run",
      "s:7: note: no pass runs line 7: the helper passes over it after the else without an if at line 6",
      "s:9: error: this if has no endif: whenever its condition fails, the helper skips the rest of the script"}},
    // Beside the simulator: with the condition holding, the helper ran the
    // if's lines and skipped the rest; with it failing, the rest ran.
    {"an if with an else and no endif", "if #1 = 3\nsend held\nelse\nsend failed\nsend rest\n",
     {"s:1: error: this if has no endif: whenever its condition holds, the helper runs the lines up to its else at "
      "line 3 and skips the rest of the script"}},
    {"open with a wrong slot or mode", "open #0 w:x\nopen #10 q:x\nopen #3 A:x\nopen #3 a-x\nopen #3 a:\n",
     {"s:1: error: file slot #0 does not exist: slots run from #1 to #9",
      "s:2: error: file slot #10 does not exist: slots run from #1 to #9", "s:2: error: \"q:x\"" + BAD_MODE,
      "s:3: error: \"A:x\"" + BAD_MODE, "s:4: error: \"a-x\"" + BAD_MODE,
      "s:5: error: open needs a file name after \"a:\": the helper refuses this open"}},
    {"slot writes", "3 score\n2 early\nopen #2 a:f\n4 x\nopen #4 r:f\n",
     {"s:1: error: slot 3" + NEVER_OPENED + "3 is empty.\" (open it first, as in \"open #3 w:FILE\")",
      "s:2: error: slot 2 is opened only at line 3, after this write: the first pass prints \"Write returned failure, "
      "file slot #2 is empty.\" (open it before its first write)",
      "s:4: error: slot 4" + NEVER_OPENED + "4 is empty.\" (open it first, as in \"open #4 w:FILE\")",
      "s:5: error: \"r:f\"" + BAD_MODE}},
    {"an open through a variable may open any slot", "open @7 a:f\n5 x\n", {}},
    {"read targets", "read #6 x\nread #101 x\nread #7\nread @7 x\n",
     {"s:1: error: read can bind only #7 to #100, not #6", "s:2: error: read can bind only #7 to #100, not #101",
      "s:3: warning: read #7 without a console variable name" + RELIES}},
    {"set and cache targets", "set #101 5\ncache #-1 5\nset @200 5\nset 12 x\n",
     {"s:1: error: #101" + NO_VARIABLE, "s:2: error: #-1" + NO_VARIABLE,
      "s:3: error: @200 reads #200, which does not exist: variables run from #0 to #100",
      "s:4: warning: \"12\" is read as #2: write it as #N or @N",
      "s:4: warning: \"x\" is not a number: the helper stores 0"}},
    {"references the helper reads, and look-alikes it passes over",
     "set #8 #1+#200\nwrite [#300]\nsend @101\n5 #0101\nset #8 #1x#200\nset #8 #1*-#200\nset #8 5+#300\n",
     {"s:1: error: #200" + NO_VARIABLE, "s:2: error: #300" + NO_VARIABLE,
      "s:3: error: @101 reads #101, which does not exist: variables run from #0 to #100",
      "s:4: error: #0101" + NO_VARIABLE, "s:4: error: slot 5" + NEVER_OPENED +
      "5 is empty.\" (open it first, as in \"open #5 w:FILE\")",
      "s:7: warning: \"5+#300\" is read as 5: an expression must start with a variable, #N or @N"}},
    {"division by a literal zero", "set #8 #1/0\ncache #8 #1%#2/\nset #8 #1/-0\nset #8 #1/#2\nset #8 #1/10\n",
     {"s:1: error: \"#1/0\"" + DIVIDES, "s:2: error: \"#1%#2/\"" + DIVIDES, "s:3: error: \"#1/-0\"" + DIVIDES}},
    {"a blank inside a value", "set #8 #1 + #2\ncache #8 5 ; a comment after the value\n",
     {"s:1: warning: the value ends at the first blank: the helper computes \"#1\" and ignores the rest from \"+\" "
      "on (write an expression without blanks)"}},
    {"lines that rely on what an earlier line left", "set #5\ncache\ngoto\nopen #2\nif #1 =\n2 x\n",
     {"s:1: warning: set #5 without a value" + RELIES, "s:2: warning: cache without a target variable" + RELIES,
      "s:3: warning: goto without a label name: the helper jumps to whatever name an earlier line left",
      "s:4: warning: open #2 without a mode and file name" + RELIES,
      "s:5: warning: if #1 = without a value to compare with" + RELIES,
      "s:5: error: this if has no endif: whenever its condition fails, the helper skips the rest of the script"}},
    {"if operators and operands",
     "if #1 ! 5\nendif\nif #1 != 5\nendif\nif #1\nendif\nif x = 5\nendif\nif #1 >= 5\nendif\n"
     "if #1 = 12abc\nendif\nif #101 = #102\nendif\nif #1 > @5000\nendif\n",
     {"s:1: warning: \"!\" is not a comparison (only =, > and < are): the helper compares nothing and always runs "
      "the block",
      "s:3: warning: \"!\" is not a comparison (only =, > and < are): the helper compares nothing and always runs "
      "the block; there is no \"!=\"",
      "s:5: warning: this if has no comparison (=, > or <): the helper always runs the block",
      "s:7: warning: the left side of this if must be a variable, #N or @N: the helper reads no comparison and "
      "always runs the block",
      "s:9: warning: there is no \">=\": the helper reads \">\" and compares with \"=\", which counts as 0",
      "s:9: note: this condition holds when #1 is less than 0", "s:11: warning: \"12abc\" is read as 12",
      "s:13: error: #101" + NO_VARIABLE, "s:13: error: #102" + NO_VARIABLE,
      "s:15: error: @5000 reads #5000, which" + NO_VARIABLE,
      "s:15: note: this condition holds when #1 is less than @5000"}},
    {"a byte-order mark at the start, with the first line's length counted after it",
     MARK + "send " + repeated(93, 'x') + "\n", {}},
    {"a byte-order mark inside lines, as in scripts pasted together",
     "set #1 2\n" + MARK + "set #2 3\nsend a" + MARK + "b" + MARK + "\n",
     {"s:2: " + MARK_INSIDE, "s:2: error: \"" + MARK + "set\" " + PARSE_ERROR, "s:3: " + MARK_INSIDE}},
    {"comparisons the other way round", "if #1 > 5\nendif\nif @3 < #2\nendif\nif #1 = 5\nendif\n",
     {"s:1: note: this condition holds when #1 is less than 5",
      "s:3: note: this condition holds when @3 is greater than #2"}},
};

// The trace adds the case's description to a failure, since all cases share one comparison. EXPECT
// lets the remaining cases run after one has failed.
TEST(Check, ReportsEachFaultOnItsLine)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.script), c.report);
    }
}

// The script's lines as the findings' columns count them: without a
// leading byte-order mark, without line ends (a line feed, and a carriage
// return just before one; the last line's carriage return is its own).
std::vector<std::string> scriptLines(const std::string& script)
{
    std::vector<std::string> lines;
    // Columns count from after the leading mark, so it is skipped here once; a mark anywhere else
    // stays in its line and takes three columns.
    std::size_t start = script.starts_with(MARK) ? MARK.size() : 0;
    // The "<=" gives a script that ends in a line feed one more, empty line: "a\n" yields "a" and
    // "". An empty script yields one empty line. Spans may name that last line, so it has to be in
    // the list.
    while (start <= script.size()) {
        // Without a further line feed, find returns npos, and min turns that into the end of the
        // script. The start then becomes size + 1, which ends the loop.
        std::size_t end = std::min(script.find('\n', start), script.size());
        std::string line = script.substr(start, end - start);
        // The first condition holds only if a line feed was found, so "a\r\n" gives "a" while a
        // final "a\r" keeps its carriage return.
        if (end < script.size() && !line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// "LINE CODE PART" for each finding: the part of the line its span covers,
// "to LINE" after it for one that runs on.
std::string placed(const std::vector<std::string>& lines, const Span& span)
{
    // Lines in a span count from 1, columns from 0, and the end column is the first one not
    // covered. In "set #8 @200" the columns 7 to 11 give "@200". Using at makes a line outside the
    // script throw instead of reading past the list.
    const std::string& line = lines.at(static_cast<std::size_t>(span.line - 1));
    // For a span over several lines only the rest of its first line and the number of its last are
    // shown; the end column is not part of the text, so these tables do not check it.
    if (span.endLine != span.line)
        return std::to_string(span.line) + " " + line.substr(static_cast<std::size_t>(span.column)) + " to " +
               std::to_string(span.endLine);
    return std::to_string(span.line) + " " +
           line.substr(static_cast<std::size_t>(span.column), static_cast<std::size_t>(span.endColumn - span.column));
}

std::vector<std::string> placedFindings(const std::string& script)
{
    std::vector<std::string> lines = scriptLines(script);
    std::vector<std::string> shown;
    for (const Finding& finding : checkText(script)) {
        std::string text = finding.code + " " + placed(lines, finding.span);
        for (const Related& partner : finding.related)
            text += " / " + placed(lines, partner.span);
        // The flag decides, not the text, because an empty fix is a real one: the mend for a stray
        // byte-order mark is to delete it, which shows as "=> " with nothing after it.
        if (finding.hasFix)
            text += " => " + finding.fix;
        if (finding.unnecessary)
            text += " (unnecessary)";
        shown.push_back(text);
    }
    return shown;
}

// Like Case, but it expects codes and places instead of messages, so a new wording leaves these
// entries alone while a shifted span breaks them.
struct PlacedCase {
    const char* what;
    std::string script;
    std::vector<std::string> findings;  // "CODE LINE PART [/ LINE PART of a partner] [=> FIX]"
};

// Each finding names its kind and the part of the line it is about, with
// the places it speaks of and the one obvious mend where there is one.
TEST(Check, FindingsNameTheirKindAndPart)
{
    // This local table hides the namespace-level one of the same name. A fix must read correctly
    // when it replaces exactly the covered part: for "#1 + #2 ; sum" the span stops before the
    // comment and the fix is "#1+#2". Where several mends are equally likely, as with the labels
    // Top and TOP for "goto top", the partners are listed and no fix is expected.
    const std::vector<PlacedCase> cases = {
        {"words", "Set #1 2\n  set#5 1\n#5 = 3\nwritex\n \f\n",
         {"command-case 1 Set => set", "missing-blank 2 set#5 => set #5", "variable-as-command 3 #5",
          "unknown-command 4 writex", "odd-white-space 5 \f"}},
        // A word run into its operand and in the wrong case: one mend for both.
        {"a word without its blank, in capitals", "SET#5 1\n", {"missing-blank 1 SET#5 => set #5"}},
        {"operands", "set #8 @200\ncache 12 x\nset #101 1\nread #6 x\nopen #0 w:f\nopen #2 q:f\nopen #2 a:\n",
         {"no-such-variable 1 @200", "odd-sigil 2 12", "not-a-number 2 x", "no-such-variable 3 #101",
          "read-target 4 #6", "no-such-slot 5 #0", "open-mode 6 q:f", "open-without-file 7 a:"}},
        {"references inside values and texts", "set #8 #1+#200\nwrite a [#300] b\nset #8 5+#3\nset #8 #1/0\n",
         {"no-such-variable 1 #200", "no-such-variable 2 #300", "number-with-rest 3 5+#3", "divides-by-zero 4 #1/0"}},
        {"a blank in a value, mended up to a comment", "set #8 #1 + #2 ; sum\ncache #9 #1\t*\t2\nset #8 - 5\n",
         {"blank-in-value 1 #1 + #2 => #1+#2", "blank-in-value 2 #1\t*\t2 => #1*2", "blank-in-value 3 - 5 => -5",
          "not-a-number 3 -"}},
        // Joined, 5+3 is still the number 5 with a rest: no mend.
        {"a blank in a value that no joining mends", "set #8 5 + 3\n", {"blank-in-value 1 5 + 3"}},
        {"lines that rely on an earlier one", "set #5\n  goto\n",
         {"missing-operand 1 set #5", "goto-without-label 2 goto"}},
        {"if", "if #1 > 5\nendif\nif #1 ! 5\nendif\nif #1 >= 2\nendif\nif x = 1\nendif\nif #1\nendif\nif\nendif\n"
               "if #1 = 2x\nendif\nif #1 = y\nendif\n",
         {"reversed-comparison 1 >", "not-a-comparison 3 !", "no-such-operator 5 >=", "reversed-comparison 5 >",
          "if-left-side 7 x = 1", "no-comparison 9 #1", "empty-if 11 if", "number-with-rest 13 2x",
          "not-a-value 15 y"}},
        {"blocks", "else\nset #1 1\nendif\nif #1 = 1\nelse\nelse\nsend x\nendif\nendif\nif #2 = 2\nelse\n",
         {"orphan-else 1 else", "unreachable 2 set #1 1 / 1 else (unnecessary)",
          "second-else 6 else / 4 if / 5 else", "unreachable 7 send x / 6 else (unnecessary)", "orphan-endif 9 endif",
          "missing-endif 10 if / 11 else"}},
        {"labels and gotos", ":finish\n: finish\n:Top\ngoto finsh\ngoto top\ngoto nowhere\n",
         {"duplicate-label 2 finish / 1 finish", "missing-label 4 finsh / 1 finish => finish",
          "label-case 5 top / 3 Top => Top", "missing-label 6 nowhere"}},
        // Two labels in other cases: no one of them is the mend.
        {"a goto to two labels in other cases", ":Top\nsend a\n:TOP\nsend b\ngoto top\n",
         {"label-case 5 top / 1 Top / 3 TOP"}},
        {"a loop and the lines after its goto", ":top\nsend a\ngoto top\nsend never\n; comment\nsend nor\n:end\n",
         {"endless-loop 3 top / 1 top", "unreachable 4 send never to 6 / 3 top (unnecessary)"}},
        {"slots", "3 x\n2 early\nopen #2 w:f\n", {"slot-never-opened 1 3", "write-before-open 2 2 / 3 open #2 w:f"}},
        {"a byte-order mark inside a line", MARK + "set #1 2\nsend a" + MARK + "b\n", {"stray-mark 2 " + MARK + " => "}},
        {"what the helper refuses", "open #1 a:sub/../../x\nwrite a\rb\nread #8 a\x1b\n",
         {"refused-path 1 sub/../../x", "control-in-text 2 \r", "control-in-name 3 \x1b"}},
    };
    for (const PlacedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placedFindings(c.script), c.findings);
    }
}

// Whatever the bytes, each span lies inside the lines it names, so an
// editor and the report can always show it.
TEST(Check, EverySpanLiesInsideItsLines)
{
    // Whole keywords and operands are mixed with single signs so that random scripts get past the
    // first word and reach the deeper checks. The awkward pieces are there for the columns: lone
    // carriage returns, marks, a control byte, a two-byte character, and 60 letters, two of which
    // in one line pass the 98 characters that fit.
    const std::string alphabet[] = {"set ", "cache ", "write ", "send ", "open #", "read #", "if #", "else", "endif",
                                    "goto ", ":", "3 ", "#", "@", "1", "0", "x", " ", "\t", "=", ">", "+", "/", "a:",
                                    "w:", "\r", "\n", "\r\n", MARK, "\x1b", "\xC3\xBC", ";", repeated(60, 'y')};
    // A fixed seed makes the scripts the same on each run with a given standard library, so a
    // failure can be repeated. The distributions are not specified bit for bit, so another library
    // may draw other scripts.
    std::mt19937 random(43);
    for (int run = 0; run < 2000; ++run) {
        std::string script;
        // The number of pieces, 1 to 40, is drawn once when the loop starts; the piece itself is
        // drawn anew on every turn.
        for (int k = std::uniform_int_distribution<int>(1, 40)(random); k > 0; --k)
            script += alphabet[std::uniform_int_distribution<std::size_t>(0, std::size(alphabet) - 1)(random)];
        std::vector<std::string> lines = scriptLines(script);
        for (const Finding& finding : checkText(script)) {
            SCOPED_TRACE(script + " / " + finding.code);
            // Partner spans are held to the same rules as the finding's own, since an editor can
            // jump to them too.
            std::vector<Span> spans = {finding.span};
            for (const Related& partner : finding.related)
                spans.push_back(partner.span);
            for (const Span& span : spans) {
                // These three must be ASSERTs: together they prove 1 <= line <= endLine <= number
                // of lines, on which the indexing below depends. An EXPECT would go on and read
                // outside the vector.
                ASSERT_GE(span.line, 1);
                ASSERT_LE(span.endLine, static_cast<int>(lines.size()));
                ASSERT_LE(span.line, span.endLine);
                const std::string& line = lines[static_cast<std::size_t>(span.line - 1)];
                EXPECT_GE(span.column, 0);
                // Equality is allowed here: a span may start just behind the last character, where
                // something is missing.
                EXPECT_LE(span.column, static_cast<int>(line.size()));
                // Only within one line do both columns count from the same start. In a span over
                // several lines the end column belongs to another line and may well be the smaller
                // one.
                if (span.endLine == span.line) {
                    EXPECT_LE(span.column, span.endColumn);
                }
                EXPECT_LE(span.endColumn,
                          static_cast<int>(lines[static_cast<std::size_t>(span.endLine - 1)].size()));
            }
            EXPECT_FALSE(finding.code.empty());
            // The result is dropped on purpose: the call shows that excerpt copes with every span
            // the checker makes from such input, without throwing or crashing.
            excerpt(lines[static_cast<std::size_t>(finding.span.line - 1)], finding.span);
        }
    }
}

// "Did you mean" only where one label is clearly the nearest.
TEST(Check, ASuggestedLabelIsTheOneClearlyNearest)
{
    // Each script has its labels first and one goto that misses them, paired with the label to be
    // suggested, or with nothing where no suggestion may be made. The allowed distance grows with
    // the length of the name: "lightning" finds "lighting" by dropping one letter, while "rna1" is
    // too far from "run".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {":start\ngoto strat\n", "start"},    // a swap of neighbours is one edit
        {":finish\ngoto fnish\n", "finish"},  // one left out
        {":ab\n:ac\ngoto ad\n", ""},          // two as near
        {":run\ngoto ran\n", "run"},          // short names, one edit
        {":run\ngoto rna1\n", ""},            // two edits are too many for a short name
        {":lighting\ngoto lightning\n", "lighting"},
        {":alpha\ngoto omega\n", ""},
    };
    for (const auto& [script, meant] : cases) {
        std::vector<Finding> findings = checkText(script);
        // An ASSERT, because the next line reads the first finding. It also pins that the missed
        // goto is reported once and causes no second finding.
        ASSERT_EQ(findings.size(), 1u) << script;
        EXPECT_EQ(findings[0].hasFix ? findings[0].fix : "", meant) << script;
    }
}

// The cut piece of a long line starts at column 99, and the finding of the
// line too long covers every piece past the cut.
TEST(Check, APiecePastTheCutCountsFromItsLinesStart)
{
    // "send " and 94 letters fill columns 0 to 98, the first piece of 99 characters. The second
    // piece starts with three blanks at columns 99 to 101, "Bad" covers 102 to 105 and "#300" ends
    // at 110, the length of the line.
    const std::string script = "send " + repeated(94, 'x') + "   Bad #300\n";
    std::vector<Finding> findings = checkText(script);
    // Two findings and no more: the missing variable #300 goes unreported, because the word in
    // front of it is no command and its operands are not looked at.
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].code, "long-line");
    EXPECT_EQ(findings[0].span.column, 99);
    EXPECT_EQ(findings[0].span.endColumn, 110);
    EXPECT_EQ(findings[1].code, "unknown-command");
    EXPECT_EQ(findings[1].span.column, 102);  // after the blanks the helper strips
    EXPECT_EQ(findings[1].span.endColumn, 105);
    // The same line with a mark before it and a carriage return after it must give the same
    // column, so neither is counted.
    const std::string crlf = MARK + "send " + repeated(94, 'x') + "   Bad\r\n";
    EXPECT_EQ(checkText(crlf)[1].span.column, 102);
}

// What the command-line report shows under a finding.
TEST(Check, AnExcerptShowsThePartAndNeverAControlByte)
{
    // The span's four numbers are line, column, end line and end column. The text is indented by
    // four blanks, and the marks start below column 7, so 4 + 7 = 11 blanks come before them.
    EXPECT_EQ(excerpt("set #8 @200", {1, 7, 1, 11}), "    set #8 @200\n           ^~~~\n");
    // Columns count bytes, but the marks must line up on the screen. The tab is copied into the
    // second line so that both lines jump alike, and the two Cyrillic letters, two bytes each,
    // take one blank each: column 11 comes after the tab and eight blanks.
    EXPECT_EQ(excerpt("\tsend \xD0\xBF\xD1\x80 #300", {1, 11, 1, 15}),
              "    \tsend \xD0\xBF\xD1\x80 #300\n    \t        ^~~~\n");
    // Control bytes are printed in caret form so that a script cannot steer the terminal. The
    // escape byte becomes "^[", two characters wide, so a span of one byte gets two marks.
    EXPECT_EQ(excerpt("send \x1B[2Kx\x7F \xC2\x9B#300", {1, 5, 1, 6}),
              "    send ^[[2Kx^? ^[[#300\n         ^~\n");
    // The blanks are counted in printed characters: 4 of indent, 5 for "send ", 2 for "^[", 4 for
    // "[2Kx", 2 for "^?", 1 blank and 3 for "^[[", which makes 21. The bytes C2 9B are the single
    // control character U+009B, which some terminals read as escape and "[" together, hence its
    // three characters.
    EXPECT_EQ(excerpt("send \x1B[2Kx\x7F \xC2\x9B#300", {1, 14, 1, 18}),
              "    send ^[[2Kx^? ^[[#300\n" + std::string(21, ' ') + "^~~~\n");
    // A span without width still gets one caret, here just behind the text where the value is
    // missing.
    EXPECT_EQ(excerpt("set #5", {1, 6, 1, 6}), "    set #5\n          ^\n");
    // The second piece of a line cut inside a character; bytes of no
    // character, each on its own.
    EXPECT_EQ(excerpt("ab\xC3\xBCyy", {1, 3, 1, 6}), "    ab\xC3\xBCyy\n      ^~~\n");
    EXPECT_EQ(excerpt("\x80", {1, 0, 1, 1}), "    \x80\n    ^\n");
    // The first four bytes are one sound character and take one column; the 80 after them is a
    // stray byte of its own. The caret therefore stands after 4 + 1 blanks.
    EXPECT_EQ(excerpt("\xF4\x8F\xBD\x81\x80 x", {1, 4, 1, 5}), "    \xF4\x8F\xBD\x81\x80 x\n     ^\n");
    EXPECT_EQ(excerpt("a\x80\x80#300", {1, 3, 1, 7}), "    a\x80\x80#300\n       ^~~~\n");
    // With 303 characters the line is too long to print whole. The excerpt must cut its start, say
    // so with "...", and still show the marked part.
    const std::string longLine = repeated(300, 'x') + "Bad";
    std::string shown = excerpt(longLine, {1, 300, 1, 303});
    EXPECT_EQ(shown.substr(0, 7), "    ...");
    // The next two checks ask only that the part and its marks are present, each at the end of its
    // line; how much of the text before it is kept is left open.
    EXPECT_NE(shown.find("xBad\n"), std::string::npos);
    EXPECT_NE(shown.find(" ^~~\n"), std::string::npos);
}

// What the helper refuses so that a stranger's script cannot harm the
// player: each refusal is an error before the script ever runs.
TEST(Check, WhatTheHelperRefusesIsAnError)
{
    // Every reason ends with this sentence, so it is built once and appended to the others, which
    // therefore must be defined after it.
    const std::string OUTSIDE = " (a script writes only in the helper's folder and its subfolders, unless the player names another "
                                "folder with --write-folder)";
    const std::string DOTDOT = "a .. step may leave the helper's folder" + OUTSIDE;
    const std::string TOP = "a path from the top of a drive leaves the helper's folder" + OUTSIDE;
    const std::string COLON = "a : names a drive, a stream or a device" + OUTSIDE;
    // Each path is tried in a script of one line, so the line number can be part of the constant.
    const std::string REFUSES = "s:1: error: the helper refuses to open ";
    struct Path {
        std::string path;
        std::string reason;  // empty: opened
    };
    // The reason tells which rule catches a path. "Z:/etc/x" is caught by its colon and not by the
    // slash after it, while a leading slash or backslash counts as the top of a drive. A device
    // name is caught in a subfolder and with an extension too, and is quoted as the script spells
    // it. In the last path the literal is split after "\xBC", because the "be" that follows would
    // be read as more hex digits.
    const std::vector<Path> paths = {
        {"../../.bashrc", DOTDOT},
        {"sub/../../x", DOTDOT},
        {R"(..\WindowsPowerShell\Microsoft.PowerShell_profile.ps1)", DOTDOT},
        {"/home/player/.ssh/authorized_keys", TOP},
        {R"(\\host\share\x.txt)", TOP},
        {R"(\\?\C:\x)", TOP},
        {R"(C:\Users\x.cmd)", COLON},
        {"Z:/etc/x", COLON},
        {"x.txt:hidden", COLON},
        {"nul", "nul is the name of a device" + OUTSIDE},
        {"sub/COM1.txt", "COM1 is the name of a device" + OUTSIDE},
        {"name.", "Windows drops the dot or blank at the end of a name" + OUTSIDE},
        {"out.txt", ""},
        {"sub/out.txt", ""},
        {"./out.txt", ""},
        {"sub\\out.txt", ""},
        {"\xC3\xBC" "ber/\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.txt", ""},
    };
    // For a path that may be opened the expected list stays empty, so those entries also prove
    // that the rules do not catch ordinary names, subfolders with either slash, or letters beyond
    // ASCII.
    for (const Path& p : paths) {
        SCOPED_TRACE(p.path);
        std::vector<std::string> want;
        if (!p.reason.empty())
            want.push_back(REFUSES + "\"" + p.path + "\": " + p.reason);
        EXPECT_EQ(check("open #1 w:" + p.path + "\n"), want);
    }
    // The slot a refused open names stays empty.
    EXPECT_EQ(check("open #2 a:../x\n2 text\n"),
              (std::vector<std::string>{REFUSES + "\"../x\": " + DOTDOT,
                                        "s:2: error: slot 2" + NEVER_OPENED + "2 is empty.\" (open it first, as in "
                                        "\"open #2 w:FILE\")"}));

    // The two endings differ because the damage shows at different lines: a control byte in
    // written text spoils that line itself, while one in a name bound by read spoils each later
    // line that writes the name.
    const std::string TEXT = ", which a console command must not hold: the helper refuses this line and writes nothing";
    const std::string NAME = ": every set, write or send that writes it fails, and writes nothing";
    // The report names a control byte by its value and in caret form: 0x0D is ^M, 0x1B is ^[ and
    // 0x7F is ^?. The last entry guards the limits of the rule: a tab and the carriage return of a
    // line end pass, and so does an escape straight after the leading digit of a write, since the
    // mode takes that byte and it never becomes text.
    const std::vector<Case> controls = {
        {"a carriage return in written text", "write set a 1\rset b 2\nsend x\ry\nopen #1 a:f\n1 a\rb\n",
         {"s:1: error: the text holds the control byte 0x0D (^M)" + TEXT,
          "s:2: error: the text holds the control byte 0x0D (^M)" + TEXT,
          "s:4: error: the text holds the control byte 0x0D (^M)" + TEXT}},
        {"an escape in written text, and in a read name", "write \x1b[2K\x1b[1A\nread #8 \x1b[\n",
         {"s:1: error: the text holds the control byte 0x1B (^[)" + TEXT,
          "s:2: error: the name holds the control byte 0x1B (^[)" + NAME}},
        {"DEL", "write a\x7f\n", {"s:1: error: the text holds the control byte 0x7F (^?)" + TEXT}},
        {"a tab, CR LF line ends, and the byte a mode digit takes, are no fault",
         "write a\tb\r\nsend x\r\nwrite 1\x1b" "text\n", {}},
    };
    for (const Case& c : controls) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.script), c.report);
    }
}

// What a script can write, as vostrel-check prints it after the findings.
TEST(Check, WhatAScriptCanWrite)
{
    struct Summary {
        const char* what;
        std::string script;
        std::vector<std::string> lines;  // after "s can write:"
    };
    // Files come first and commands after them, each in the order of its first line, with equal
    // entries joined and their lines listed. A variable shows the name the script binds to it;
    // where that cannot be told, as with #7 read under two names or a target given as @9, the
    // reference stays in brackets. A target that does not exist, such as #101, writes nothing and
    // is left out. The command file is recognised in any letter case and behind "./", but not in a
    // subfolder.
    const std::vector<Summary> summaries = {
        {"files with their modes, each once with its lines",
         "open #1 w:out.txt\nopen #2 a:log.txt\nopen #3 a:../../.bashrc\nopen #1 w:out.txt\nopen #4 q:x\n",
         {"  file out.txt, emptied first (w:), lines 1, 4", "  file log.txt, added to (a:), line 2",
          "  file ../../.bashrc, refused: a .. step may leave the helper's folder, line 3"}},
        {"set writes the name and the value it computes",
         "set #2 #1*2\nread #7 sv_gravity\nset #7 800\nset #8 1\nset @9 1\ncache #3 1\nset #101 1\n",
         {"  command joyadvaxisy #2 (set), line 1", "  command sv_gravity #7 (set), line 3",
          "  command empty #8 (set), line 4", "  command [@9] @9 (set), line 5"}},
        {"a name read twice differently cannot be told", "read #7 a\nread #7 b\nwrite [#7] 1\nwrite [#1 #2] #2\n",
         {"  command [#7] 1 (write), line 3", "  command joyadvaxisx joyadvaxisy #2 (write), line 4"}},
        {"each console command of a line, a ; in quotes being none of them",
         "write echo hi;bind x \"quit;kill\" ; exec a.cfg;\n",
         {"  command echo hi (write), line 1", "  command bind x \"quit;kill\" (write), line 1",
          "  command exec a.cfg (write), line 1"}},
        {"the first three words, and the same command once", "write alias a b c d\n0 alias a b\nwrite alias a b c d\n",
         {"  command alias a b ... (write), lines 1, 3", "  command alias a b (write), line 2"}},
        {"what reaches no file: send, console-only text, slot writes, an empty write",
         "send quit\nwrite 0\tquit\nopen #1 a:f.txt\n1 quit\nwrite\n", {"  file f.txt, added to (a:), line 3"}},
        {"a slot opened on the command file writes commands, wherever its open stands",
         "2 bind k quit\nopen #1 a:f.txt\n1 f\nopen #2 a:./WriteScript.cfg\n4 x\nopen #4 w:sub/writescript.cfg\n",
         {"  file f.txt, added to (a:), line 2", "  file ./WriteScript.cfg, added to (a:), line 4",
          "  file sub/writescript.cfg, emptied first (w:), line 6", "  command bind k quit (slot write), line 1"}},
        {"nothing at all", "; only a comment\nif #1 = 2\nendif\n", {}},
    };
    for (const Summary& summary : summaries) {
        SCOPED_TRACE(summary.what);
        // The heading itself changes when there is nothing to list, so an empty summary is still
        // one full line and not a heading with nothing below it.
        std::string want = summary.lines.empty() ? "s can write: nothing\n" : "s can write:\n";
        for (const std::string& line : summary.lines)
            want += line + "\n";
        EXPECT_EQ(writesReport("s", scriptWrites(summary.script)), want);
    }
    // Ten equal commands become one entry that lists the first eight lines and counts the rest: 10
    // - 8 = 2 more.
    std::string many;
    for (int k = 1; k <= 10; ++k)
        many += "set #1 1\n";
    EXPECT_EQ(writesReport("s", scriptWrites(many)),
              "s can write:\n  command joyadvaxisx #1 (set), lines 1, 2, 3, 4, 5, 6, 7, 8 and 2 more\n");
}

TEST(Check, ACleanScriptHasNoFindings)
{
    // Uses most statements correctly once, close to their limits: #0 and #100 as the ends of the
    // variables, a label after a tab and a blank, a negative factor, lines with nothing but
    // blanks, a slot opened before its write, and a last line without a line feed.
    const std::string script =
        "; comment\n\t: label\n   \n\nopen #2 w:out.txt\nread #7 sens\nif #7 > 5\nset #7 #7+1\nelse\n"
        "cache #8 @7*-2\nendif\n2 [#7] #7\n0 echo\nwrite x\nsend y #100\ngoto label2\n:label2\nset #0 0";
    std::vector<std::string> report = check(script);
    ASSERT_EQ(report.size(), 1u);
    // The one finding left is a note and no fault: ">" holds when the variable is the smaller
    // side, which the checker points out even in a correct script. The if is the seventh line,
    // counting the comment, the label and the two blank lines.
    EXPECT_EQ(report[0], "s:7: note: this condition holds when #7 is less than 5");
}

// A long line runs as pieces of 99 characters: each piece is checked as
// the helper runs it, under the number of the line it comes from.
TEST(Check, PiecesOfALongLineReportTheirOwnLine)
{
    const std::string tooLong =
        "s:2: error: this line is longer than 98 characters: the helper cuts it every 99 characters and runs each "
        "piece as a line of its own";
    const std::string script = "send a\nsend " + repeated(245, 'x') + "\nBad\n";
    const std::vector<std::string> expected = {tooLong, "s:2: error: \"" + repeated(99, 'x') + "\" " + PARSE_ERROR,
                                               "s:2: error: \"" + repeated(52, 'x') + "\" " + PARSE_ERROR,
                                               "s:3: error: \"Bad\" " + PARSE_ERROR};
    EXPECT_EQ(check(script), expected);

    // The same script with CR LF ends must give the same report: the carriage return is not
    // counted, does not appear in the quoted third piece, and does not shift the line numbers.
    std::string crlf;
    for (char ch : script)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(check(crlf), expected);
}

// Checks both sides of the limit. "send " and 93 letters make 98 characters, which pass with
// either kind of line end; one letter more is an error. The "Bad" line behind shows each time that
// the line count is still right after the cut.
TEST(Check, LineLengthsAtTheCut)
{
    const std::string fits = "send " + repeated(93, 'x');
    const std::string oneOver = fits + "x";
    EXPECT_EQ(check(fits + "\nBad\n"), std::vector<std::string>{"s:2: error: \"Bad\" " + PARSE_ERROR});
    EXPECT_EQ(check(fits + "\r\nBad\r\n"), std::vector<std::string>{"s:2: error: \"Bad\" " + PARSE_ERROR});
    // 99 characters with a line feed: the line feed alone is the second piece.
    std::vector<std::string> report = check(oneOver + "\nBad\n");
    ASSERT_EQ(report.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this compares just the
    // beginning of the message; its full wording is pinned in the test of the pieces above.
    EXPECT_EQ(report[0].rfind("s:1: error: this line is longer than 98 characters", 0), 0u);
    EXPECT_EQ(report[1], "s:2: error: \"Bad\" " + PARSE_ERROR);
    // The last line, with no line feed, is read whole.
    EXPECT_EQ(check(oneOver), std::vector<std::string>{});
}

// The tally is handed to checkFile and added to, so one tally can serve several files. The first
// summary shows "1 error" only because the script that could not be opened was counted; the counts
// set by hand afterwards swap singular and plural.
TEST(Check, SummaryCountsErrorsAndWarningsOfEveryFile)
{
    Tally tally;
    std::string report;
    checkFile("no-such-script.vsq", report, tally);
    EXPECT_EQ(report, "no-such-script.vsq: error: cannot open the script\n");
    tally.warnings = 2;
    EXPECT_EQ(summaryLine(tally), "1 error, 2 warnings\n");
    tally.errors = 2;
    tally.warnings = 1;
    EXPECT_EQ(summaryLine(tally), "2 errors, 1 warning\n");
}

// "send привет\r\nset #1 2\r\n" as Notepad saves it as "Unicode" (LE) and
// "Unicode big endian", with and without its mark.
std::string utf16(bool bigEndian, bool mark)
{
    const std::u16string text = u"send привет\r\nset #1 2\r\n";
    std::string bytes;
    // The mark is put in front as a normal character, so it gets the same byte order as the text:
    // FF FE for little-endian, FE FF for big-endian. A Latin "s" becomes 73 00 and a Cyrillic "п"
    // 3F 04, so the text holds units both with and without a zero byte. All its characters fit one
    // 16-bit unit.
    for (char16_t unit : (mark ? u"\uFEFF" : u"") + text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Tries all four mixes of byte order and mark. The whole report must be that single line and the
// tally one error: the bytes are not checked as a script as well, which would bury the real cause
// under faults on each line.
TEST(Check, AScriptSavedAsUtf16GetsOneLineThatSaysSo)
{
    for (const bool bigEndian : {false, true}) {
        for (const bool mark : {false, true}) {
            const std::filesystem::path path = scriptPath();
            fixture::writeFile(path.string(), utf16(bigEndian, mark));
            Tally tally;
            std::string report;
            checkFile(path.string(), report, tally);
            // Removed before the comparisons, so a failed one leaves no file behind. The path
            // object is still needed, because the report names the file by its full path.
            std::filesystem::remove(path);
            EXPECT_EQ(report, path.string() + ": error: saved as UTF-16: save it as UTF-8 (in Notepad: "
                                              "Save as, Encoding UTF-8)\n")
                << bigEndian << mark;
            EXPECT_EQ(tally.errors, 1);
        }
    }
}

// What is not UTF-16, though it may hold NUL bytes or letters beyond ASCII.
TEST(Check, OtherScriptsAreNotTakenForUtf16)
{
    // Strings with NUL bytes are given their length, since a plain literal would be cut at the
    // first NUL; "set #1 2\0\nset #2 3\n" is 8 + 1 + 1 + 8 + 1 = 19 bytes. They show that a stray
    // NUL, two in a row, or nothing but NULs is not enough to be taken for UTF-16, and neither are
    // bytes that are not sound UTF-8.
    const std::string cases[] = {
        "",
        "s",
        "send привет\r\n",
        "\xEF\xBB\xBFset #1 2\n",
        std::string("set #1 2\0\nset #2 3\n", 19),
        std::string("a\0\0b", 4),
        std::string("\0\0\0\0", 4),
        "send caf\xE9 cr\xE8me\n",
    };
    for (const std::string& bytes : cases)
        EXPECT_FALSE(looksLikeUtf16(bytes)) << bytes;
    // Without a mark the pattern of zero bytes has to decide: for plain Latin letters every second
    // byte is zero, the second of each pair in little-endian and the first in big-endian.
    EXPECT_TRUE(looksLikeUtf16(std::string("s\0e\0t\0", 6)));
    EXPECT_TRUE(looksLikeUtf16(std::string("\0s\0e\0t", 6)));
}

#ifndef _WIN32
// Reading a FIFO would wait for a writer that never comes.
TEST(Check, AFifoIsNoScriptToOpen)
{
    const std::filesystem::path path = scriptPath();
    // An ASSERT, because without the FIFO the rest would only test a missing file, which another
    // test does already. No one ever opens its other end, so a checker that tried to read it would
    // hang this test instead of failing it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    Tally tally;
    std::string report;
    checkFile(path.string(), report, tally);
    std::filesystem::remove(path);
    // The message and the count are the same as for a script that does not exist.
    EXPECT_EQ(report, path.string() + ": error: cannot open the script\n");
    EXPECT_EQ(tally.errors, 1);
}
#endif

}  // namespace
