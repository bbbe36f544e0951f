// The pieces of vostrel-sim: listing lines, the console, the command file
// tracker, the step language and the command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/sim/commandfile.h"
#include "tools/sim/console.h"
#include "tools/sim/files.h"
#include "tools/sim/helper.h"
#include "tools/sim/options.h"
#include "tools/sim/sim.h"
#include "tools/sim/steps.h"
#include "tools/sim/variables.h"

namespace {

using sim::CommandFileTracker;
using sim::GameConsole;
using Lines = std::vector<std::string>;

// ---- listing lines and the log --------------------------------------------

TEST(GameConsoleLog, ListsEveryVariableFirstThenTheOutputWithCrLf)
{
    // foo goes in through variables().set because the console does not create variables from typed
    // names: the bar command below ends as an unknown command instead.
    GameConsole console;
    console.variables().set("foo", 7);
    console.execute("joyadvaxisy 6");
    console.execute("echo hello");
    console.execute("bar 1");
    // A listing line is the name padded to 16 columns, a colon and the value right-aligned in
    // nine. Setting joyadvaxisy answers nothing, so it shows up only as the 6 in the listing,
    // while echo and the unknown command leave their lines below it in the order they ran.
    EXPECT_EQ(console.logContent(),
              "joyadvanced     :        0\r\n"
              "joyadvaxisx     :        0\r\n"
              "joyadvaxisy     :        6\r\n"
              "joyadvaxisz     :        0\r\n"
              "joyadvaxisr     :        0\r\n"
              "joyadvaxisu     :        0\r\n"
              "joyadvaxisv     :        0\r\n"
              "foo             :        7\r\n"
              "hello\r\n"
              "Unknown command \"bar\"\r\n");
}

TEST(GameConsoleLog, KeepsOnlyTheNewestOutputLines)
{
    GameConsole console;
    for (std::size_t i = 0; i < GameConsole::maxOutputLines + 5; ++i)
        console.execute("echo line " + std::to_string(i));
    const std::string log = console.logContent();
    EXPECT_EQ(log.find("line 4\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\nline 5\r\n"), std::string::npos);
    // The limit applies to the output alone, so the variable listing still opens the log after
    // lines were dropped.
    EXPECT_TRUE(log.starts_with("joyadvanced     :        0\r\n"));
}

// ---- console commands -----------------------------------------------------

TEST(GameConsoleExecute, SetsVariablesEchoesAndReportsUnknownCommands)
{
    struct Case {
        const char* command;
        const char* answer;
        const char* variable;  // checked after the command, when not null
        std::int32_t value;
    };
    // The cases share one console and their order counts: the bare joyadvaxisx answers 4 because
    // the first case set it, and the misspelt Joyadvaxisx must leave that 4 alone. Values are read
    // leniently: 12abc gives 12, abc gives 0, and numbers beyond 32 bits stop at the nearest
    // limit. The lowest value is written as -2147483647 - 1 because 2147483648 itself does not fit
    // an int.
    const Case cases[] = {
        {.command = "joyadvaxisx 4", .answer = "", .variable = "joyadvaxisx", .value = 4},
        {.command = "  joyadvaxisy\t-7  ", .answer = "", .variable = "joyadvaxisy", .value = -7},
        {.command = "joyadvaxisz 12abc", .answer = "", .variable = "joyadvaxisz", .value = 12},
        {.command = "joyadvaxisr abc", .answer = "", .variable = "joyadvaxisr", .value = 0},
        {.command = "joyadvaxisu 99999999999", .answer = "", .variable = "joyadvaxisu", .value = 2147483647},
        {.command = "joyadvaxisv -99999999999", .answer = "", .variable = "joyadvaxisv",
         .value = -2147483647 - 1},
        {.command = "joyadvanced 1 2", .answer = "", .variable = "joyadvanced", .value = 1},
        {.command = "joyadvaxisx", .answer = "\"joyadvaxisx\" is \"4\"", .variable = "joyadvaxisx", .value = 4},
        {.command = "Joyadvaxisx 9", .answer = "Unknown command \"Joyadvaxisx\"", .variable = "joyadvaxisx",
         .value = 4},
        {.command = "foo 1", .answer = "Unknown command \"foo\"", .variable = nullptr, .value = 0},
        {.command = "echo hello  world", .answer = "hello  world", .variable = nullptr, .value = 0},
        {.command = "echo", .answer = "", .variable = nullptr, .value = 0},
        {.command = "   ", .answer = "", .variable = nullptr, .value = 0},
    };
    GameConsole console;
    for (const Case& c : cases) {
        EXPECT_EQ(console.execute(c.command), c.answer) << c.command;
        if (c.variable != nullptr) {
            // The result of find is dereferenced unchecked, so a case may name only a variable
            // that the console already has.
            EXPECT_EQ(console.variables().find(c.variable)->value, c.value) << c.command;
        }
    }
    // A refused command must not leave a variable behind, or the next listing would show it.
    EXPECT_EQ(console.variables().find("foo"), nullptr);
}

// ---- the command file -----------------------------------------------------

TEST(CompleteLines, EndAtEachLineFeedAndDropTheCarriageReturnBeforeIt)
{
    // c 3 has no line feed yet, so it may still be half written and is held back.
    EXPECT_EQ(sim::completeLines("a 1\r\nb 2\nc 3"), (Lines{"a 1", "b 2"}));
    EXPECT_EQ(sim::completeLines("\r\n\n"), (Lines{"", ""}));
    EXPECT_EQ(sim::completeLines("a\rb\n"), (Lines{"a\rb"}));
    // A carriage return alone does not complete a line; the line feed may still be on its way.
    EXPECT_EQ(sim::completeLines("a 1\r"), Lines{});
}

// Each look at the file in turn, as the helper's passes leave it.
TEST(CommandFileTracker, RunsEachCompleteLineOncePerPass)
{
    // rewritten tells the tracker that the file was written since the last look, which the content
    // cannot show when the same bytes come back. run holds the lines that this look must hand out.
    struct Look {
        const char* content;
        bool rewritten;
        Lines run;
    };
    // Each look is judged against the one before. Content that extends the old content yields just
    // the newly completed lines, rewritten or not. Content that is shorter or differs within the
    // old part counts as a new pass and runs from the top, as when b 2 turns into b 3. Equal
    // content runs again only when rewritten is true.
    const Look looks[] = {
        {"old 1\r\n", false, {}},                  // the baseline, looked at again
        {"", true, {}},                            // a pass empties the file
        {"a 1\r\n", true, {"a 1"}},
        {"a 1\r\nb 2", true, {}},                  // a line not yet complete
        {"a 1\r\nb 2\r\n", true, {"b 2"}},
        {"a 1\r\nb 2\r\nc 3\n", true, {"c 3"}},    // LF alone ends a line too
        {"a 1\r\nb 2\r\nc 3\n", false, {}},        // nothing happened
        {"a 1\r\nb 2\r\nc 3\n", true, {"a 1", "b 2", "c 3"}},  // emptied and filled again
        {"a 1\r\n", false, {"a 1"}},               // shorter: a later pass
        {"a 1\r\nb 2\r\n", false, {"b 2"}},
        {"a 1\r\nb 3\r\n", false, {"a 1", "b 3"}}, // changed before its end: a later pass
        {"a 1\r\nb 3\r\nc", false, {}},
        {"a 1\r\nb 3\r\nd 4\r\n", false, {"a 1", "b 3", "d 4"}},  // the partial line changed
    };
    CommandFileTracker tracker;
    // Lines in the baseline count as already run, so the first look, at the same content, yields
    // nothing.
    tracker.baseline("old 1\r\n");
    int index = 0;
    for (const Look& look : looks) {
        EXPECT_EQ(tracker.observe(look.content, look.rewritten), look.run) << "look " << index;
        ++index;
    }
}

TEST(CommandFileTracker, BaselineWithAPartialLineRunsOnlyItsCompletion)
{
    CommandFileTracker tracker;
    // The partial b is remembered but not run. Once the rest arrives the tracker must give the
    // whole line b 2, not merely the added 2, and must not repeat a 1.
    tracker.baseline("a 1\r\nb ");
    EXPECT_EQ(tracker.observe("a 1\r\nb 2\r\n", false), Lines{"b 2"});
}

// ---- steps ----------------------------------------------------------------

TEST(ParseStep, ReadsEveryStepAndItsArguments)
{
    sim::Step step;
    std::string error;
    // The blanks and the carriage return at the end are dropped, so a line from a CR LF file
    // parses like any other.
    ASSERT_EQ(sim::parseStep("  wait joyadvaxisy -3 250 \r", step, error), sim::ParseStatus::Step);
    EXPECT_EQ(step.kind, sim::StepKind::Wait);
    EXPECT_EQ(step.name, "joyadvaxisy");
    EXPECT_EQ(step.value, -3);
    EXPECT_EQ(step.ms, 250);

    ASSERT_EQ(sim::parseStep("wait foo 1", step, error), sim::ParseStatus::Step);
    // step still held 250 from the parse above, so -1 proves that a wait without a time resets the
    // field instead of keeping the old one.
    EXPECT_EQ(step.ms, -1);

    struct Case {
        const char* line;
        sim::StepKind kind;
    };
    // 2147483647 is the largest value a step takes, and a_1 shows that digits and underscores are
    // allowed after the first letter of a name.
    for (const Case& c : {Case{"set a_1 2147483647", sim::StepKind::Set},
                          Case{"pulse", sim::StepKind::Pulse},
                          Case{"expect joyadvanced 1", sim::StepKind::Expect},
                          Case{"sleep 0", sim::StepKind::Sleep}, Case{"show", sim::StepKind::Show},
                          Case{"help", sim::StepKind::Help}, Case{"\tquit", sim::StepKind::Quit}}) {
        ASSERT_EQ(sim::parseStep(c.line, step, error), sim::ParseStatus::Step) << c.line << error;
        EXPECT_EQ(step.kind, c.kind) << c.line;
    }
    // Nothing is a status apart from Error, so blank lines and comments can be skipped without a
    // message.
    for (const char* nothing : {"", "   ", "# a comment", "  #pulse"})
        EXPECT_EQ(sim::parseStep(nothing, step, error), sim::ParseStatus::Nothing) << nothing;
}

TEST(ParseStep, SaysWhatIsWrongWithABadStep)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // Unlike the console, which cuts a number short or holds it at a limit, a step refuses 1.5 and
    // 2147483648 outright. echo is refused as a name because the console takes it as a command, so
    // setting such a variable would only print text.
    const Case cases[] = {
        {"frobnicate 1", "unknown step \"frobnicate\""},
        {"pulse now", "expected: pulse"},
        {"expect joyadvaxisx", "expected: expect NAME VALUE"},
        {"wait a 1 2 3", "expected: wait NAME VALUE [MS]"},
        {"set 9x 1", "not a console variable name: \"9x\""},
        {"set echo 1", "not a console variable name: \"echo\""},
        {"set x 1.5", "not a 32-bit integer: \"1.5\""},
        {"set x 2147483648", "not a 32-bit integer: \"2147483648\""},
        {"sleep -1", "not a number of milliseconds: \"-1\""},
        {"wait x 1 soon", "not a number of milliseconds: \"soon\""},
    };
    for (const Case& c : cases) {
        sim::Step step;
        std::string error;
        EXPECT_EQ(sim::parseStep(c.line, step, error), sim::ParseStatus::Error) << c.line;
        // Only the start is compared, so a message may go on with further help after the expected
        // text.
        EXPECT_TRUE(error.starts_with(c.error)) << c.line << " gave: " << error;
    }
}

