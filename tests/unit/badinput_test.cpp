// The catalogue of bad input: scripts and logs that a player or a game can
// hand the helper. Each case says what the helper does with it: the report
// lines it prints, what it writes, or the quiet behaviour that its rules
// give. None may crash it or keep it from ending a pass.
#include <cstdint>
#include <dirent.h>
#include <filesystem>
#include <random>
#include <string>
#include <csignal>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "engine/statements.h"
#include "fixture.h"

using fixture::axesLog;
using fixture::ChangeDir;
using fixture::HelperFixture;
using fixture::listing;

namespace {

using namespace std::string_literals;

const std::string written = "Write operation successful:\t";

// The log every script case runs with: #1 is 3 and #2 is 10.
const std::string axes = axesLog(0, {3, 10, 0, 0, 0, 0});

struct ScriptCase {
    std::string what;
    std::string script;
    std::string console;
    std::string commandFile;
    std::vector<std::string> directories = {};  // made in the working directory first
};

int openDescriptors()
{
#ifdef _WIN32
    // Wine does not count them for us: probe every handle value in turn.
    int count = 0;
    for (std::uintptr_t value = 4; value < (1u << 14); value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
#else
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
#endif
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (int k = 0; k < times; ++k)
        out += text;
    return out;
}

}  // namespace

TEST(BadInput, ScriptLines)
{
    const ScriptCase cases[] = {
        // A NUL ends the line's text; what follows it up to the line feed is dropped.
        {"NUL inside a line", "set #8 5\0 #1+1\nset #9 6\n"s,
         "Set operation successful:\tempty 5\nSet operation successful:\tempty 6\n", "empty 5\r\nempty 6\r\n"},
        {"NUL first on a line", "\0set #8 5\nsend next\n"s, "next\n", ""},
        {"NUL inside a text", "write ab\0cd\n"s, written + "ab\n", "ab\r\n"},
        // Without line feeds the script is one line: its first statement runs,
        // and the carriage returns are white space to it.
        {"CR-only line ends", "set #8 5\rset #9 6\r", "Set operation successful:\tempty 5\n", "empty 5\r\n"},
        // A carriage return inside a text would be a second command to the game.
        {"CR-only line ends in a text", "write a\rwrite b\r",
         "Write returned failure, the text holds the control byte 0x0D (^M).\n", ""},
        // Digits beyond 32 bits wrap around, wherever a number is read.
        {"literal beyond 32 bits", "set #8 4294967301\nset #9 99999999999999999999\nset #10 -2147483649\n",
         "Set operation successful:\tempty 5\nSet operation successful:\tempty 1661992959\n"
         "Set operation successful:\tempty 2147483647\n",
         "empty 5\r\nempty 1661992959\r\nempty 2147483647\r\n"},
        {"operand beyond 32 bits", "set #8 #1+4294967296\nset #9 #2*-4294967297\n",
         "Set operation successful:\tempty 3\nSet operation successful:\tempty -10\n", "empty 3\r\nempty -10\r\n"},
        {"variable number beyond 32 bits", "set #4294967304 1\nwrite #4294967297 [#4294967298]\n",
         "Set operation successful:\tempty 1\n" + written + "3 joyadvaxisy\n", "empty 1\r\n3 joyadvaxisy\r\n"},
        {"if operands beyond 32 bits", "if #4294967297 = 4294967299\nsend holds\nendif\n", "holds\n", ""},
        {"the one quotient that does not fit", "cache #9 -2147483648\nset #8 #9/-1\nset #10 #9%-1\n",
         "Cache operation successful:\tempty -2147483648\nSet operation successful:\tempty -2147483648\n"
         "Set operation successful:\tempty 0\n",
         "empty -2147483648\r\nempty 0\r\n"},
        // Nothing written to a directory; every statement says so, and the pass goes on.
        {"command file a directory", "set #8 5\ncache #9 1\nwrite x\n0 y\nsend z\nsend after\n",
         "Error opening writescript.\nSet operation returned failure.\n"
         "Error opening writescript.\nCache operation returned failure.\n" +
             written + "Error opening file.\n" + written + "Error opening file.\nError opening file.\n"
             "Error opening file.\n",
         "", {"writescript.cfg"}},
        {"slot path a directory", "open #1 w:out\nopen #2 a:out\n1 text\n",
         "Open operation returned failure, unable to open out.\nOpen operation returned failure, unable to open out.\n"
         "Write returned failure, file slot #1 is empty.\n",
         "", {"out"}},
        // The script emptied by its own open: what was read goes on, the next pass finds nothing.
        {"the script truncated while it runs", "open #1 w:readscript.vsq\nsend still here\n",
         "Open operation successful:\treadscript.vsq\nstill here\n", ""},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.what);
        HelperFixture f(axes, c.script);
        ChangeDir cwd(f.tempDir().path());
        for (const std::string& dir : c.directories)
            std::filesystem::create_directory(dir);
        refresh(f.helper().variables, f.helper().log);
        f.pass();
        EXPECT_EQ(f.output(), c.console);
        if (c.directories.empty() || c.directories[0] != "writescript.cfg") {
            EXPECT_EQ(f.commandFile(), c.commandFile);
        }
    }
}

