// The script checker: reads a script exactly as the helper reads it and
// reports what will misbehave, without running a single statement.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/findings.h"

// Checks the script from where the file stands to its end. Findings come
// in line order.
std::vector<Finding> checkScript(std::FILE* script);
// The same for a script's bytes held in memory, as an editor holds them.
std::vector<Finding> checkText(const std::string& script);

struct ScriptReport {
    std::vector<Finding> findings;
    EditorOutline outline;
};

// The findings of checkScript or checkText and the outline, from one reading.
ScriptReport examineScript(std::FILE* script);
ScriptReport examineText(const std::string& script);

// Where a piece of the script begins, and the line and the piece of that
// line it is, numbered as the findings are.
struct PiecePlace {
    long long offset = 0;
    int line = 0;
    int piece = 0;  // 1 for the first piece of a line
};

// Every piece from where the file stands to its end, in order.
std::vector<PiecePlace> piecePlaces(std::FILE* script);

struct Tally {
    int errors = 0;
    int warnings = 0;
};

// Checks the script at path, appends its report lines to report and
// counts them. A file that cannot be opened counts as one error, and so
// does one that is no regular file (a FIFO would never end), and one saved
// as UTF-16, which gets that one line instead of its findings.
void checkFile(const std::string& path, std::string& report, Tally& tally);

// Counts the errors and warnings among the findings.
void addToTally(const std::vector<Finding>& findings, Tally& tally);

// "error", "warning" or "note", as the report spells the severity.
const char* severityWord(Severity severity);

// "FILE:LINE: error: MESSAGE", the form editors and build tools read.
std::string reportLine(const std::string& path, const Finding& finding);

// The line a finding is about, as the helper reads it, and a caret under
// the part the finding names, both indented, for a person reading the
// report. Control bytes show in caret notation; of a long line, the part
// around the caret.
std::string excerpt(std::string_view line, const Span& span);


// "N errors, N warnings" ("1 error, 1 warning"); notes are not counted.
std::string summaryLine(const Tally& tally);
