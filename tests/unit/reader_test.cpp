/*
 * Follows a script line from the file to its handler: it is cut into pieces, stripped of leading
 * blanks, split into command word, sigil, number and argument, and matched to a handler by its
 * word. The early tests call each of these steps alone. The later ones go through executeStatement
 * on a HelperFixture, where the fields outlive the line that set them, so a line may work with
 * what an earlier one left and the order of calls matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/reader.h"
#include "tests/unit/fixture.h"

using fixture::HelperFixture;

namespace {

// Every line readScriptLine gives for a script file, in order.
std::vector<std::string> linesOf(const std::string& script)
{
    fixture::TempDir dir;
    std::string path = dir.file("script.vsq");
    fixture::writeFile(path, script);
    std::FILE* file = platform::openShared(path, "rb");
    EXPECT_NE(file, nullptr);
    auto reader = std::make_unique<LineReader>(file);
    std::vector<std::string> lines;
    char line[LINEBUFFER];
    // The end of the script shows only in the return value. An empty string can be a real line, as
    // when the file ends in blanks without a line feed.
    while (readScriptLine(*reader, line))
        lines.push_back(line);
    // The reader is still alive here and goes only at the return, so its destructor must not touch
    // the file.
    std::fclose(file);
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(ReadScriptLine, PiecesOfAtMost99Characters)
{
    const std::string x99(99, 'x'), y51(51, 'y'), z98(98, 'z');
    struct Case {
        std::string script;
        Lines want;
    };
    // The line feed counts towards the 99: 98 characters and a line feed fit in one piece, while
    // after 99 characters the line feed becomes a piece of its own. A script of exactly 99
    // characters gives one piece and no empty one after it.
    const Case cases[] = {
        {"", {}},
        {"a\nb\n", {"a\n", "b\n"}},
        {"last line without a line feed", {"last line without a line feed"}},
        {z98 + "\n", {z98 + "\n"}},
        {x99 + "\n", {x99, "\n"}},
        {x99 + y51 + "\n", {x99, y51 + "\n"}},
        {x99 + x99 + "\n", {x99, x99, "\n"}},
        {x99, {x99}},
        {"\n\n", {"\n", "\n"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.script), c.want) << c.script.size() << " bytes";
}

TEST(ReadScriptLine, CarriageReturnBeforeLineFeedIsDropped)
{
    const std::string x98(98, 'x'), x99(99, 'x');
    EXPECT_EQ(linesOf("a\r\nb\r\n"), (Lines{"a\n", "b\n"}));
    EXPECT_EQ(linesOf(x98 + "\r\n"), (Lines{x98 + "\n"})) << "a CR LF counts as one character";
    EXPECT_EQ(linesOf(x99 + "\r\n"), (Lines{x99, "\n"}));
    EXPECT_EQ(linesOf("a\rb\r\r\n"), (Lines{"a\rb\r\n"})) << "only the CR right before the LF";
    EXPECT_EQ(linesOf("end\r"), (Lines{"end\r"}));
}

TEST(ReadScriptLine, LeadingBlanksAreStripped)
{
    // Stripping stops at the line feed, so a line of blanks still comes back as "\n". The last
    // three blanks have no line feed and come back as an empty line.
    EXPECT_EQ(linesOf("  \t set #1 2\n \t \n\t\n   "), (Lines{"set #1 2\n", "\n", "\n", ""}));
}

TEST(RemoveSpacing, OnlySpacesAndTabsAtTheStart)
{
    struct Case {
        const char* line;
        const char* want;
    };
    // Other white space stays: a line starting with a carriage return, a vertical tab or a form
    // feed is not changed from that character on.
    for (Case c : {Case{"  \tword  x\n", "word  x\n"}, Case{"word", "word"}, Case{" \t ", ""},
                   Case{"\t\n", "\n"}, Case{"", ""}, Case{"\r\n", "\r\n"}, Case{" \v\f x", "\v\f x"}}) {
        char line[LINEBUFFER];
        // RemoveSpacing works in place, so the literal is copied to a buffer it can write to.
        std::strcpy(line, c.line);
        RemoveSpacing(line);
        EXPECT_STREQ(line, c.want) << '"' << c.line << '"';
    }
}

TEST(ParseStatement, FieldsFromTheGeneralPattern)
{
    // Each row starts from the same earlier fields, so "unchanged" shows.
    const StatementFields earlier{"old", '%', 99, "earlier"};
    struct Case {
        const char* line;
        StatementFields want;
    };
    // A field is replaced only if the line gets as far as filling it. In "write Hello #1" the H
    // becomes the sigil, "ello" is no number, and so number and argument stay 99 and "earlier". In
    // "set 12 x" the 1 is taken as the sigil, which leaves 2 as the number. The command word is
    // the exception: a blank line empties it.
    const Case cases[] = {
        {"set #5 #3+2\n", {"set", '#', 5, "#3+2"}},
        {"set #-3 x\n", {"set", '#', -3, "x"}},
        {"set # 12 x\n", {"set", '#', 12, "x"}},
        {"set 12 x\n", {"set", '1', 2, "x"}},
        {"set #5\n", {"set", '#', 5, "earlier"}},
        {"set #5", {"set", '#', 5, "earlier"}},
        {"write Hello #1\n", {"write", 'H', 99, "earlier"}},
        {"endif\n", {"endif", '%', 99, "earlier"}},
        {"; a comment\n", {";", 'a', 99, "earlier"}},
        {"\n", {"", '%', 99, "earlier"}},
        {"", {"", '%', 99, "earlier"}},
        {"set @3 5 more words\n", {"set", '@', 3, "5"}},
        {"goto x5\n", {"goto", 'x', 5, "earlier"}},
    };
    for (const Case& c : cases) {
        StatementFields fields = earlier;
        parseStatement(fields, c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(fields.commandWord, c.want.commandWord);
        EXPECT_EQ(fields.sigil, c.want.sigil);
        EXPECT_EQ(fields.number, c.want.number);
        EXPECT_EQ(fields.argument, c.want.argument);
    }
}

TEST(HandlerFor, ExactWordsInDispatchOrder)
{
    struct Case {
        const char* word;
        Handler want;
    };
    // Words match whole and in their exact letter case, except that a word may begin with a digit
    // and go to the text output whatever follows, as "5text" does. None is not an error in itself:
    // comments, labels and the empty word get it too.
    const Case cases[] = {
        {"else", Handler::Else},        {"goto", Handler::Goto},   {"endif", Handler::Endif},
        {"set", Handler::Set},          {"cache", Handler::Cache}, {"read", Handler::Read},
        {"write", Handler::TextOutput}, {"send", Handler::TextOutput},
        {"0", Handler::TextOutput},     {"5text", Handler::TextOutput},
        {"9", Handler::TextOutput},     {"open", Handler::Open},   {"if", Handler::If},
        {"Set", Handler::None},         {"IF", Handler::None},     {"sets", Handler::None},
        {"els", Handler::None},         {"endif;", Handler::None}, {"#5", Handler::None},
        {"", Handler::None},            {";", Handler::None},      {":label", Handler::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handlerFor(c.word), c.want) << '"' << c.word << '"';
}

namespace {

// Runs one script line through executeStatement and returns what it printed.
std::string execute(HelperFixture& f, const std::string& line)
{
    std::strcpy(f.helper().line, line.c_str());
    // Lines from readScriptLine arrive already stripped; this line did not come from there, so it
    // is stripped here before it is executed.
    RemoveSpacing(f.helper().line);
    executeStatement(f.helper());
    return f.takeOutput();
}

}  // namespace

TEST(ExecuteStatement, FieldsBeforeAnyLine)
{
    HelperFixture f("", "");
    EXPECT_EQ(f.helper().fields.sigil, '\0') << "not @, so no indirection before a line sets it";
    EXPECT_EQ(f.helper().fields.number, 0);
    EXPECT_EQ(f.helper().fields.argument, "");
}

TEST(ExecuteStatement, QuietLinesAndParseErrors)
{
    HelperFixture f("", "");
    struct Case {
        const char* line;
        const char* want;
    };
    // Lines without a handler part ways here: blank lines, comments and labels are quiet, anything
    // else is reported. A vertical tab is not stripped as a blank, so a line holding just that is
    // reported.
    const Case cases[] = {
        {"; a comment\n", ""},
        {"   ;indented comment\n", ""},
        {"\t:label\n", ""},
        {"\n", ""},
        {" \t \n", ""},
        {"", ""},
        {" \t", ""},
        {"#5 = 3\n", "Main Parse Error.\n"},
        {"Set #1 2\n", "Main Parse Error.\n"},
        {"IF #1 = 2\n", "Main Parse Error.\n"},
        {"frobnicate\n", "Main Parse Error.\n"},
        {"\v\n", "Main Parse Error.\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(execute(f, c.line), c.want) << '"' << c.line << '"';
}

TEST(ExecuteStatement, BlankLinesLeaveTheFieldsAsTheyWere)
{
    HelperFixture f("", "");
    // No handler has this word, so the fields stay as parsed. A read would not do here, since it
    // changes the number itself.
    execute(f, "frob #7 word\n");
    for (const char* line : {" \t \n", "\t", ""}) {
        execute(f, line);
        EXPECT_EQ(f.helper().fields.sigil, '#');
        EXPECT_EQ(f.helper().fields.number, 7);
        EXPECT_EQ(f.helper().fields.argument, "word");
    }
}

TEST(ExecuteStatement, AtTakesTheNumberFromTheVariableItNames)
{
    HelperFixture f("", "");
    VariableTable& v = f.helper().variables;
    v.setValue(3, 7);
    v.setValue(7, 9);
    v.setValue(9, 11);

    // The number goes through one variable per line: 3 gives 7, the next line turns 7 into 9, and
    // endif turns 9 into 11. That endif does it too shows that the lookup does not depend on the
    // command.
    execute(f, "frob @3 5\n");
    EXPECT_EQ(f.helper().fields.number, 7);
    // A sigil left over from the line before applies again, to the number
    // that line left.
    execute(f, "frob\n");
    EXPECT_EQ(f.helper().fields.number, 9);
    execute(f, "endif\n");
    EXPECT_EQ(f.helper().fields.number, 11);
    // A sigil other than @ leaves the number as written.
    execute(f, "frob x3 5\n");
    EXPECT_EQ(f.helper().fields.number, 3);
}

TEST(ExecuteStatement, AtOutsideTheVariablesReadsZero)
{
    HelperFixture f("", "");
    // With 1 in #0, a lookup that wrongly ended up there would give 1 instead of the 0 expected.
    f.helper().variables.continueval.value = 1;
    for (const char* line : {"frob @101\n", "frob @-1\n", "frob @2147483647\n"}) {
        execute(f, line);
        EXPECT_EQ(f.helper().fields.number, 0) << line;
    }
}

TEST(ExecuteStatement, HandlerGetsTheResolvedNumber)
{
    // #3 holds 2, so "set @3 5" changes #2, which is joyadvaxisy, and leaves #3 as it is.
    HelperFixture f("", "");
    f.helper().variables.setValue(3, 2);
    EXPECT_EQ(execute(f, "set @3 5\n"), "Set operation successful:\tjoyadvaxisy 5\n");
    EXPECT_EQ(f.helper().variables.value(2), 5);
    // No argument on the line: set works with the one left from before.
    EXPECT_EQ(execute(f, "set #4\n"), "Set operation successful:\tjoyadvaxisr 5\n");
    // Both sets are in the file, so the second added its line behind the first. Lines end in CR LF
    // here, but in a plain line feed in the printed output.
    EXPECT_EQ(f.commandFile(), "joyadvaxisy 5\r\njoyadvaxisr 5\r\n");
}
