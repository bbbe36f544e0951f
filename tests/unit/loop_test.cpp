#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/loop.h"
#include "tests/unit/fixture.h"
#include "text/console.h"

using fixture::HelperFixture;
using fixture::axesLog;

namespace {

// Runs one cycle per trigger value, the log showing that value, with the key
// of the same position pressed before the cycle ('-' for none). Returns a
// mark per cycle: 'P' when it ran a pass, '.' when not. A pass is seen by
// the command file it empties.
std::string passesOver(const std::string& script, const std::vector<int>& triggers,
                       const std::string& keys)
{
    HelperFixture f(axesLog(0), script);
    std::string marks;
    for (std::size_t k = 0; k < triggers.size(); ++k) {
        f.writeLog(axesLog(triggers[k]));
        fixture::writeFile(f.commandPath(), "not yet emptied");
        if (k < keys.size() && keys[k] != '-')
            f.keys().press(std::string(1, keys[k]));
        if (!f.cycle())
            return marks + "ended";
        marks += f.commandFile().empty() ? 'P' : '.';
    }
    return marks;
}

}  // namespace

TEST(PollCycle, TriggerTableOverSuccessiveCycles)
{
    struct Case {
        std::vector<int> triggers;
        std::string keys;
        std::string passes;
    };
    const Case cases[] = {
        {{2, 2, 2}, "", "PPP"},
        {{0, 1, 1, 1}, "", ".P.."},
        {{0, 5, 5, 0, 5}, "", ".P..P"},
        {{0, -1}, "", ".P"},
        {{1, 1, 1}, "", "..."},
        {{1, 1, 0, 1}, "", "...P"},
        {{2, 1, 1}, "", "P.."},
        {{2, 0, 1}, "", "P.P"},
        {{0, 2, 2, 0, 0}, "", ".PP.."},
        // space forces one pass in the next cycle, whatever #0 holds
        {{1, 1, 1}, " ", ".P."},
        {{0, 0, 0, 1}, " ", ".P.P"},
        {{3, 3, 3}, "- ", "..P"},
        {{2, 2, 2}, " ", "PPP"},
        // other keys and an upper-case Q are taken and ignored
        {{1, 1, 1}, "Qx\x1b", "..."},
        {{0, 1, 1}, "Q", ".P."},
        // q ends the run at the start of the next cycle: no refresh, no pass
        {{2, 2, 2}, "q", "Pended"},
        {{0, 1}, "q", ".ended"},
    };
    for (const Case& c : cases) {
        std::string triggers;
        for (int t : c.triggers)
            triggers += std::to_string(t) + " ";
        EXPECT_EQ(passesOver("frob\n", c.triggers, c.keys), c.passes)
            << "#0: " << triggers << "keys: \"" << c.keys << "\"";
        // A pass that executes nothing disarms the trigger all the same.
        EXPECT_EQ(passesOver("", c.triggers, c.keys), c.passes)
            << "empty script; #0: " << triggers << "keys: \"" << c.keys << "\"";
    }
}

TEST(PollCycle, OneKeyPerCycle)
{
    HelperFixture f(axesLog(1), "frob\n");
    f.keys().press("x q");
    EXPECT_TRUE(f.cycle());
    EXPECT_EQ(f.keys().taken(), 1u);
    EXPECT_TRUE(f.cycle());
    EXPECT_EQ(f.keys().taken(), 2u);
    EXPECT_TRUE(f.cycle());
    EXPECT_EQ(f.keys().taken(), 3u);
    EXPECT_EQ(f.takeOutput(), "Main Parse Error.\n") << "space forced the third cycle's pass";
    EXPECT_FALSE(f.cycle());
    EXPECT_EQ(f.output(), "");
}

TEST(PollCycle, QClosesTheLogAndTheScriptAndCountsThem)
{
    HelperFixture f(axesLog(2), "frob\n");
    f.keys().press("q");
    EXPECT_TRUE(f.cycle());
    f.writeLog("");  // a refresh now would wait for ever
    EXPECT_FALSE(f.cycle());
    EXPECT_TRUE(f.hasEnded());
    EXPECT_EQ(f.exitStatus(), 2);
    EXPECT_EQ(f.output(), "Main Parse Error.\n");
}

TEST(PollCycle, AKeyPressedWhileTheRefreshWaitsIsReadAfterIt)
{
    HelperFixture f("", "frob\n");
    f.keys().press("q");
    int waits = 0;
    f.helper().log.onWait([&] {
        EXPECT_EQ(f.keys().taken(), 0u) << "no key is read while the refresh waits";
        if (++waits == 1)
            f.appendLog(axesLog(2));
    });
    EXPECT_TRUE(f.cycle()) << "q ends the run only at the start of the next cycle";
    EXPECT_EQ(f.takeOutput(), "Main Parse Error.\n") << "the cycle still ran its pass";
    EXPECT_FALSE(f.cycle());
}

