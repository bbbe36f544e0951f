// A whole run over arbitrary script bytes: the label index, then passes with
// refreshes between them, as the poll loop makes them while #0 is 2.
//
// Two things differ from the program, both to keep one input finite and
// contained: a pass ends after a fixed number of statements (a script that
// jumps back for ever stays in its pass by design), and an open whose path
// would leave the working directory is not executed.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/helper.h"
#include "engine/reader.h"
#include "engine/statements.h"
#include "fuzz/workspace.h"
#include "link/consolelog.h"
#include "platform/platform.h"

namespace {

constexpr int STATEMENTS_PER_PASS = 300;
constexpr int PASSES = 2;

bool leavesWorkDirectory(const std::string& argument)
{
    return argument.find('/') != std::string::npos || argument.find("..") != std::string::npos;
}

// The same split executeStatement is about to make, on a copy, tells what
// the line would open. The open takes its path from the argument alone.
bool opensOutside(const Helper& helper)
{
    StatementFields next = helper.fields;
    parseStatement(next, helper.line);
    return next.commandWord == "open" && leavesWorkDirectory(next.argument);
}

// The pass of the poll loop, statement for statement, with a budget.
void boundedPass(Helper& helper)
{
    rescanLabels(helper);
    if (std::FILE* commands = platform::openShared(helper.commandFile, "wb"))
        std::fclose(commands);
    helper.script.seek(0);
    for (int k = 0; k < STATEMENTS_PER_PASS && readScriptLine(helper); ++k) {
        if (!opensOutside(helper))
            executeStatement(helper);
        helper.armed = helper.forced = false;
    }
    helper.armed = helper.forced = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static fuzzing::Workspace workspace;
    fuzzing::InWork inWork(workspace);
    fuzzing::writeFile("readscript.vsq", fuzzing::bytesOf(data, size));

    std::string output;
    Console console(&output);
    auto helper = fuzzing::openHelper(workspace, console);

    scanLabels(*helper);
    for (int k = 0; k < PASSES; ++k) {
        refresh(helper->variables, helper->log);
        boundedPass(*helper);
    }
    closeAllFiles(*helper);
    return 0;
}
