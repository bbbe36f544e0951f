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
    const std::string& word = helper.fields.commandWord;
    if (word == "else")
        elseStatement(helper);
    else if (word == "goto")
        gotoStatement(helper);
    else if (word == "endif")
        endifStatement(helper);
    else if (word == "set")
        arithmetic(helper, WRITEINFILE);
    else if (word == "cache")
        arithmetic(helper, CACHE);
    else if (word == "read")
        readStatement(helper);
    else if (word == "write" || word == "send" || startsWithDigit(word))
        textOutputStatement(helper);
    else if (word == "open")
        openStatement(helper);
    else if (word == "if")
        ifStatement(helper);
    else
        return false;
    return true;
}

bool isQuietLine(const char* line)
{
    return line[0] == ';' || line[0] == ':' || line[0] == '\n' || line[0] == '\0';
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
    if (fields.sigil == '@')
        fields.number = helper.variables.value(fields.number);
    if (!dispatch(helper) && !isQuietLine(helper.line))
        helper.console.print("Main Parse Error.\n");
}
