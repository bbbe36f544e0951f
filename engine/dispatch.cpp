/*
 * Executes one script line. executeStatement splits it into the statement fields, resolves an
 * indirect number and lets the command word choose the handler. The handlers work from those
 * shared fields or scan the line again, so parsing has to come first.
 */
#include "engine/reader.h"
#include "engine/statements.h"
#include "engine/syntax.h"
#include "link/read.h"

namespace {

void arithmetic(Helper& helper, SetMode mode)
{
    Set(helper, helper.fields.number, helper.fields.argument.c_str(), mode);
}

// Returns false when no handler takes the command word.
bool dispatch(Helper& helper)
{
    switch (handlerFor(helper.fields.commandWord)) {
    case Handler::Else: elseStatement(helper); return true;
    case Handler::Goto: gotoStatement(helper); return true;
    case Handler::Endif: endifStatement(helper); return true;
    case Handler::Set: arithmetic(helper, WRITEINFILE); return true;
    case Handler::Cache: arithmetic(helper, CACHE); return true;
    case Handler::Read: readStatement(helper); return true;
    case Handler::TextOutput: textOutputStatement(helper); return true;
    case Handler::Open: openStatement(helper); return true;
    case Handler::If: ifStatement(helper); return true;
    case Handler::None: break;
    }
    return false;
}

}  // namespace

void readStatement(Helper& helper)
{
    StatementFields& fields = helper.fields;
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
