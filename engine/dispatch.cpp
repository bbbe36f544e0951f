#include "engine/reader.h"
#include "engine/statements.h"
#include "link/read.h"

namespace {

bool startsWithDigit(const std::string& word)
{
    return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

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

Handler handlerFor(const std::string& word)
{
    if (word == "else")
        return Handler::Else;
    if (word == "goto")
        return Handler::Goto;
    if (word == "endif")
        return Handler::Endif;
    if (word == "set")
        return Handler::Set;
    if (word == "cache")
        return Handler::Cache;
    if (word == "read")
        return Handler::Read;
    if (word == "write" || word == "send" || startsWithDigit(word))
        return Handler::TextOutput;
    if (word == "open")
        return Handler::Open;
    if (word == "if")
        return Handler::If;
    return Handler::None;
}

bool isQuietLine(const char* line)
{
    return line[0] == ';' || line[0] == ':' || line[0] == '\n' || line[0] == '\0';
}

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
    if (fields.sigil == '@')
        fields.number = helper.variables.value(fields.number);
    if (!dispatch(helper) && !isQuietLine(helper.line))
        helper.console.print("Main Parse Error.\n");
}
