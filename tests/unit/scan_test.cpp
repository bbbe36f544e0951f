#include <gtest/gtest.h>

#include <string>

#include "text/scan.h"

namespace {

// Destinations start out with values no scan produces, so a row shows
// exactly which ones the scan stored.
struct Destinations {
    std::string word = "W";
    char ch = '?';
    int32_t number = -77;
    std::string word2 = "V";
    int32_t number2 = -88;
};

// Which destinations a pattern's items fill, in order.
int scanInto(const char* line, const char* pattern, const std::string& kinds, Destinations& d,
             std::size_t literalPrefix = 0)
{
    if (kinds == "d")
        return scanPattern(line, pattern, {d.number}, literalPrefix);
    if (kinds == "s")
        return scanPattern(line, pattern, {d.word});
    if (kinds == "c")
        return scanPattern(line, pattern, {d.ch});
    if (kinds == "dd")
        return scanPattern(line, pattern, {d.number, d.number2});
    if (kinds == "scds")
        return scanPattern(line, pattern, {d.word, d.ch, d.number, d.word2});
    ADD_FAILURE() << "no such kinds: " << kinds;
    return 0;
}

struct ScanCase {
    const char* line;
    const char* pattern;
    const char* kinds;
    int result;
    Destinations want;
};

Destinations with(std::string word, char ch, int32_t number, std::string word2 = "V",
                  int32_t number2 = -88)
{
    return {word, ch, number, word2, number2};
}

const Destinations untouched{};

}  // namespace

TEST(ScanPattern, Table)
{
    const ScanCase cases[] = {
        // %d: optional sign, white space before it skipped, wraps past 32 bits
        {.line = "42", .pattern = "%d", .kinds = "d", .result = 1, .want = with("W", '?', 42)},
        {.line = "  \t-17rest", .pattern = "%d", .kinds = "d", .result = 1, .want = with("W", '?', -17)},
        {.line = "+8", .pattern = "%d", .kinds = "d", .result = 1, .want = with("W", '?', 8)},
        {.line = "2147483648", .pattern = "%d", .kinds = "d", .result = 1, .want = with("W", '?', INT32_MIN)},
        {.line = "4294967297", .pattern = "%d", .kinds = "d", .result = 1, .want = with("W", '?', 1)},
        {.line = "-2147483648", .pattern = "%d", .kinds = "d", .result = 1, .want = with("W", '?', INT32_MIN)},
        {.line = "99999999999999999999", .pattern = "%d", .kinds = "d", .result = 1,
         .want = with("W", '?', 1661992959)},
        {.line = "x1", .pattern = "%d", .kinds = "d", .result = 0, .want = untouched},
        {.line = "- 1", .pattern = "%d", .kinds = "d", .result = 0, .want = untouched},
        {.line = "", .pattern = "%d", .kinds = "d", .result = -1, .want = untouched},
        {.line = "   \n", .pattern = "%d", .kinds = "d", .result = -1, .want = untouched},
        {.line = "-", .pattern = "%d", .kinds = "d", .result = -1, .want = untouched},
        // %s: at least one character that is not white space
        {.line = "  word\tnext", .pattern = "%s", .kinds = "s", .result = 1, .want = with("word", '?', -77)},
        {.line = " \r\v\f\n", .pattern = "%s", .kinds = "s", .result = -1, .want = untouched},
        // %c: whatever comes next, white space included, nothing skipped
        {.line = " x", .pattern = "%c", .kinds = "c", .result = 1, .want = with("W", ' ', -77)},
        {.line = "", .pattern = "%c", .kinds = "c", .result = -1, .want = untouched},
        // white space in the pattern matches any run, none included
        {.line = "a:5", .pattern = "a : %d", .kinds = "d", .result = 1, .want = with("W", '?', 5)},
        {.line = "a \t\r\n:\n 5", .pattern = "a : %d", .kinds = "d", .result = 1, .want = with("W", '?', 5)},
        // literals: a difference stops the scan, the end of the line gives -1
        {.line = "b:5", .pattern = "a : %d", .kinds = "d", .result = 0, .want = untouched},
        {.line = "a", .pattern = "a : %d", .kinds = "d", .result = -1, .want = untouched},
        {.line = "a :", .pattern = "a : %d", .kinds = "d", .result = -1, .want = untouched},
        {.line = "A:5", .pattern = "a:%d", .kinds = "d", .result = 0, .want = untouched},
        // a '%' not followed by an item letter is an ordinary character
        {.line = "5%x 6", .pattern = "%d%x %d", .kinds = "dd", .result = 2, .want = with("W", '?', 5, "V", 6)},
        {.line = "5%y 6", .pattern = "%d%x %d", .kinds = "dd", .result = 1, .want = with("W", '?', 5)},
        // values before the failing item stay stored, later ones untouched
        {.line = "1 2", .pattern = "%d %d", .kinds = "dd", .result = 2, .want = with("W", '?', 1, "V", 2)},
        {.line = "1 x", .pattern = "%d %d", .kinds = "dd", .result = 1, .want = with("W", '?', 1)},
        {.line = "1", .pattern = "%d %d", .kinds = "dd", .result = 1, .want = with("W", '?', 1)},
        {.line = "set #5 #3+2\n", .pattern = "%s %c%d %s\n", .kinds = "scds", .result = 4,
         .want = with("set", '#', 5, "#3+2")},
        {.line = "write Hello #1\n", .pattern = "%s %c%d %s\n", .kinds = "scds", .result = 2,
         .want = with("write", 'H', -77)},
        {.line = "endif\n", .pattern = "%s %c%d %s\n", .kinds = "scds", .result = 1,
         .want = with("endif", '?', -77)},
        {.line = "\n", .pattern = "%s %c%d %s\n", .kinds = "scds", .result = -1, .want = untouched},
    };
    for (const ScanCase& c : cases) {
        Destinations got;
        int result = scanInto(c.line, c.pattern, c.kinds, got);
        SCOPED_TRACE(testing::Message() << "line \"" << c.line << "\" pattern \"" << c.pattern << "\"");
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(got.word, c.want.word);
        EXPECT_EQ(got.ch, c.want.ch);
        EXPECT_EQ(got.number, c.want.number);
        EXPECT_EQ(got.word2, c.want.word2);
        EXPECT_EQ(got.number2, c.want.number2);
    }
}

// A name that came from data is compared character for character, so a
// '%' in it is never taken for an item.
TEST(ScanPattern, LiteralPrefixTakesPercentAsItself)
{
    const char* pattern = "a%d            :        %d";
    struct Case {
        const char* line;
        int result;
        int32_t value;
    };
    for (Case c : {Case{"a%d : 12", 1, 12}, Case{"a7 : 12", 0, -77}, Case{"a%d", -1, -77}}) {
        Destinations got;
        EXPECT_EQ(scanInto(c.line, pattern, "d", got, 3), c.result) << c.line;
        EXPECT_EQ(got.number, c.value) << c.line;
    }
    Destinations unprotected;
    EXPECT_EQ(scanInto("a7 : 12", pattern, "d", unprotected), 1);
    EXPECT_EQ(unprotected.number, 7) << "without the prefix the name's %d is an item";
}