TEST(BadInput, ReadOnlySlotFile)
{
#ifndef _WIN32
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only files";
#endif
    HelperFixture f(axes, "open #1 a:locked.txt\n1 text\n");
    ChangeDir cwd(f.tempDir().path());
    fixture::writeFile("locked.txt", "kept\r\n");
    chmod("locked.txt", 0444);
#ifdef _WIN32
    // Wine run by root writes to it all the same.
    if (std::FILE* probe = std::fopen("locked.txt", "ab")) {
        std::fclose(probe);
        GTEST_SKIP() << "this user writes to read-only files";
    }
#endif
    f.pass();
    EXPECT_EQ(f.output(),
              "Open operation returned failure, unable to open locked.txt.\n"
              "Write returned failure, file slot #1 is empty.\n");
    EXPECT_EQ(fixture::readFile("locked.txt"), "kept\r\n");
}

// Each case's log comes before a complete listing of other values, so the
// refresh ends; a bad line either gives its value or is passed over.
TEST(BadInput, LogLines)
{
    const std::string later = axesLog(1, {61, 62, 63, 64, 65, 66});
    const std::string megabyte(1 << 20, 'x');
    const std::string pieces(99 * 10592, 'y');  // just over 1 MB, in whole pieces
    const struct {
        std::string what;
        std::string log;
        int variable;
        int32_t value;
    } cases[] = {
        {"NUL before the value", "joyadvaxisx     :  \0 5\n"s, 1, 61},
        {"NUL after the value", "joyadvaxisx     :        7\0 junk\n"s, 1, 7},
        {"NUL inside the name", "joyadv\0axisx     :        7\n"s, 1, 61},
        {"NUL first on the line", "\0joyadvaxisx     :        7\n"s, 1, 61},
        {"a 1 MB line, then the listing", megabyte + "\n" + listing("joyadvaxisy", 8), 2, 8},
        {"a 1 MB line ending in a listing line's text", megabyte + "joyadvaxisy     :        8\n", 2, 62},
        {"a listing line's text at a piece boundary", pieces + "joyadvaxisy     :        8\n", 2, 8},
        {"CR-only line ends: only the first listing starts a line",
         listing("joyadvanced", 2).replace(26, 1, "\r") + listing("joyadvaxisx", 5).replace(26, 1, "\r") + "\n", 0, 2},
        {"CR-only line ends: the second is inside the first line",
         listing("joyadvanced", 2).replace(26, 1, "\r") + listing("joyadvaxisx", 5).replace(26, 1, "\r") + "\n", 1, 61},
        {"value beyond 32 bits", listing("joyadvaxisz", 4294967299LL), 3, 3},
        {"value below 32 bits", listing("joyadvaxisz", -2147483649LL), 3, 2147483647},
        // The first 99-character piece holds 74 of the digits: 10^74 - 1 wraps to -1.
        {"a value longer than a piece", "joyadvaxisr     :        " + std::string(100, '9') + "\n", 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HelperFixture f(c.log + later, "");
        refresh(f.helper().variables, f.helper().log);
        EXPECT_EQ(f.helper().variables.value(c.variable), c.value);
    }
}

// A read's name ends at a NUL in the script; in the log a NUL cuts the
// name short. A value too long for its piece is read from the piece.
TEST(BadInput, ReadOverBadLogLines)
{
    HelperFixture f("sv_name\0x      :        4\nsv_name         :        "s + std::string(120, '7') + "\n" +
                        axes,
                    "read #7 sv_name\nread #8 joyadvaxisy\0x\n"s);
    refresh(f.helper().variables, f.helper().log);
    f.pass();
    EXPECT_EQ(f.output(), "Read operation successful:\t#7 as sv_name (1908874353)\n"
                          "Read operation successful:\t#8 as joyadvaxisy (10)\n");
}

TEST(BadInput, OneMegabyteScriptLine)
{
    HelperFixture f(axes, std::string(1 << 20, 'x') + "\nset #8 5\n" + std::string(1 << 20, ' ') + "\n");
    refresh(f.helper().variables, f.helper().log);
    f.pass();
    // 1,048,577 characters with the line feed make 10,592 pieces, each a
    // word no statement takes; a line of blanks is empty in every piece.
    EXPECT_EQ(f.output(), repeated("Main Parse Error.\n", 10592) + "Set operation successful:\tempty 5\n");
}

TEST(BadInput, BinaryFileAsScript)
{
    std::mt19937 generator(20261222);
    std::string bytes(1 << 16, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    // These bytes hold no open statement, so nothing is written beyond the
    // command file.
    ASSERT_EQ(bytes.find("open"), std::string::npos);
    HelperFixture f(axesLog(2), bytes);
    ChangeDir cwd(f.tempDir().path());
    scanLabels(f.helper());
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(f.cycle());
    // The passes end, and every report line is whole.
    ASSERT_FALSE(f.output().empty());
    EXPECT_EQ(f.output().back(), '\n');
    EXPECT_TRUE(fixture::fileExists(f.commandPath()));
}

TEST(BadInput, HundredThousandNestedIfs)
{
    const int depth = 100000;
    const struct {
        std::string what;
        std::string script;
        std::string console;
        int32_t blockDepth;
    } cases[] = {
        {"every block runs", repeated("if #1 = 3\n", depth) + "send deep\n" + repeated("endif\n", depth) + "send out\n",
         "deep\nout\n", 0},
        {"the outer block is skipped whole",
         "if #1 = 4\n" + repeated("if #1 = 3\n", depth - 1) + "send deep\n" + repeated("else\nendif\n", depth) +
             "send out\n",
         "out\n", 0},
        {"no endif at all", repeated("if #1 = 3\n", depth) + "send deep\n", "deep\n", depth},
        {"a skip that meets the end of the script", "if #1 = 4\n" + repeated("if #1 = 3\n", depth), "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HelperFixture f(axes, c.script);
        refresh(f.helper().variables, f.helper().log);
        f.pass();
        EXPECT_EQ(f.output(), c.console);
        EXPECT_EQ(f.helper().blockDepth, c.blockDepth);
    }
}

TEST(BadInput, TenThousandLabels)
{
    std::string script = "goto l5000\n";
    for (int k = 0; k < 10000; ++k)
        script += ":l" + std::to_string(k) + "\n";
    script += "if #8 = 0\ncache #8 1\ngoto l99\nendif\n";
    HelperFixture f(axes, script);
    scanLabels(f.helper());
    std::string startUp = f.takeOutput();
    EXPECT_EQ(f.helper().labelcount, 100);
    EXPECT_NE(startUp.find("Label found: l99 at "), std::string::npos);
    EXPECT_NE(startUp.find("l9999"), std::string::npos) << "an ignored label is reported too";

    refresh(f.helper().variables, f.helper().log);
    f.pass();
    // goto l5000 finds no label and goes on; goto l99 jumps back once.
    EXPECT_EQ(f.output(), "Cache operation successful:\tempty 1\n");
}

// Nine slots at most, in every pass; the files held open are those nine
// however often the lines run.
TEST(BadInput, ThousandOpenLines)
{
    std::string distinct, same;
    for (int k = 0; k < 1000; ++k) {
        distinct += "open #" + std::to_string(k % 9 + 1) + " w:file" + std::to_string(k) + ".txt\n";
        same += "open #1 a:same.txt\n";
    }
    for (const std::string& script : {distinct, same}) {
        HelperFixture f(axes, script);
        ChangeDir cwd(f.tempDir().path());
        const int before = openDescriptors();
        f.pass();
        const int afterOnePass = openDescriptors();
        f.pass();
        f.pass();
        EXPECT_EQ(f.helper().files, MAXFILES);
        EXPECT_EQ(afterOnePass, before + MAXFILES);
        EXPECT_EQ(openDescriptors(), afterOnePass);
    }
}

// The game starts a fresh log while the refresh waits in the middle of a
// long unfinished line: the refresh reads the new log from its start.
TEST(BadInput, LogTruncatedWhileItIsRead)
{
    HelperFixture f(listing("joyadvanced", 1) + std::string(1 << 20, 'z'), "");
    int waits = 0;
    f.helper().log.onWait([&] {
        ++waits;
        if (waits == 1)
            f.writeLog("");
        else if (waits == 2)
            f.writeLog(axesLog(0, {1, 2, 3, 4, 5, 6}).substr(0, 40));
        else if (waits == 3)
            f.writeLog(axesLog(0, {1, 2, 3, 4, 5, 6}));
    });
    refresh(f.helper().variables, f.helper().log);
    EXPECT_EQ(f.helper().variables.value(0), 1) << "the trigger came from the first log";
    EXPECT_EQ(f.helper().variables.value(1), 1);
    EXPECT_EQ(f.helper().variables.value(6), 6);
}

#ifndef _WIN32
namespace {

// The helper built beside this test: build/vostrel-helper for
// build/tests/vostrel-unit-tests.
std::filesystem::path builtHelper()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path().parent_path() / "vostrel-helper";
}

// Starts the helper in dir with its standard input closed and its output
// into a pipe. It is killed by SIGALRM should it outlive the test.
pid_t startWithoutStandardInput(const std::filesystem::path& helper, const std::filesystem::path& dir,
                                int& output)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || dup2(ends[1], STDOUT_FILENO) < 0)
            _exit(127);
        close(ends[0]);
        close(ends[1]);
        setenv("WINEPREFIX", (dir / "prefix").c_str(), 1);
        close(STDIN_FILENO);
        alarm(30);
        execl(helper.c_str(), helper.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    output = ends[0];
    return pid;
}

// Reads the helper's output until it has shown at least count lines "pass",
// or has ended.
int passesSeen(int output, int count)
{
    std::string seen;
    int passes = 0;
    char buffer[4096];
    while (passes < count) {
        ssize_t got = read(output, buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = seen.find('\n')) != std::string::npos) {
            passes += seen.compare(0, end, "pass") == 0;
            seen.erase(0, end + 1);
        }
    }
    return passes;
}

}  // namespace

// Started with its standard input closed, the helper must not take the
// next file it opens, the console log, for its keyboard: the log's bytes
// would be keys, its blanks forced passes and any q an end.
TEST(BadInput, ClosedStandardInputIsNoKeyboard)
{
    const std::filesystem::path helper = builtHelper();
    if (!std::filesystem::exists(helper))
        GTEST_SKIP() << "no helper built beside the tests";
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.path() / "prefix" / "drive_c");
    fixture::writeFile(dir.file("prefix/drive_c/helper.log"), "q\n" + axesLog(2));
    fixture::writeFile(dir.file("readscript.vsq"), "send pass\n");

    int output = -1;
    pid_t pid = startWithoutStandardInput(helper, dir.path(), output);
    ASSERT_GT(pid, 0);
    // With #0 at 2 every cycle runs a pass; a helper that read the log's q
    // as a key ends after the first.
    int passes = passesSeen(output, 50);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(output);
    EXPECT_GE(passes, 50);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the helper ended by itself";
}
#endif
