// Turning the script file into statements: line pieces, the strip of
// leading blanks, the split into statement fields, and the dispatch.
#pragma once

#include <cstddef>

#include "engine/helper.h"
#include "engine/syntax.h"

// Reads the next line of the script into line and strips it. Returns false
// at the end of the script. start receives where the line's piece begins.
bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER], long long& start);
// The same, with how many blanks and tabs the strip took off its start.
bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER], long long& start, std::size_t& stripped);
bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER]);
bool readScriptLine(Helper& helper);

// Returns how many blanks and tabs it took off the line's start.
std::size_t RemoveSpacing(char* line);

// Returns how many fields the line supplied, in order from commandWord; -1
// for a line without a word.
int parseStatement(StatementFields& fields, const char* line);

// Parses helper.line, resolves an @ on the number and runs its statement.
void executeStatement(Helper& helper);
