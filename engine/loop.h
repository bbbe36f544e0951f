// Start-up and the poll loop: refresh, trigger decision, at most one pass,
// at most one key, again and again until q.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/helper.h"
#include "platform/platform.h"

// The script the helper runs when the command line names none.
constexpr const char* DEFAULTSCRIPT = "readscript.vsq";

// What start-up prints, before it ends, when it cannot open the console log
// or the script.
constexpr const char* LOGOPENERROR = "Error opening file C:\\HELPER.LOG\n";
constexpr const char* SCRIPTOPENERROR = "Error opening readscript.\n";

// Where the poll loop's keys come from: the keyboard in the program, a
// string of keys in the tests.
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool keyWaiting() = 0;
    virtual int readKey() = 0;
    // The keyboard whose keys wake an idle cycle; none when every key is
    // there from the start.
    virtual const platform::Keyboard* wakingKeyboard() const { return nullptr; }
};

// From here on the script is followed by its path: a pass reads the file
// the path names then, as followPath tells.
void followScript(Helper& helper, std::string path);

// One pass over the script, from its first line to its end.
void runPass(Helper& helper);

// One cycle of the poll loop. Returns false when the run has ended: then
// every file has been closed and exitStatus holds how many.
bool pollCycle(Helper& helper, KeySource& keys, int& exitStatus);

// What start-up leaves: the helper, and what tells it when the console log
// changes. No helper when the log or the script could not be opened;
// start-up has printed why.
struct StartedHelper {
    std::unique_ptr<platform::FileWatch> watch;
    std::unique_ptr<Helper> helper;
};

// The option that names a further folder a script may write in, besides
// the helper's own; given once for each folder.
constexpr const char* WRITEFOLDEROPTION = "--write-folder";

// Start-up: checks the further folders, opens the console log and the
// script (the path given), prints the banner and indexes the labels.
StartedHelper startHelper(Console& console, const char* path, const std::vector<std::string>& writeFolders = {});

// The exit status of a start-up that could not open the log or the
// script; after q it is the number of files closed, never below 2.
constexpr int STARTFAILED = 1;

// The whole program: start-up, then cycles until q or an end asked for
// from outside (platform/ending.h). Returns the exit status; quit, when
// given, is set when the run ended so, not by a failure.
int runHelper(int argc, char** argv, bool* quit = nullptr);

// The poll loop on the keyboard's keys, after start-up, until q or an end
// asked for. Returns the exit status: the number of files closed.
int runCycles(Helper& helper);
