#include "engine/game.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "engine/report.h"
#include "platform/launch.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "text/controls.h"

namespace {

// A log written this little before the launch may be the game's own: file
// systems keep coarse times (FAT two seconds).
constexpr int LOGSLACKSECONDS = 2;
// How often the look-up of a log not yet there is made again, at most.
constexpr int LOGLOOKMS = 250;

const char* const GAMEUSAGE =
    "vostrel-helper: --game needs the game's command after --:\n"
    "  vostrel-helper --game [--dir FOLDER] [--report FILE] [--write-folder FOLDER]...\n"
    "                 [SCRIPT] -- COMMAND [ARGUMENT...]\n";

}  // namespace

bool splitGameLine(int argc, char** argv, int first, GameLine& line)
{
    int k = first;
    for (; k < argc && std::string_view(argv[k]) != "--"; ++k)
        line.helper.emplace_back(argv[k]);
    if (k >= argc - 1)
        return false;
    line.command.assign(argv + k + 1, argv + argc);
    return true;
}

SideOptions readSideOptions(const std::vector<std::string>& words)
{
    SideOptions options;
    bool scriptNamed = false;
    for (std::size_t k = 0; k < words.size() && options.problem.empty(); ++k) {
        const std::string& word = words[k];
        const bool valued = word == "--report" || word == "--dir" || word == WRITEFOLDEROPTION;
        if (valued && k + 1 >= words.size()) {
            options.problem = word + " needs a value";
        } else if (word == WRITEFOLDEROPTION) {
            options.writeFolders.push_back(words[++k]);
        } else if (valued) {
            (word == "--report" ? options.report : options.dir) = words[++k];
        } else if (word.size() > 1 && word[0] == '-') {
            options.problem = "unknown option " + word + " before --";
        } else if (scriptNamed) {
            options.problem = "a second script, " + word + ", before --";
        } else {
            options.script = word;
            scriptNamed = true;
        }
    }
    return options;
}

std::string reportPath(const SideOptions& options, bool onConsole)
{
    if (options.report.empty() && onConsole)
        return "";
    const std::string name = options.report.empty() ? REPORTFILE : options.report;
    const std::filesystem::path path = platform::systemPath(name);
    if (options.dir.empty() || path.is_absolute())
        return name;
    return platform::utf8(platform::systemPath(options.dir) / path);
}

bool isGameLaunch(int argc, char** argv)
{
    return argc >= 2 && std::string_view(argv[1]) == GAMEOPTION;
}

bool isSideOfGame(int argc, char** argv)
{
    return argc >= 3 && std::string_view(argv[1]) == SIDEOPTION;
}

