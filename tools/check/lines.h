// The checks of one line: what its handler would do with it, judged
// without doing it. What the checks over the whole script need is left in
// the script's facts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/helper.h"
#include "engine/syntax.h"
#include "text/scan.h"
#include "tools/check/facts.h"
#include "tools/check/pieces.h"

struct LiteralWords;
struct Refused;

class LineChecks {
public:
    LineChecks(ScriptFacts& facts, std::vector<Finding>& findings);

    // Checks the piece the reader stands on.
    void check(const PieceCursor& piece);

private:
    // Each finding names the part of the piece's text it is about: a view
    // into the piece the reader stands on.
    Finding& error(const char* code, const std::string& message, std::string_view part)
    {
        return report(Severity::Error, code, message, part);
    }
    Finding& warning(const char* code, const std::string& message, std::string_view part)
    {
        return report(Severity::Warning, code, message, part);
    }
    Finding& note(const char* code, const std::string& message, std::string_view part)
    {
        return report(Severity::Note, code, message, part);
    }
    Finding& report(Severity severity, const char* code, const std::string& message, std::string_view part);
    Span spanOf(std::string_view part) const;
    std::string_view text() const;  // the piece's text without its line feed and trailing blanks
    std::string_view word() const;  // its command word

    void checkLongLine();
    void checkMark(const char* line);
    void checkLabel(const char* line);
    void checkGoto(const char* line);
    void checkElse();
    void checkEndif();
    void checkUnknownWord(const std::string& word);

    std::optional<int32_t> directNumber(char sigil, int32_t number, std::string_view part);
    std::optional<int32_t> directNumber(const StatementFields& fields);
    void checkVariable(int32_t number, std::string_view part);
    void checkReference(const std::string& text, bool exists, std::string_view part);
    void checkReference(const Reference& reference, std::string_view part);
    void reliesOnEarlierLine(const std::string& what);
    bool givesTarget(const StatementFields& fields, int supplied, const char* what);
    bool givesArgument(const StatementFields& fields, int supplied, const char* what);
    void refusal(const char* code, const Refused& refused, std::string_view in, std::size_t from = 0);
    void checkLiteral(const std::string& text, std::string_view place, const LiteralWords& words);

    void checkArithmetic(const StatementFields& fields, int supplied, const char* line);
    void checkBlankInValue(const char* line, const std::string& value);
    void checkValue(const std::string& value);
    void checkRead(const StatementFields& fields, int supplied);
    void checkOpen(const StatementFields& fields, int supplied);
    bool checkOpenArgument(const std::string& argument);
    void checkTextOutput(const std::string& word, const char* line);

    void checkIf(const char* line);
    bool checkLeftSide(int supplied, char sigil, int32_t number);
    std::string checkRightSide(char op, const std::string& right);

    ScriptFacts& facts;
    std::vector<Finding>& findings;
    VariableTable ones;
    const PieceCursor* at = nullptr;  // the piece being checked
    ScanPlaces fieldPlaces;      // where the statement's fields stand in it
    ScanPlaces ifPlaces;         // where an if's operands stand
    std::string_view operand() const;   // the sigil and number
    std::string_view argument() const;  // the field after them
    int markLine = 0;            // the last line warned of a mark in it
    std::size_t longLine = 0;    // the finding of the line too long, while its pieces go on
};
