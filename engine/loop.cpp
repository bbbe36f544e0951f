#include "engine/loop.h"

#include <memory>
#include <string>

#include "engine/reader.h"
#include "engine/statements.h"
#include "platform/platform.h"

// The player may have edited the script since the last pass, or saved it
// by renaming a new file over it.
void runPass(Helper& helper)
{
    if (!helper.scriptPath.empty())
        followPath(helper.script, helper.scriptPath);
    rescanLabels(helper);
    if (std::FILE* commands = platform::openShared(helper.commandFile, "wb"))
        std::fclose(commands);
    helper.script.seek(0);
    while (readScriptLine(helper)) {
        executeStatement(helper);
        helper.armed = helper.forced = false;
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

const char* scriptPath(int argc, char** argv)
{
    return argc == 2 ? argv[1] : "readscript.vsq";
}

}  // namespace

bool pollCycle(Helper& helper, KeySource& keys, int& exitStatus)
{
    if (helper.quitRequested) {
        exitStatus = closeAllFiles(helper);
        return false;
    }
    refresh(helper.variables, helper.log);
    bool passRan = decideTrigger(helper);
    bool keyRead = takeKey(helper, keys);
    // Otherwise the next cycle would only repeat this one (a #0 of 2 always
    // runs a pass) until the game writes the log or a key arrives.
    if (!passRan && !keyRead)
        helper.log.waitForChange(keys.wakingKeyboard());
    return true;
}

int runHelper(int argc, char** argv)
{
    Console console(stdout);
    std::string logPath = platform::consoleLogPath();
    std::FILE* log = platform::openRegular(logPath);
    if (log == nullptr) {
        console.print("Error opening file C:\\HELPER.LOG\n");
        return 0;
    }
    std::FILE* script = platform::openRegular(scriptPath(argc, argv));
    if (script == nullptr) {
        console.print("Error opening readscript.\n");
        std::fclose(log);
        return 0;
    }
    console.print("Vostrel Helper Running (Press Q to Quit)\n");

    platform::FileWatch watch(logPath);
    auto helper = std::make_unique<Helper>(console, log, script, &watch);
    helper->log.follow(logPath, console);
    helper->scriptPath = scriptPath(argc, argv);
    scanLabels(*helper);
    KeyboardKeys keys;
    int exitStatus = 0;
    while (pollCycle(*helper, keys, exitStatus)) {
    }
    return exitStatus;
}
