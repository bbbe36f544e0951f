/*
 * Reads a script line by line and splits a line into statement fields; the shorter readScriptLine
 * overloads end in the longest one, so each gives its line without leading blanks.
 */
#include "engine/reader.h"

#include <cstring>

#include "text/scan.h"

bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER], long long& start, std::size_t& stripped)
{
    if (script.next(line, start) == LineReader::Piece::End)
        return false;
    stripped = RemoveSpacing(line);
    return true;
}

bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER], long long& start)
{
    std::size_t stripped = 0;
    return readScriptLine(script, line, start, stripped);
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

std::size_t RemoveSpacing(char* line)
{
    std::size_t blanks = std::strspn(line, " \t");
    // The two ranges may overlap, so memcpy would not do; the + 1 moves the terminator along.
    if (blanks > 0)
        std::memmove(line, line + blanks, std::strlen(line + blanks) + 1);
    return blanks;
}

int parseStatement(StatementFields& fields, const char* line)
{
    // Keeps the previous line's word from standing when this line has none.
    fields.commandWord.clear();
    return scanPattern(line, STATEMENT_PATTERN, {fields.commandWord, fields.sigil, fields.number, fields.argument});
}
