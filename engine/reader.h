// Turning the script file into statements: line pieces, the strip of
// leading blanks, the split into statement fields, and the dispatch.
#pragma once

#include "engine/helper.h"

// Reads the next line of the script into line and strips it. Returns false
// at the end of the script.
bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER]);
bool readScriptLine(Helper& helper);

void RemoveSpacing(char* line);

void parseStatement(StatementFields& fields, const char* line);

// Parses helper.line, resolves an @ on the number and runs its statement.
void executeStatement(Helper& helper);
