// Everything one run of the helper owns: the tables of the script engine,
// the variables, and the two files it keeps open. main() makes one; tests
// make a fresh one for each case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "engine/trace.h"
#include "link/consolelog.h"
#include "link/linereader.h"
#include "link/variables.h"
#include "platform/disk.h"
#include "platform/platform.h"
#include "text/apstring.h"
#include "text/console.h"

constexpr int MAXFILES = 9;
inline bool isFileSlot(int64_t n)
{
    return n >= 1 && n <= MAXFILES;
}
constexpr int MAXLABELS = 100;
// The command file, in the working directory, that the game executes.
constexpr const char* COMMANDFILE = "writescript.cfg";

// The fields every statement line is split into. One set for the whole run:
// a line that does not supply a field leaves what an earlier one put there.
struct StatementFields {
    std::string commandWord;
    char sigil = '\0';
    int32_t number = 0;
    std::string argument;
};

struct label {
    apstring name;
    int32_t position = 0;  // where the line after the label line begins
};

struct customfile {
    int32_t numhandle = 0;
    apstring filename;
    // Held open to the end of the run; slot writes open the path anew.
    std::unique_ptr<platform::OpenFile> handle;
};

// Appends the bytes and closes the file. False when any of it did not reach
// the file, as on a full disk; the file is then as it was before, so a
// statement never leaves a broken line behind nor reports one as written.
inline bool writeAndClose(platform::OpenFile& file, std::string_view bytes)
{
    return file.appendAndClose(bytes);
}

struct Helper {
    Helper(Console& console, std::FILE* log, std::FILE* script, platform::FileWatch* watch)
        : console(console), log(log, watch), script(script)
    {
        variables.initialiseNames();
    }

    Console& console;
    VariableTable variables;
    StatementFields fields;

    label labels[MAXLABELS];
    int32_t labelcount = 0;
    // What the last indexing of the labels printed, or would have: the
    // names and positions of every label line, in script order.
    std::string labelReport;

    customfile customfiles[MAXFILES];
    int32_t files = 0;

    int32_t blockDepth = 0;
    bool armed = false;
    bool forced = false;
    bool quitRequested = false;

    ConsoleLog log;
    LineReader script;
    // Where the script is opened anew when another file has taken its name,
    // as an editor that saves by renaming leaves it, and what tells when
    // that may be; none: not followed.
    std::string scriptPath;
    std::unique_ptr<platform::NameWatch> scriptNames;
    char line[LINEBUFFER] = {};

    std::string commandFile = COMMANDFILE;
    // Every file a statement writes, and the script, are opened through it:
    // the system's disk keeps a script's files inside the helper's folder.
    std::unique_ptr<platform::Disk> disk = platform::systemDisk();

    // Told of every statement a pass runs; none in the helper.
    PassObserver* observer = nullptr;
};
