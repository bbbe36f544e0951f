// Turning the script file into statements: line pieces, the strip of
// leading blanks, the split into statement fields, and the dispatch.
#pragma once

#include "engine/helper.h"

// Reads the next line of the script into line and strips it. Returns false
// at the end of the script. start receives where the line's piece begins.
bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER], long long& start);
bool readScriptLine(LineReader& script, char (&line)[LINEBUFFER]);
bool readScriptLine(Helper& helper);

void RemoveSpacing(char* line);

// Returns how many fields the line supplied, in order from commandWord; -1
// for a line without a word.
int parseStatement(StatementFields& fields, const char* line);

// The statement a command word goes to, in the order the dispatch tries
// them. None is what makes "Main Parse Error." unless the line is quiet.
// The patterns the control statements scan their own lines with.
constexpr const char* IF_PATTERN = "if %c%d %c %s";
constexpr const char* GOTO_PATTERN = "goto %s";
constexpr const char* LABEL_PATTERN = ": %s";

enum class Handler { Else, Goto, Endif, Set, Cache, Read, TextOutput, Open, If, None };
Handler handlerFor(const std::string& word);

// Comments, label lines and empty lines: no handler, and no parse error.
bool isQuietLine(const char* line);

// Parses helper.line, resolves an @ on the number and runs its statement.
void executeStatement(Helper& helper);