TEST(ParseStep, AFileStepTakesThePathAndTheRestOfTheLineWithEscapes)
{
    struct Case {
        const char* line;
        const char* path;
        // A std::string rather than a C string, since the bytes of a file step may include NUL.
        std::string bytes;
    };
    // The doubled backslashes reach the parser as single ones. In the second case the first word
    // is the step and the second the path, and the blanks at the line's end are not part of the
    // text. The third needs the explicit length 3, because its first byte is NUL and would
    // otherwise end the string at once. A path with no text gives an empty file.
    const Case cases[] = {
        {"file axes.log x=5 y=0\\r\\nx=5 y=8\\r\\n", "axes.log", "x=5 y=0\r\nx=5 y=8\r\n"},
        {"  file  file   a\\tb\\\\c  ", "file", "a\tb\\c"},
        {"file out.txt \\x00\\x41\\xfF", "out.txt", std::string("\0A\xff", 3)},
        {"file empty.txt", "empty.txt", ""},
    };
    for (const Case& c : cases) {
        sim::Step step;
        std::string error;
        ASSERT_EQ(sim::parseStep(c.line, step, error), sim::ParseStatus::Step) << c.line << error;
        EXPECT_EQ(step.kind, sim::StepKind::File);
        EXPECT_EQ(step.name, c.path) << c.line;
        EXPECT_EQ(step.text, c.bytes) << c.line;
        // The escaped form has to fit on one line and between quotes, so line ends, tabs and
        // quotes may not appear raw in it.
        EXPECT_EQ(sim::escaped(step.text).find_first_of("\r\n\t\""), std::string::npos);
        std::string back;
        // Escaping and unescaping must return the same bytes, including NUL and 0xFF.
        EXPECT_TRUE(sim::unescaped(sim::escaped(step.text), back, error));
        EXPECT_EQ(back, c.bytes) << c.line;
    }
    // In turn: no path, an unknown escape, a backslash with nothing after it, one hex digit where
    // two are needed, and a digit that is not hex.
    for (const char* bad : {"file", "file a \\q", "file a x\\", "file a \\x4", "file a \\xg0"}) {
        sim::Step step;
        std::string error;
        EXPECT_EQ(sim::parseStep(bad, step, error), sim::ParseStatus::Error) << bad;
    }
}

