// The doctor's survey of the console log over logs too large or too odd for
// a case file: it gives findings, and never crashes or waits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "link/variables.h"
#include "tests/unit/fixture.h"
#include "tools/doctor/listings.h"
#include "tools/doctor/report.h"

namespace {

std::string listing(int trigger, const char* end = "\n")
{
    std::string lines;
    for (int n = 0; n <= VARIABLES; ++n)
        lines += listingLine(FIXEDNAMES[n], n == 0 ? trigger : 7) + end;
    return lines;
}

std::string survey(const std::string& log)
{
    fixture::TempDir dir;
    const std::string path = dir.file("helper.log");
    fixture::writeFile(path, log);
    std::FILE* file = platform::openShared(path, "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return "";
    }
    std::string output;
    Console console(&output);
    Report report(console);
    checkListings(report, file);
    std::fclose(file);
    return output;
}

std::string randomBytes(std::size_t count)
{
    std::mt19937 bytes(16);
    std::string text(count, '\0');
    for (char& ch : text)
        ch = static_cast<char>(bytes() & 0xff);
    return text;
}

std::string appendedListings(int times)
{
    std::string log;
    for (int k = 0; k < times; ++k)
        log += listing(k % 2);
    return log;
}

struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> lines;  // each must be among the findings
};

const std::vector<Case> cases = {
    {"a line of a million characters before the listing", std::string(1 << 20, 'x') + "\n" + listing(0),
     {"note: line 1 of the console log is 99 characters or longer: the helper reads such a line in pieces of 99 "
      "characters, and finds a listing line only where a piece begins",
      "ok: #0 joyadvanced: line 2 gives 0", "ok: #6 joyadvaxisv: line 8 gives 7"}},
    {"carriage returns alone as line ends: one long line", listing(1, "\r"),
     {"ok: #0 joyadvanced: line 1 gives 1", "problem: #1 joyadvaxisx: no listing line: the helper waits here, silently",
      "problem: line 1 holds joyadvaxisx but is not its listing line: text comes before the name (a colour code, a "
      "time stamp?); the name must begin the line"}},
    {"a quarter megabyte of random bytes", randomBytes(1 << 18),
     {"problem: #0 joyadvanced: no listing line: the helper waits here, silently",
      "problem: #6 joyadvaxisv: no listing line: the helper waits here, silently"}},
    {"the listing appended ten thousand times", appendedListings(10000),
     {"ok: #0 joyadvanced: line 1 gives 0",
      "problem: #0 joyadvanced: line 8 lists it again with 1, after line 1 with 0: the helper reads the first "
      "listing only; a game that appends to its log never changes this value: the log must be rewritten"}},
};

TEST(DoctorSurvey, OddAndLargeLogs)
{
    for (const Case& c : cases) {
        const std::string output = survey(c.log);
        for (const std::string& line : c.lines)
            EXPECT_NE(output.find(line + "\n"), std::string::npos) << c.what << ": no line\n  " << line << "\nin\n"
                                                                     << output;
    }
}

}  // namespace

// Findings in a console are broken at blanks, never inside a word, and each
// line after the first starts under the text; into a pipe they stay whole.
TEST(DoctorWrap, BreaksAtBlanksUnderTheText)
{
    struct Wrap {
        const char* kind;
        const char* text;
        int columns;
        const char* expected;
    };
    const Wrap cases[] = {
        {.kind = "note: ", .text = "a b c", .columns = 0, .expected = "note: a b c\n"},
        {.kind = "note: ", .text = "a b c", .columns = 80, .expected = "note: a b c\n"},
        {.kind = "ok: ", .text = "one two three four", .columns = 15,
         .expected = "ok: one two\n    three four\n"},
        // A line as wide as the console leaves one column free.
        {.kind = "ok: ", .text = "one two three", .columns = 13, .expected = "ok: one two\n    three\n"},
        {.kind = "problem: ", .text = "C:\\Games\\Windows\\helper.log is old", .columns = 24,
         .expected = "problem: C:\\Games\\Windows\\helper.log\n         is old\n"},
        // Letters beyond ASCII take one column each.
        {.kind = "ok: ", .text = "Игры журнал x", .columns = 18, .expected = "ok: Игры журнал x\n"},
        {.kind = "ok: ", .text = "Игры журнал xy", .columns = 18, .expected = "ok: Игры журнал\n    xy\n"},
        // Too narrow to indent under the kind: one line, as into a file.
        {.kind = "problem: ", .text = "a b c d e f g", .columns = 12, .expected = "problem: a b c d e f g\n"},
    };
    for (const Wrap& wrap : cases)
        EXPECT_EQ(wrapped(wrap.kind, wrap.text, wrap.columns), wrap.expected)
            << wrap.text << " in " << wrap.columns;
}
