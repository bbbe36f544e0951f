// Turning the script file into statements: line pieces, the strip of
// leading blanks, the split into statement fields, and the dispatch.
#pragma once

#include "engine/helper.h"
#include "engine/syntax.h"

// Reads the next line of the script into line and strips it. Returns false
// at the end of the script. start receives where the line's piece begins.
bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER], long long& start);
bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER]);
bool readScriptLine(Helper& helper);

void RemoveSpacing(char* line);

// Returns how many fields the line supplied, in order from commandWord; -1
// for a line without a word.
int parseStatement(StatementFields& fields, const char* line);

// Parses helper.line, resolves an @ on the number and runs its statement.
void executeStatement(Helper& helper);
