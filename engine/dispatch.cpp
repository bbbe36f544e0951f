#include "engine/reader.h"
#include "engine/statements.h"
#include "engine/syntax.h"
#include "link/read.h"

namespace {

// Returns false when no statement takes the command word.
bool dispatch(Helper& helper)
{
    const StatementWord* statement = statementFor(helper.fields.commandWord);
    if (statement == nullptr)
        return false;
    statement->run(helper);
    return true;
}

}  // namespace

void setStatement(Helper& helper)
{
    Set(helper, helper.fields.number, helper.fields.argument.c_str(), WRITEINFILE);
}

void cacheStatement(Helper& helper)
{
    Set(helper, helper.fields.number, helper.fields.argument.c_str(), CACHE);
}

void readStatement(Helper& helper)
{
    StatementFields& fields = helper.fields;
    // A read that found its line leaves the statement field one below its
    // target, as it always has: a later line that gives no number sees it.
    if (Read(helper.variables, helper.log, helper.console, fields.number, fields.argument.c_str()))
        fields.number -= 1;
}

void executeStatement(Helper& helper)
{
    StatementFields& fields = helper.fields;
    parseStatement(fields, helper.line);
    // With an indirect sigil, number 5 and variable 5 holding 12, the handler sees 12.
    if (isIndirect(fields.sigil))
        fields.number = helper.variables.value(fields.number);
    // A line without a handler is reported unless isQuietLine accepts it, and the pass goes on
    // either way.
    if (!dispatch(helper) && !isQuietLine(helper.line))
        helper.console.print("Main Parse Error.\n");
}