namespace {

// A line end or other control character in a word would break the report
// into lines it does not have.
std::string shownWord(const std::string& word)
{
    bool plain = !word.empty();
    std::string shown = "\"";
    for (unsigned char c : word) {
        char escaped[8];
        if (c < 0x20 || c == 0x7f) {
            std::snprintf(escaped, sizeof escaped, c == '\n' ? "\\n" : "\\x%02X", c);
            shown += escaped;
        } else {
            shown += c == '"' || c == '\\' ? std::string("\\") + static_cast<char>(c)
                                            : std::string(1, static_cast<char>(c));
        }
        plain = plain && c > 0x20 && c != 0x7f && c != '"' && c != '\'' && c != '\\';
    }
    return plain ? word : shown + "\"";
}

// The game's command as a player would type it, for the report.
std::string shownCommand(const std::vector<std::string>& command)
{
    std::string shown;
    for (const std::string& word : command) {
        if (!shown.empty())
            shown += ' ';
        shown += shownWord(word);
    }
    return shown;
}

std::string now()
{
    const std::time_t clock = std::time(nullptr);
    const std::tm* utc = std::gmtime(&clock);
    char text[32] = "an unknown time";
    if (utc != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    return text;
}

// The report's first lines: when and how the run began.
void beginReport(ReportFile& report, const GameLine& line, const SideOptions& options)
{
    std::error_code error;
    report.write("Vostrel Helper " VOSTREL_VERSION " started beside the game on " + now() + "\n");
    report.write("game: " + shownCommand(line.command) + "\n");
    report.write("helper's folder: " + platform::utf8(std::filesystem::current_path(error)) + "\n");
    report.write("script: " + options.script + "\n");
    report.write("report: " + report.path() + ", the older half in " + oldReportPath(report.path()) +
                 ", " + std::to_string(REPORTBOUND / (1024 * 1024)) + " MB in all\n");
}

// What the launcher cannot leave to its side: a game that did not start,
// a side that did not. On standard error, and in the report.
void tellFailure(const GameLine& line, const std::string& text)
{
    std::fputs(showControls("vostrel-helper: " + text + "\n").c_str(), stderr);
    std::fflush(stderr);
    const SideOptions options = readSideOptions(line.helper);
    const std::string path = reportPath(options, platform::showsOnConsole(stderr));
    if (path.empty())
        return;
    ReportFile report(path);
    if (report.begin()) {
        beginReport(report, line, options);
        report.write("vostrel-helper: " + text + "\n");
    }
}

int sideMain(int argc, char** argv)
{
    return runBesideGame(argc, argv);
}

std::vector<std::string> sideArguments(const char* program, const std::string& gameId,
                                       const GameLine& line)
{
    std::vector<std::string> words{program, SIDEOPTION, gameId};
    words.insert(words.end(), line.helper.begin(), line.helper.end());
    words.emplace_back("--");
    words.insert(words.end(), line.command.begin(), line.command.end());
    return words;
}

}  // namespace

int launchGame(int argc, char** argv)
{
    GameLine line;
    if (!splitGameLine(argc, argv, 2, line)) {
        std::fputs(GAMEUSAGE, stderr);
        return 2;
    }
    platform::Game game;
    std::string error;
    int status = 0;
    if (!game.start(line.command, error, status)) {
        tellFailure(line, "the game " + line.command[0] + " could not be started: " + error);
        return status;
    }
    platform::HelperSide side;
    if (!side.start(sideArguments(argv[0], game.id(), line), sideMain, error))
        tellFailure(line, "the helper could not be started beside the game: " + error);
    const platform::GameEnd end = game.wait();
    side.end((platform::ENDGRACESECONDS + 1) * 1000);
    return platform::passedOn(end);
}

namespace {

// Beside the game the log may come later: the game makes it as it starts,
// or rewrites the one its last run left. Waits, while the game runs, for
// the look-up to find a file written since the launch. False when the run
// ended first.
bool awaitLog(Console& console, long long launched)
{
    platform::LogLocation where = platform::lookUpConsoleLog();
    platform::FileWatch watch(where.path);
    bool told = false;
    for (;;) {
        const platform::FileStamp stamp = platform::stampOf(where.path);
        if (stamp.exists && stamp.written >= launched)
            return true;
        if (platform::endRequested())
            return false;
        if (!told)
            console.print("Waiting for the game to write its console log, " + where.path + ".\n");
        told = true;
        watch.wait(LOGLOOKMS);
        const std::string before = where.path;
        where = platform::lookUpConsoleLog();
        if (where.path != before)
            watch.watchInstead(where.path);
    }
}

bool scriptOpens(const std::string& path)
{
    std::FILE* script = platform::openRegular(path);
    if (script == nullptr)
        return false;
    std::fclose(script);
    return true;
}

std::string workIn(const std::string& dir)
{
    std::error_code error;
    if (!dir.empty())
        std::filesystem::current_path(platform::systemPath(dir), error);
    return error ? "--dir " + dir + ": " + error.message() : "";
}

}  // namespace

namespace {

// The side's options, and its folder entered: from here on the paths in
// them are taken from there.
SideOptions enterSide(const GameLine& line)
{
    SideOptions options = readSideOptions(line.helper);
    if (options.problem.empty())
        options.problem = workIn(options.dir);
    options.dir.clear();
    return options;
}

// The report, when there is to be one, begun and taking every line.
std::unique_ptr<ReportFile> beginCopy(Console& console, const GameLine& line,
                                      const SideOptions& options)
{
    const std::string path = reportPath(options, platform::showsOnConsole(stdout));
    if (path.empty())
        return nullptr;
    auto report = std::make_unique<ReportFile>(path);
    if (!report->begin())
        return nullptr;
    beginReport(*report, line, options);
    console.copyTo(report.get());
    return report;
}

// Whatever keeps the helper from running, the game runs on without it.
int runSide(Console& console, const SideOptions& options, long long launched, ReportFile* report,
            bool& ended)
{
    if (!options.problem.empty()) {
        console.print("vostrel-helper: " + options.problem + "; the game runs without the helper.\n");
        return 2;
    }
    if (!scriptOpens(options.script)) {
        console.print(SCRIPTOPENERROR);
        return STARTFAILED;
    }
    ended = !awaitLog(console, launched);
    if (ended) {
        console.print("The game ended before it wrote its console log.\n");
        return 0;
    }
    if (report != nullptr)
        report->write("console log: " + platform::consoleLogPath() + "\n");
    StartedHelper started = startHelper(console, options.script.c_str(), options.writeFolders);
    if (started.helper == nullptr)
        return STARTFAILED;
    const int status = runCycles(*started.helper);
    console.print("Vostrel Helper ended: " + std::to_string(status) + " files closed.\n");
    ended = true;
    return status;
}

}  // namespace

int runBesideGame(int argc, char** argv, bool* ended)
{
    const long long launched = platform::fileClockSecondsAgo(LOGSLACKSECONDS);
    platform::watchForEnd(platform::EndOn::Termination);
    GameLine line;
    splitGameLine(argc, argv, 3, line);
    // A game that cannot be followed is one that has gone.
    if (!platform::endWithGame(argv[2]))
        platform::requestEnd();
    const SideOptions options = enterSide(line);
    Console console(stdout);
    std::unique_ptr<ReportFile> report = beginCopy(console, line, options);
    bool endedWell = false;
    const int status = runSide(console, options, launched, report.get(), endedWell);
    if (ended != nullptr)
        *ended = endedWell;
    return status;
}