TEST(RunPass, ExecutesEveryLineAndEmptiesTheCommandFile)
{
    const std::string x99(99, 'x');
    HelperFixture f(axesLog(0), "; comment\nfrob\n\n" + x99 + "y\nlast");
    fixture::writeFile(f.commandPath(), "left over\r\n");
    f.pass();
    EXPECT_EQ(f.commandFile(), "");
    EXPECT_EQ(f.takeOutput(),
              "Main Parse Error.\n"    // frob
              "Main Parse Error.\n"    // the first 99 x
              "Main Parse Error.\n"    // y and its line feed
              "Main Parse Error.\n");  // last, without a line feed
    f.pass();
    EXPECT_EQ(f.takeOutput().size(), 4 * std::string("Main Parse Error.\n").size())
        << "every pass starts again at the first line";
}

TEST(RunPass, ACarriageReturnScriptRunsLikeALineFeedOne)
{
    const std::string script = "set #1 5\n  ;c\n\t:label\nset #2 #1+1\n\nfrob\n";
    std::string crlf;
    for (char ch : script)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    HelperFixture lf(axesLog(0), script), cr(axesLog(0), crlf);
    lf.pass();
    cr.pass();
    EXPECT_EQ(cr.output(), lf.output());
    EXPECT_EQ(cr.commandFile(), lf.commandFile());
    EXPECT_EQ(lf.commandFile(), "joyadvaxisx 5\r\njoyadvaxisy 6\r\n");
}

TEST(RunPass, ACommandFileThatCannotBeEmptiedIsNotReported)
{
    HelperFixture f(axesLog(0), "frob\n");
    f.helper().commandFile = f.tempDir().path().string();  // a directory
    f.pass();
    EXPECT_EQ(f.output(), "Main Parse Error.\n");
}

TEST(RunPass, ValuesAPassStoresInSevenToHundredDoNotReachTheNext)
{
    HelperFixture f(axesLog(2), "set #50 #50+5\n");
    ASSERT_TRUE(f.cycle());
    ASSERT_TRUE(f.cycle());
    EXPECT_EQ(f.output(), "Set operation successful:\tempty 5\nSet operation successful:\tempty 5\n");
}

#ifndef _WIN32
// Every report line must reach a pipe at once, however the stream is
// buffered, so a user watching the helper's output sees each line as it
// happens.
TEST(Console, EveryPrintReachesThePipeAtOnce)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* out = fdopen(ends[1], "w");
    ASSERT_NE(out, nullptr);
    static char buffer[4096];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);

    Console console(out);
    console.print("Vostrel Helper Running (Press Q to Quit)\n");
    char got[128] = {};
    ssize_t n = read(ends[0], got, sizeof got - 1);
    EXPECT_EQ(std::string(got, n > 0 ? n : 0), "Vostrel Helper Running (Press Q to Quit)\n");
    std::fclose(out);
    close(ends[0]);
}
#endif

#ifndef _WIN32
// Start-up failures end the run before the keyboard is touched, so the
// whole program can run here. The log is found through the Wine prefix.
// (On Windows the log is the machine's own C:\helper.log; the end-to-end
// cases cover start-up there.)
TEST(StartUp, FailuresPrintTheirMessageAndEndWithZero)
{
    const std::string logError = "Error opening file C:\\HELPER.LOG\n";
    const std::string scriptError = "Error opening readscript.\n";
    struct Case {
        bool logThere;
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {false, {}, logError},
        {false, {"given.vsq"}, logError},
        {true, {}, scriptError},
        {true, {""}, scriptError},
        {true, {"missing.vsq"}, scriptError},
        {true, {"dir"}, scriptError},
        {true, {"given.vsq", "given.vsq"}, scriptError},
        // The options are answered before anything is opened, and only alone.
        {false, {"--version"}, "vostrel-helper " VOSTREL_VERSION "\n"},
        {true, {"--help", "given.vsq"}, scriptError},
    };
    for (const Case& c : cases) {
        fixture::TempDir dir;
        fixture::ChangeDir inside(dir.path());
        std::filesystem::create_directories(dir.path() / "prefix" / "drive_c");
        std::filesystem::create_directories(dir.path() / "dir");
        if (c.logThere)
            fixture::writeFile(dir.file("prefix/drive_c/helper.log"), axesLog(0));
        fixture::writeFile(dir.file("given.vsq"), "frob\n");
        setenv("WINEPREFIX", dir.file("prefix").c_str(), 1);

        std::vector<char*> argv{const_cast<char*>("vostrel-helper")};
        for (const std::string& arg : c.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        int status = runHelper(static_cast<int>(c.args.size() + 1), argv.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want) << c.args.size() << " arguments";
        // A start-up that failed must not look like a run that went well.
        EXPECT_EQ(status, c.want == logError || c.want == scriptError ? STARTFAILED : 0);
    }
    unsetenv("WINEPREFIX");
}
#endif
