#include "engine/loop.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/cli.h"
#include "engine/reader.h"
#include "engine/statements.h"
#include "platform/platform.h"
#include "platform/terms.h"

void followScript(Helper& helper, std::string path)
{
    helper.scriptPath = std::move(path);
    helper.scriptNames = std::make_unique<platform::NameWatch>(helper.scriptPath);
}

// The player may have edited the script since the last pass, or saved it
// by renaming a new file over it.
void runPass(Helper& helper)
{
    if (helper.scriptNames != nullptr)
        followPath(helper.script, helper.scriptPath, *helper.scriptNames);
    rescanLabels(helper);
    if (std::FILE* commands = platform::openShared(helper.commandFile, "wb"))
        std::fclose(commands);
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
        helper.forced = helper.armed = true;
    } else if (key == 'q') {
        helper.quitRequested = helper.forced = helper.armed = true;
    }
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
    "usage: vostrel-helper [SCRIPT]\n"
    POSIX_OR_WINDOWS(
        "       vostrel-helper --help | -h | --version\n",
        "       vostrel-helper --help | -h | /? | --version\n")
    "Runs SCRIPT (readscript.vsq when none is named) once each time joyadvanced\n"
    "flips in the game's console log, and writes the commands the script makes\n"
    "into writescript.cfg for the game to execute. A script named like one of\n"
    POSIX_OR_WINDOWS(
        "the options is given with its folder: ./--help.\n",
        "the options is given with its folder: .\\--help.\n")
    "\n"
    "Keys:\n"
    "  space             run one pass in the next cycle, whatever the trigger says\n"
    "  q                 quit; the exit status is the number of files closed\n"
    "\n"
    "Files:\n"
    "  C:\\helper.log     the console log the game writes, looked for in order:\n"
    POSIX_OR_WINDOWS(
        "                    - the file that $VOSTREL_LOG names, when it is set\n"
        "                    - Windows: C:\\helper.log; when it is not there but\n"
        "                      %LOCALAPPDATA%\\VirtualStore\\helper.log is, that one\n"
        "                    - Linux: C:\\helper.log of the Wine prefix $WINEPREFIX\n"
        "                      (when unset, a Proton game's prefix\n"
        "                      $STEAM_COMPAT_DATA_PATH/pfx; else $HOME/.wine): in\n"
        "                      the folder its\n"
        "                      dosdevices/c: links to (else drive_c), helper.log,\n"
        "                      else that name in any letter case (written last)\n",
        "                    - the file that %VOSTREL_LOG% names, when it is set\n"
        "                    - C:\\helper.log; when it is not there but\n"
        "                      %LOCALAPPDATA%\\VirtualStore\\helper.log is, that one\n")
    "  writescript.cfg   in the working directory: emptied by every pass, then\n"
    "                    filled with the commands for the game\n"
    "  readscript.vsq    in the working directory: the script when none is named\n"
    "\n"
    "Exit status: 1 when the log or the script cannot be opened; after q (or\n"
    POSIX_OR_WINDOWS(
        "TERM, INT or HUP, which end it as q does), the number of files closed,\n",
        "Ctrl+C, Ctrl+Break or closing the window, which end it as q does), the\n"
        "number of files closed,\n")
    "never below 2.\n"
    "\n"
    POSIX_OR_WINDOWS(
        "More in vostrel-helper(1) and the guide to the script language,\n"
        "language.md.\n",
        "More in the guides beside this program:\n"
        "docs\\language.md (the script language) and docs\\game-setup.md (the game).\n");

const char* scriptPath(int argc, char** argv)
{
    return argc == 2 ? argv[1] : DEFAULTSCRIPT;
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

StartedHelper startHelper(Console& console, const char* path)
{
    StartedHelper started;
    const platform::LogLocation where = platform::lookUpConsoleLog();
    std::FILE* log = platform::openRegular(where.path);
    if (log == nullptr) {
        console.print(LOGOPENERROR);
        return started;
    }
    std::FILE* script = platform::openRegular(path);
    if (script == nullptr) {
        console.print(SCRIPTOPENERROR);
        std::fclose(log);
        return started;
    }
    console.print("Vostrel Helper Running (Press Q to Quit)\n");

    started.watch = std::make_unique<platform::FileWatch>(where.path);
    started.helper = std::make_unique<Helper>(console, log, script, started.watch.get());
    Helper& helper = *started.helper;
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
    StartedHelper started = startHelper(console, scriptPath(argc, argv));
    if (started.helper == nullptr)
        return STARTFAILED;
    KeyboardKeys keys;
    int exitStatus = 0;
    while (pollCycle(*started.helper, keys, exitStatus)) {
    }
    if (quit != nullptr)
        *quit = true;
    return exitStatus;
}
