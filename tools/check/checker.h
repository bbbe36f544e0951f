// The script checker: reads a script exactly as the helper reads it and
// reports what will misbehave, without running a single statement.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class Severity { Error, Warning, Note };

struct Finding {
    int line = 0;  // the script's own line number, whatever piece it was in
    Severity severity = Severity::Error;
    std::string message;
};

// Checks the script from where the file stands to its end. Findings come
// in line order.
std::vector<Finding> checkScript(std::FILE* script);
// The same for a script's bytes held in memory, as an editor holds them.
std::vector<Finding> checkText(const std::string& script);

// What a script holds that an editor shows and jumps between, found as
// the checker reads it. Lines are numbered as the findings are.
struct ScriptOutline {
    struct Label {
        std::string name;
        int line = 0;
        bool kept = true;   // among the first 100, all the helper keeps
        bool first = true;  // the first of its name, the one a goto reaches
    };
    struct Jump {
        std::string name;  // empty: the line gives none
        int line = 0;
        int label = -1;  // the label it reaches, among labels; -1 for none
    };
    // A read line that names its variable itself, as #N.
    struct Binding {
        int variable = 0;
        std::string name;
        int line = 0;
    };
    // An open line that names its slot itself, with a sound mode.
    struct Slot {
        int slot = 0;
        std::string file;
        int line = 0;
    };
    std::vector<Label> labels;
    std::vector<Jump> jumps;
    std::vector<Binding> bindings;
    std::vector<Slot> slots;
};

struct ScriptReport {
    std::vector<Finding> findings;
    ScriptOutline outline;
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

// "N errors, N warnings" ("1 error, 1 warning"); notes are not counted.
std::string summaryLine(const Tally& tally);
