#include "engine/loop.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/cli.h"
#include "engine/reader.h"
#include "engine/statements.h"
#include "platform/platform.h"
#include "platform/logplace.h"
#include "platform/terms.h"

void followScript(Helper& helper, std::string path)
{
    helper.scriptPath = std::move(path);
    helper.scriptNames = std::make_unique<platform::NameWatch>(helper.scriptPath);
}

namespace {

// A link in its place, as a script pack can carry, would have the game's
// commands written into, and its target emptied, wherever it points.
void emptyCommandFile(Helper& helper)
{
    platform::Opened commands = helper.disk->openCommandFile(helper.commandFile, platform::WriteMode::Empty);
    if (commands.file != nullptr)
        commands.file->close();
    else if (!commands.refusal.empty())
        helper.console.print(helper.commandFile + " is a link: the helper writes no command through it. "
                             "Delete it, and the next pass makes the file.\n");
}

}  // namespace

// The player may have edited the script since the last pass, or saved it
// by renaming a new file over it.
void runPass(Helper& helper)
{
    if (helper.scriptNames != nullptr)
        followPath(helper.script, helper.scriptPath, *helper.scriptNames,
                   [&helper](const std::string& path) { return helper.disk->openScript(path); });
    rescanLabels(helper);
    emptyCommandFile(helper);
    helper.script.seek(0);
    PassObserver* observer = helper.observer;
    if (observer != nullptr)
        observer->passBegins();
    for (;;) {
        long long at = 0;
        if (!readScriptLine(helper.script, helper.line, at))
            break;
        if (observer != nullptr)
            observer->statement(at);
        executeStatement(helper);
        helper.armed = helper.forced = false;
        if (observer != nullptr && observer->endPass())
            break;
    }
    helper.armed = helper.forced = false;
}

namespace {

// Returns whether a pass ran.
bool decideTrigger(Helper& helper)
{
    // A trigger of 0 arms the helper, and the next nonzero value fires it once. For the values 0,
    // 1, 1, 0, 1 passes run at the second and fifth cycle, because the pass at the second clears
    // armed and only the later 0 sets it again. A trigger of 2 needs no arming and runs a pass
    // every cycle.
    int32_t trigger = helper.variables.continueval.value;
    if (trigger == 0 && !helper.forced) {
        helper.armed = true;
    } else if (helper.armed || trigger == 2) {
        runPass(helper);
        return true;
    }
    return false;
}

// Returns whether a key was read.
bool takeKey(Helper& helper, KeySource& keys)
{
    if (!keys.keyWaiting())
        return false;
    int key = keys.readKey();
    if (key == ' ') {
        // Both flags are needed: forced gets past the test for a trigger of 0, and armed then lets
        // the pass run.
        helper.forced = helper.armed = true;
    } else if (key == 'q') {
        helper.quitRequested = helper.forced = helper.armed = true;
    }
    // True for keys without a meaning too, so the cycle does not go to sleep and the next one
    // looks for further keys.
    return true;
}

class KeyboardKeys : public KeySource {
public:
    bool keyWaiting() override { return keyboard.keyWaiting(); }
    int readKey() override { return keyboard.readKey(); }
    const platform::Keyboard* wakingKeyboard() const override { return &keyboard; }

private:
    platform::Keyboard keyboard;
};

// What --help prints: enough to start it beside a game; the man page has
// the rest. Each system's reader is shown the names of their own: the
// variables as their shell writes them, and where the guides are.
const char* const USAGE =
    "usage: vostrel-helper [--write-folder FOLDER]... [SCRIPT]\n"
    "       vostrel-helper --game [--dir FOLDER] [--report FILE]\n"
    "                      [--write-folder FOLDER]... [SCRIPT] -- COMMAND [ARG...]\n"
    STANDARD_OPTIONS_USAGE("vostrel-helper")
    "Runs SCRIPT (readscript.vsq when none is named) once each time joyadvanced\n"
    "flips in the game's console log, and writes the commands the script makes\n"
    "into writescript.cfg for the game to execute. A script named like one of\n"
    POSIX_OR_WINDOWS(
        "the options is given with its folder: ./--help.\n",
        "the options is given with its folder: .\\--help.\n")
    "\n"
    "A script writes files (open) only in the folder the helper runs in and its\n"
    "subfolders, by a path such as out.txt or logs/out.txt, so that a script from\n"
    "someone else cannot reach your other files.\n"
    "  --write-folder FOLDER  lets the script write in FOLDER too, by paths that\n"
    "                    begin with FOLDER as you wrote it here; give it once for\n"
    "                    each folder\n"
    "\n"
    "Beside the game: --game starts COMMAND, the game, first and as it is, runs\n"
    "the helper while it runs, waiting for its console log, and ends with it,\n"
    "with its exit status. As a Steam launch option:\n"
    POSIX_OR_WINDOWS(
        "  vostrel-helper --game -- %command%\n",
        "  \"C:\\Tools\\vostrel-helper\\vostrel-helper.exe\" --game -- %command%\n")
    "  --dir FOLDER      the helper's folder, for the script, writescript.cfg and\n"
    "                    the report; else the game's working folder\n"
    "  --report FILE     every line the helper prints also goes to FILE; without\n"
    "                    it, when no terminal shows them, to vostrel-report.txt\n"
    "                    (the older half in vostrel-report.old.txt, 8 MB in all)\n"
    "\n"
    "Keys:\n"
    "  space             run one pass in the next cycle, whatever the trigger says\n"
    "  q                 quit; the exit status is the number of files closed\n"
    "\n"
    "Files:\n"
    "  C:\\helper.log     the console log the game writes, looked for in order:\n"
    LOG_LOOKUP_STEPS

