// The checks of one line: what its handler would do with it, judged
// without doing it. What the checks over the whole script need is left in
// the outline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/helper.h"
#include "engine/syntax.h"
#include "tools/check/outline.h"
#include "tools/check/pieces.h"

class LineChecks {
public:
    LineChecks(Outline& outline, std::vector<Finding>& findings);

    // Checks the piece the reader stands on.
    void check(const Pieces& piece);

private:
    void error(const std::string& message) { report(Severity::Error, message); }
    void warning(const std::string& message) { report(Severity::Warning, message); }
    void note(const std::string& message) { report(Severity::Note, message); }
    void report(Severity severity, const std::string& message);

    void checkMark(const char* line);
    void checkLabel(const char* line);
    void checkGoto(const char* line);
    void checkElse();
    void checkEndif();
    void checkUnknownWord(const std::string& word);

    std::optional<int32_t> directNumber(const StatementFields& fields);
    void checkReference(const std::string& text, bool exists);
    void checkReference(const Reference& reference);
    void reliesOnEarlierLine(const std::string& what);

    void checkArithmetic(const StatementFields& fields, int supplied, const char* line);
    void checkBlankInValue(const char* line, const std::string& value);
    void checkValue(const std::string& value);
    void checkPlainNumber(const std::string& value);
    void checkRead(const StatementFields& fields, int supplied);
    void checkOpen(const StatementFields& fields, int supplied);
    bool checkOpenMode(const std::string& argument);
    void checkTextOutput(const std::string& word, const char* line);

    void checkIf(const char* line);
    bool checkLeftSide(int supplied, char sigil, int32_t number);
    std::string rightSide(char op, const std::string& right);

    Outline& outline;
    std::vector<Finding>& findings;
    VariableTable ones;
    const Pieces* at = nullptr;  // the piece being checked
    int markLine = 0;            // the last line warned of a mark in it
};
