// The --game command line and the report file beside the game. The runs
// themselves, with a game, are in tests/launch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/report.h"
#include "fixture.h"

namespace {

// Checks how the words after --game are split into the helper's part and the game's command, what
// the helper's options mean, and where and how the report is kept. The command line goes through
// two steps, splitGameLine and then readSideOptions, tested apart with tables; reportPath works on
// the options that come out. The last test writes a real report past its bound and reads both
// files back. argvOf builds an argument list like main's, with a null at its end; its pointers
// lead into words, which must outlive it unchanged.
std::vector<char*> argvOf(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

TEST(GameLine, TheFirstSeparatorEndsTheHelpersWords)
{
    struct Case {
        std::vector<std::string> words;
        bool split;
        std::vector<std::string> helper = {}, command = {};
    };
    // In the second row the helper gets my.vsq, and the later -- stays in the command as a word
    // for the game. A separator with nothing after it is no split, just like a missing one.
    const Case cases[] = {
        {.words = {"h", "--game", "--", "game", "-x"}, .split = true, .command = {"game", "-x"}},
        {.words = {"h", "--game", "my.vsq", "--", "game", "--", "y"}, .split = true, .helper = {"my.vsq"},
         .command = {"game", "--", "y"}},
        {.words = {"h", "--game", "my.vsq"}, .split = false, .helper = {"my.vsq"}},
        {.words = {"h", "--game", "--"}, .split = false},
    };
    for (const Case& c : cases) {
        // The row is const and argv needs writable characters, so the pointers lead into a copy.
        std::vector<std::string> words = c.words;
        std::vector<char*> argv = argvOf(words);
        GameLine line;
        // 2 is the index of the first word after --game. The size leaves out the closing null of
        // argv.
        EXPECT_EQ(splitGameLine(static_cast<int>(words.size()), argv.data(), 2, line), c.split);
        EXPECT_EQ(line.helper, c.helper);
        // Without a split the command is left unchecked, though the helper's words must still be
        // there.
        if (c.split) {
            EXPECT_EQ(line.command, c.command);
        }
    }
}

TEST(GameLine, HelperOptions)
{
    struct Case {
        std::vector<std::string> words = {};
        std::string script, report, dir, problem;
        std::vector<std::string> writeFolders = {};
    };
    // --write-folder may be given more than once and gathers its values in order, whereas a second
    // script is a problem. An option at the end of the words has no value to take.
    const Case cases[] = {
        {.script = DEFAULTSCRIPT, .report = "", .dir = "", .problem = ""},
        {.words = {"my.vsq", "--dir", "Spiele/ü", "--report", "r.txt"}, .script = "my.vsq", .report = "r.txt",
         .dir = "Spiele/ü", .problem = ""},
        {.words = {"--report"}, .script = DEFAULTSCRIPT, .report = "", .dir = "",
         .problem = "--report needs a value"},
        {.words = {"--frob"}, .script = DEFAULTSCRIPT, .report = "", .dir = "",
         .problem = "unknown option --frob before --"},
        {.words = {"a.vsq", "b.vsq"}, .script = "a.vsq", .report = "", .dir = "",
         .problem = "a second script, b.vsq, before --"},
        // A script named like an option is given with its folder.
        {.words = {"./--dir"}, .script = "./--dir", .report = "", .dir = "", .problem = ""},
        {.words = {"--write-folder", "logs", "s.vsq", "--write-folder", "D:\\Spiele"}, .script = "s.vsq",
         .report = "", .dir = "", .problem = "", .writeFolders = {"logs", "D:\\Spiele"}},
        {.words = {"--write-folder"}, .script = DEFAULTSCRIPT, .report = "", .dir = "",
         .problem = "--write-folder needs a value"},
    };
    for (const Case& c : cases) {
        const SideOptions options = readSideOptions(c.words);
        EXPECT_EQ(options.problem, c.problem);
        // Where a problem is expected the other fields are not compared, so their values in such
        // rows prove nothing.
        if (!c.problem.empty())
            continue;
        EXPECT_EQ(options.script, c.script);
        EXPECT_EQ(options.report, c.report);
        EXPECT_EQ(options.dir, c.dir);
        EXPECT_EQ(options.writeFolders, c.writeFolders);
    }
}

TEST(Report, OnlyWithoutATerminalUnlessAsked)
{
    SideOptions options;
    // An empty path stands for no report.
    EXPECT_EQ(reportPath(options, true), "");
    EXPECT_EQ(reportPath(options, false), REPORTFILE);
    options.report = "mine.txt";
    EXPECT_EQ(reportPath(options, true), "mine.txt");
    options.dir = "games";
    // Compared as paths, so it does not matter which separator joined folder and name on Windows.
    EXPECT_EQ(std::filesystem::path(reportPath(options, true)), std::filesystem::path("games") / "mine.txt");
}

TEST(Report, OldNameBesideIt)
{
    EXPECT_EQ(oldReportPath("vostrel-report.txt"), "vostrel-report.old.txt");
    // The dot in dir.d belongs to the folder and the one in .report begins the name, so neither
    // starts an extension and .old goes to the end.
    EXPECT_EQ(oldReportPath("dir.d/report"), "dir.d/report.old");
    EXPECT_EQ(oldReportPath(".report"), ".report.old");
}

// The two files together never pass the bound, the newest lines are in
// the report and the half before them in the old one, and every line
// stays whole.
TEST(Report, KeptBelowTheBound)
{
    fixture::TempDir dir;
    const std::string path = dir.file("report.txt");
    fixture::writeFile(path, "the last run\n");
    constexpr long long bound = 1000;
    {
        // The inner block destroys the report before the files are read, so nothing is still held
        // back in it.
        ReportFile report(path, bound);
        ASSERT_TRUE(report.begin());
        EXPECT_EQ(fixture::readFile(dir.file("report.old.txt")), "the last run\n");
        // The lines have 22 or 23 bytes, 2290 in all, more than twice the bound, so the early ones
        // must be dropped. Half the bound, 500 bytes, has room for at most 21 of the longer lines.
        for (int k = 0; k < 100; ++k)
            report.write("line " + std::to_string(k) + " of the evening\n");
    }
    const std::string now = fixture::readFile(path);
    const std::string old = fixture::readFile(dir.file("report.old.txt"));
    EXPECT_LE(static_cast<long long>(now.size() + old.size()), bound);
    EXPECT_LE(static_cast<long long>(now.size()), bound / 2);
    EXPECT_NE(now.find("line 99 of the evening\n"), std::string::npos);
    EXPECT_EQ(now.rfind("line ", 0), 0u);
    EXPECT_EQ(old.rfind("line ", 0), 0u);
    // The old half ends where the report begins.
    const int lastOld = std::stoi(old.substr(old.rfind("line ") + 5));
    const int firstNow = std::stoi(now.substr(5));
    // Consecutive numbers show that no line was lost or written twice when the report was moved to
    // the old name.
    EXPECT_EQ(lastOld + 1, firstNow);
}
