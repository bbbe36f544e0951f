/*
 * Reads script lines, strips their leading blanks in place and splits them into the statement
 * fields.
 */
#include "engine/reader.h"

#include <cstring>

#include "text/scan.h"

bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER], long long& start)
{
    if (script.next(line, start) == LineReader::Piece::End)
        return false;
    RemoveSpacing(line);
    return true;
}

bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER])
{
    long long start = 0;
    return readScriptLine(script, line, start);
}

bool readScriptLine(Helper& helper)
{
    return readScriptLine(helper.script, helper.line);
}

void RemoveSpacing(char* line)
{
    std::size_t blanks = std::strspn(line, " \t");
    // Source and destination overlap, which memcpy does not allow; the extra byte is the
    // terminator.
    if (blanks > 0)
        std::memmove(line, line + blanks, std::strlen(line + blanks) + 1);
}

int parseStatement(StatementFields& fields, const char* line)
{
    // Cleared so that a blank line cannot repeat the previous command.
    fields.commandWord.clear();
    return scanPattern(line, "%s %c%d %s\n", {fields.commandWord, fields.sigil, fields.number, fields.argument});
}