TEST(ParseScenario, NumbersStepsByFileLineAndNamesTheFirstBadOne)
{
    std::vector<sim::ScenarioStep> steps;
    std::string error;
    ASSERT_TRUE(sim::parseScenario("# demo\r\n\r\nset joyadvaxisx 3\r\n  pulse  \nquit", "demo.scn",
                                   steps, error));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].lineNumber, 3);
    EXPECT_EQ(steps[1].lineNumber, 4);
    EXPECT_EQ(steps[1].text, "pulse");
    EXPECT_EQ(steps[2].lineNumber, 5);

    steps.clear();
    EXPECT_FALSE(sim::parseScenario("pulse\n\nwait joyadvaxisy\n", "demo.scn", steps, error));
    // The message is built from the file name, the line, the step's text and the reason parseStep
    // gave. The empty second line counts, hence 3.
    EXPECT_EQ(error, "demo.scn:3: wait joyadvaxisy: expected: wait NAME VALUE [MS]");
}

TEST(ParseScenario, TheExampleShippedWithTheToolIsValid)
{
    std::string content;
    ASSERT_TRUE(sim::readFile(VOSTREL_SIM_EXAMPLE, content));
    std::vector<sim::ScenarioStep> steps;
    std::string error;
    EXPECT_TRUE(sim::parseScenario(content, "example.scn", steps, error)) << error;
    // A file of nothing but comments would parse without error too, so the example must also yield
    // a step.
    EXPECT_FALSE(steps.empty());
}

