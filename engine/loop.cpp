#include "engine/loop.h"

#include <memory>
#include <string>

#include "engine/reader.h"
#include "engine/statements.h"
#include "platform/platform.h"

void runPass(Helper& helper)
{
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

void decideTrigger(Helper& helper)
{
    int32_t trigger = helper.variables.continueval.value;
    if (trigger == 0 && !helper.forced)
        helper.armed = true;
    else if (helper.armed || trigger == 2)
        runPass(helper);
}

void takeKey(Helper& helper, KeySource& keys)
{
    if (!keys.keyWaiting())
        return;
    int key = keys.readKey();
    if (key == ' ') {
        helper.forced = helper.armed = true;
    } else if (key == 'q') {
        helper.quitRequested = helper.forced = helper.armed = true;
    }
}

class KeyboardKeys : public KeySource {
public:
    bool keyWaiting() override { return keyboard.keyWaiting(); }
    int readKey() override { return keyboard.readKey(); }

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
    decideTrigger(helper);
    takeKey(helper, keys);
    return true;
}

int runHelper(int argc, char** argv)
{
    Console console(stdout);
    std::string logPath = platform::consoleLogPath();
    std::FILE* log = platform::openShared(logPath, "rb");
    if (log == nullptr) {
        console.print("Error opening file C:\\HELPER.LOG\n");
        return 0;
    }
    std::FILE* script = platform::openShared(scriptPath(argc, argv), "rb");
    if (script == nullptr) {
        console.print("Error opening readscript.\n");
        std::fclose(log);
        return 0;
    }
    console.print("Vostrel Helper Running (Press Q to Quit)\n");

    platform::FileWatch watch(logPath);
    auto helper = std::make_unique<Helper>(console, log, script, &watch);
    scanLabels(*helper);
    KeyboardKeys keys;
    int exitStatus = 0;
    while (pollCycle(*helper, keys, exitStatus)) {
    }
    return exitStatus;
}