    "  writescript.cfg   in the working directory: emptied by every pass, then\n"
    "                    filled with the commands for the game\n"
    "  readscript.vsq    in the working directory: the script when none is named\n"
    "\n"
    "Exit status: 1 when the log or the script cannot be opened; after q (or\n"
    POSIX_OR_WINDOWS(
        "TERM, INT or HUP, which end it as q does), the number of files closed,\n",
        "Ctrl+C, Ctrl+Break or closing the window, which end it as q does), the\n"
        "number of files closed,\n")
    "never below 2. With --game: the game's exit status"
    POSIX_OR_WINDOWS(
        " (128 + N for a game\n"
        "killed by signal N), 127 when it cannot be found, 126 when it cannot be\n"
        "started, 2 without COMMAND.\n",
        ", 127 when it cannot\n"
        "be found, 126 when it cannot be started, 2 without COMMAND.\n")
    "\n"
    POSIX_OR_WINDOWS(
        "More in vostrel-helper(1) and the guide to the script language,\n"
        "language.md.\n",
        "More in the guides beside this program:\n"
        "docs\\language.md (the script language) and docs\\game-setup.md (the game).\n");

// The command line: --write-folder FOLDER, any number of times, and the
// script. More than one other word runs the script the helper runs by
// default, as it always has.
struct CommandLine {
    const char* script = DEFAULTSCRIPT;
    std::vector<std::string> writeFolders;
    bool folderMissing = false;  // --write-folder came last, naming none
};

CommandLine readCommandLine(int argc, char** argv)
{
    CommandLine line;
    std::vector<const char*> words;
    for (int k = 1; k < argc; ++k) {
        if (std::string_view(argv[k]) != WRITEFOLDEROPTION)
            words.push_back(argv[k]);
        else if (k + 1 < argc)
            line.writeFolders.push_back(argv[++k]);
        else
            line.folderMissing = true;
    }
    if (words.size() == 1)
        line.script = words[0];
    return line;
}

// Each is the player's own choice, but the top of a drive would open every
// folder at once.
bool checkWriteFolders(Console& console, const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        std::string reason;
        if (!platform::checkFurtherFolder(folder, reason)) {
            console.print(std::string("Error with ") + WRITEFOLDEROPTION + " " + folder + ": " + reason + ".\n");
            return false;
        }
    }
    return true;
}

}  // namespace

bool pollCycle(Helper& helper, KeySource& keys, int& exitStatus)
{
    // TERM, INT and HUP, or a console window closed, end the run as q does.
    if (helper.quitRequested || platform::endRequested()) {
        exitStatus = closeAllFiles(helper);
        return false;
    }
    refresh(helper.variables, helper.log);
    // A refresh cut short by an end has read no values to act on.
    if (platform::endRequested())
        return true;
    bool passRan = decideTrigger(helper);
    bool keyRead = takeKey(helper, keys);
    // Otherwise the next cycle would only repeat this one (a #0 of 2 always
    // runs a pass) until the game writes the log or a key arrives.
    if (!passRan && !keyRead)
        helper.log.waitForChange(keys.wakingKeyboard());
    return true;
}

StartedHelper startHelper(Console& console, const char* path, const std::vector<std::string>& writeFolders)
{
    StartedHelper started;
    if (!checkWriteFolders(console, writeFolders))
        return started;
    std::unique_ptr<platform::Disk> disk = platform::systemDisk(writeFolders);
    const platform::LogLocation where = platform::lookUpConsoleLog();
    std::FILE* log = platform::openRegular(where.path);
    if (log == nullptr) {
        console.print(LOGOPENERROR);
        return started;
    }
    std::FILE* script = disk->openScript(path);
    if (script == nullptr) {
        console.print(SCRIPTOPENERROR);
        std::fclose(log);
        return started;
    }
    console.print("Vostrel Helper Running (Press Q to Quit)\n");

    started.watch = std::make_unique<platform::FileWatch>(where.path);
    started.helper = std::make_unique<Helper>(console, log, script, started.watch.get());
    Helper& helper = *started.helper;
    helper.disk = std::move(disk);
    helper.log.followConsoleLog(where, console);
    followScript(helper, path);
    scanLabels(helper);
    return started;
}

int runHelper(int argc, char** argv, bool* quit)
{
    if (answerStandardOption(argc, argv, "vostrel-helper", USAGE))
        return 0;
    platform::watchForEnd(platform::EndOn::Any);
    Console console(stdout);
    CommandLine line = readCommandLine(argc, argv);
    if (line.folderMissing) {
        console.print(std::string("Error with ") + WRITEFOLDEROPTION + ": it names no folder.\n");
        return STARTFAILED;
    }
    StartedHelper started = startHelper(console, line.script, line.writeFolders);
    if (started.helper == nullptr)
        return STARTFAILED;
    int exitStatus = runCycles(*started.helper);
    if (quit != nullptr)
        *quit = true;
    return exitStatus;
}

int runCycles(Helper& helper)
{
    KeyboardKeys keys;
    int exitStatus = 0;
    while (pollCycle(helper, keys, exitStatus)) {
    }
    return exitStatus;
}