// ---- command line ---------------------------------------------------------

TEST(ParseOptions, ReadsPathsTimesAndStartingValues)
{
    // Both spellings of an option are mixed here, the value as the next argument and after an
    // equals sign. An argument without dashes that holds an equals sign is a starting value, and
    // its name need not be one of the console's own, as extra_var shows.
    const char* argv[] = {"vostrel-sim", "--log", "/x/helper.log", "--cfg=/y/w.cfg", "--scenario",
                          "s.scn", "--hold", "0", "--hold-reads=8", "--hold-max", "300",
                          "--timeout", "900", "--helper", "h", "--script=x.vsq", "joyadvanced=1",
                          "extra_var=-4"};
    sim::Options options;
    std::string error;
    ASSERT_TRUE(sim::parseOptions(static_cast<int>(std::size(argv)), argv, options, error)) << error;
    EXPECT_EQ(options.settings.logPath, "/x/helper.log");
    EXPECT_EQ(options.settings.cfgPath, "/y/w.cfg");
    EXPECT_EQ(options.scenarioPath, "s.scn");
    EXPECT_EQ(options.settings.holdMs, 0);
    EXPECT_EQ(options.settings.holdReads, 8);
    EXPECT_EQ(options.settings.holdMaxMs, 300);
    EXPECT_EQ(options.settings.waitMs, 900);
    EXPECT_EQ(options.helperPath, "h");
    EXPECT_EQ(options.scriptPath, "x.vsq");
    using Pair = std::pair<std::string, std::int32_t>;
    // The pairs keep the order of the command line.
    EXPECT_EQ(options.variables, (std::vector<Pair>{{"joyadvanced", 1}, {"extra_var", -4}}));
}

TEST(ParseOptions, RefusesWhatItDoesNotKnow)
{
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // The first two cases fix the order of the checks: a missing value is reported before the
    // option's name is looked up. The last one depends on two options together, as a script is of
    // use only to a helper that the sim starts.
    const Case cases[] = {
        {{"--frob"}, "option --frob needs a value"},
        {{"--frob", "1"}, "unknown option --frob"},
        {{"--log"}, "option --log needs a value"},
        {{"--log="}, "option --log needs a path"},
        {{"--hold", "soon"}, "option --hold needs a number, not \"soon\""},
        {{"--hold-max=-5"}, "option --hold-max needs a number, not \"-5\""},
        {{"script.vsq"}, "unexpected argument \"script.vsq\""},
        {{"9lives=1"}, "not a console variable name: \"9lives\""},
        {{"joyadvanced=on"}, "not a 32-bit integer in \"joyadvanced=on\""},
        {{"--helper="}, "option --helper needs a path"},
        {{"--script", "a.vsq"}, "option --script needs --helper"},
    };
    for (const Case& c : cases) {
        // The parser skips the first entry as the program's name. No null pointer follows the last
        // argument, so the count alone marks the end.
        std::vector<const char*> argv{"vostrel-sim"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        sim::Options options;
        std::string error;
        EXPECT_FALSE(sim::parseOptions(static_cast<int>(argv.size()), argv.data(), options, error))
            << c.args[0];
        EXPECT_EQ(error, c.error);
    }
}

// ---- the helper beside the sim --------------------------------------------

// The helper's files are fixed by its system: the sim's own paths must be
// those, and reach it through where it runs and what it is given.
TEST(PlanHelper, RunsTheHelperWhereTheCommandFileIsOnTheSimsLog)
{
    namespace fs = std::filesystem;
    sim::Settings settings;
    settings.cfgPath = (fs::path("game") / "writescript.cfg").string();
#ifdef _WIN32
    // The drive letter's case, the slash and the file name's case all differ from the usual
    // spelling, and the path must still be taken for the helper's log.
    settings.logPath = "c:/HELPER.log";
#else
    // The folder that holds drive_c is the Wine prefix, so the helper must be given prefix as
    // WINEPREFIX for its own log path to lead here.
    settings.logPath = "prefix/drive_c/helper.log";
#endif
    sim::HelperLaunch launch;
    std::string error;
    // The helper runs in the game folder, so relative paths given to the sim would point elsewhere
    // from there. Program, script and prefix are therefore made absolute against the sim's own
    // folder and tidied: bin/.. disappears.
    ASSERT_TRUE(sim::planHelper("bin/../vostrel-helper", "my.vsq", settings, launch, error))
        << error;
    EXPECT_EQ(launch.program, (fs::current_path() / "vostrel-helper").string());
    EXPECT_EQ(launch.arguments, std::vector<std::string>{(fs::current_path() / "my.vsq").string()});
    EXPECT_EQ(launch.directory, (fs::current_path() / "game").string());
#ifndef _WIN32
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(launch.environment,
              (std::vector<Pair>{{"WINEPREFIX", (fs::current_path() / "prefix").string()}}));
#endif

    ASSERT_TRUE(sim::planHelper("vostrel-helper", "", settings, launch, error));
    // A bare name without a folder is passed on as it stands, and an empty script adds no
    // argument.
    EXPECT_EQ(launch.program, "vostrel-helper");
    EXPECT_TRUE(launch.arguments.empty());

    // Wrong in turn by the file name, the folder and the drive. Each try works on a copy of
    // settings, so nothing but the log path can cause the refusal.
    for (const char* log : {"drive_c/other.log", "elsewhere/helper.log", "D:\\helper.log"}) {
        sim::Settings wrong = settings;
        wrong.logPath = log;
        EXPECT_FALSE(sim::planHelper("h", "", wrong, launch, error)) << log;
        EXPECT_TRUE(error.starts_with("with --helper the console log must be")) << error;
    }
    // settings still holds the accepted log path, so this refusal comes from the command file's
    // name.
    settings.cfgPath = "commands.cfg";
    EXPECT_FALSE(sim::planHelper("h", "", settings, launch, error));
    EXPECT_EQ(error, "with --helper the command file must be named writescript.cfg, as the "
                     "helper writes it, not commands.cfg");
}

// VOSTREL_LOG (read once, into namedLog) names the helper's log, so the
// sim's must be that file, and the helper, which runs in the command
// file's folder, is given it whole and no Wine prefix.
TEST(PlanHelper, HandsTheHelperTheLogThatVostrelLogNames)
{
    namespace fs = std::filesystem;
    sim::Settings settings;
    settings.cfgPath = (fs::path("game") / "writescript.cfg").string();
    // Spelt differently from namedLog on purpose: the two are compared after logs/.. is resolved,
    // not as text.
    settings.logPath = "logs/../own.log";
    settings.namedLog = "own.log";
    sim::HelperLaunch launch;
    std::string error;
    EXPECT_TRUE(sim::planHelper("vostrel-helper", "", settings, launch, error)) << error;
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(launch.environment, (std::vector<Pair>{{"VOSTREL_LOG", (fs::current_path() / "own.log").string()}}));

    // This path is right when namedLog is empty, as the test before shows, but a named log takes
    // its place.
    settings.logPath = "prefix/drive_c/helper.log";
    EXPECT_FALSE(sim::planHelper("vostrel-helper", "", settings, launch, error));
    EXPECT_EQ(error, "with --helper the console log must be own.log, which VOSTREL_LOG names for the helper, not "
                     "prefix/drive_c/helper.log");
}

// Paths come in UTF-8 on every system; on Windows the file system library
// would take their bytes for characters one by one.
TEST(PlanHelper, GivesNamesBeyondAsciiInUtf8)
{
    namespace fs = std::filesystem;
    // Builds the expected path by way of char8_t, which the library reads and returns as UTF-8 on
    // every system, then copies the bytes unchanged into a std::string. Calling string() instead
    // would go through the narrow encoding on Windows.
    const auto here = [](const char8_t* name) {
        const std::u8string text = (fs::current_path() / name).lexically_normal().u8string();
        return std::string(text.begin(), text.end());
    };
    sim::Settings settings;
    settings.cfgPath = "игра/writescript.cfg";
#ifdef _WIN32
    settings.logPath = "C:\\helper.log";
#else
    settings.logPath = "префикс/drive_c/helper.log";
#endif
    sim::HelperLaunch launch;
    std::string error;
    ASSERT_TRUE(sim::planHelper("bin/помощник", "сценарий.vsq", settings, launch, error)) << error;
    EXPECT_EQ(launch.directory, here(u8"игра"));
    EXPECT_EQ(launch.program, here(u8"bin/помощник"));
    EXPECT_EQ(launch.arguments, std::vector<std::string>{here(u8"сценарий.vsq")});
}

// ---- the command file seen by a running game ------------------------------

// Plays the helper's side of the command file step by step: a pass empties
// the file, each statement opens it, appends one line and closes it.
class SimCommandFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps test runs at the same time out of each other's files. drive_c is
        // not created here, so making the log's folder is left to the sim.
        dir = std::filesystem::temp_directory_path() /
              ("vostrel-sim-unit-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(std::filesystem::create_directories(dir));
        settings.logPath = (dir / "drive_c" / "helper.log").string();
        settings.cfgPath = (dir / "writescript.cfg").string();
        out = std::tmpfile();
        ASSERT_NE(out, nullptr);
    }
    // GoogleTest calls this even when an assertion in SetUp failed, so out may still be null here,
    // and fclose does not accept null.
    void TearDown() override
    {
        if (out != nullptr)
            std::fclose(out);
        // With an error code remove_all reports a failure instead of throwing out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Opening with wb empties the file even though no bytes are written, which is how a pass
    // begins.
    void startPass() { append("wb", ""); }
    void append(const std::string& line) { append("ab", line); }
    // Binary modes keep the CR LF as given; text mode on Windows would add another carriage
    // return. The file is closed after each call, so every statement is a separate write for the
    // sim to notice.
    void append(const char* mode, const std::string& text)
    {
        std::FILE* file = std::fopen(settings.cfgPath.c_str(), mode);
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // Counts whole lines of the log. It returns a value, so it can use only EXPECT; the ASSERT
    // macros need a void function.
    int count(const std::string& line)
    {
        std::string log;
        EXPECT_TRUE(sim::readFile(settings.logPath, log));
        int found = 0;
        // The search moves on by one character, not past the match, because neighbouring lines
        // share a line end: in CR LF A CR LF A CR LF the second match starts at the CR LF that
        // closes the first.
        for (std::size_t at = log.find("\r\n" + line + "\r\n"); at != std::string::npos;
             at = log.find("\r\n" + line + "\r\n", at + 1))
            ++found;
        return found;
    }

    std::filesystem::path dir;
    sim::Settings settings;
    std::FILE* out = nullptr;
};

TEST_F(SimCommandFile, RunsANewPassOfIdenticalContentAgain)
{
    // Written before start, so it belongs to the baseline and must not run in the new game.
    append("echo stale\r\n");  // left by an earlier run
    sim::Sim game(settings, GameConsole(), out);
    std::string error;
    ASSERT_TRUE(game.start(error)) << error;
    game.service();
    EXPECT_EQ(count("stale"), 0);

    startPass();
    append("echo A\r\n");
    game.service();
    EXPECT_EQ(count("A"), 1);
    // Nothing was written since the last look, so A must not run a second time.
    game.service();
    EXPECT_EQ(count("A"), 1);

    // This continues the same pass: the file has changed, but A was already run and only B is new.
    append("echo B\r\n");
    game.service();
    EXPECT_EQ(count("A"), 1);
    EXPECT_EQ(count("B"), 1);

    // The next pass writes the same lines before the game looks again.
    if (!game.watchingReads())
        GTEST_SKIP() << "no file events here: a rewrite within one clock tick is not seen";
    // Emptying and refilling happen between two looks, so the sim finds exactly the bytes it saw
    // before. Only the file events tell it that a new pass took place, and both lines must then
    // run again, taking each count from 1 to 2.
    startPass();
    append("echo A\r\n");
    append("echo B\r\n");
    game.service();
    EXPECT_EQ(count("A"), 2);
    EXPECT_EQ(count("B"), 2);
    // The rewrite was used up by the look before, so a further look without new writes leaves the
    // counts alone.
    game.service();
    EXPECT_EQ(count("A"), 2);
}

}  // namespace
