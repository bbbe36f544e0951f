// Every line of the script goes through the helper's own line reader,
// statement parse and dispatch decision, so the checker sees the very
// pieces, fields and handlers a pass sees. What a handler would do with a
// line is then judged here without doing it: nothing is evaluated against
// the game, no file but the script is opened, nothing is written.
#include "tools/check/checker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/reader.h"
#include "engine/statements.h"
#include "link/linereader.h"
#include "platform/platform.h"
#include "text/scan.h"
#include "tools/check/encoding.h"

namespace {

const std::string VARIABLE_RANGE = "variables run from #0 to #100";

bool isLetter(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

std::string lowerCase(std::string word)
{
    for (char& ch : word) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return word;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string written(char sigil, int32_t number)
{
    return std::string(1, sigil) + std::to_string(number);
}

// A variable reference as the helper reads it: the sigil and the run of
// digits after it, no digits meaning variable 0.
struct Reference {
    std::string text;
    int64_t number = 0;  // held at 1000 once past it, which is out of range all the same
};

Reference takeReference(const char*& at)
{
    Reference reference;
    reference.text = *at++;
    while (isDecimalDigit(*at)) {
        reference.number = std::min<int64_t>(reference.number * 10 + (*at - '0'), 1000);
        reference.text += *at++;
    }
    return reference;
}

bool isOperator(char ch)
{
    return ch == '+' || ch == '-' || ch == '*' || ch == '/' || ch == '%';
}

// The references an expression really reads. A # or @ that the helper
// passes over, such as in #1x#200, is no reference, and after *, / and % a
// minus belongs to a literal, so in #1*-#2 the #2 is passed over too.
std::vector<Reference> expressionReferences(const char* at)
{
    std::vector<Reference> references{takeReference(at)};
    while (*at != '\0') {
        char op = *at++;
        if (!isOperator(op))
            continue;
        if (*at == '#' || *at == '@') {
            references.push_back(takeReference(at));
            continue;
        }
        if ((op == '*' || op == '/' || op == '%') && *at == '-')
            ++at;
        while (isDecimalDigit(*at))
            ++at;
    }
    return references;
}

// The text a write, send or slot write outputs: after the first blank of
// the line, less a leading digit and the character after it.
const char* outputText(const char* line)
{
    const char* at = std::strchr(line, ' ');
    if (at == nullptr)
        return "";
    while (*at == ' ')
        ++at;
    if (!isDecimalDigit(*at))
        return at;
    return at[1] == '\0' ? "" : at + 2;
}

std::vector<Reference> textReferences(const char* at)
{
    std::vector<Reference> references;
    while (*at != '\0' && *at != '\n') {
        if (*at == '#' || *at == '@')
            references.push_back(takeReference(at));
        else
            ++at;
    }
    return references;
}

// A literal as if and the plain form of set read it: an optional sign,
// then digits up to the first other character.
struct Literal {
    int32_t value = 0;
    bool hasDigits = false;
    bool hasRest = false;
};

Literal readLiteral(const char* at)
{
    Literal literal;
    const char* digits = (*at == '+' || *at == '-') ? at + 1 : at;
    literal.hasDigits = isDecimalDigit(*digits);
    literal.value = readDecimal(at);
    literal.hasRest = *at != '\0';
    return literal;
}

std::string unknownWordHint(const std::string& word)
{
    if (word[0] == '#' || word[0] == '@')
        return "; a variable gets a value from set, as in " + quoted("set " + word + " 3");
    std::string lower = lowerCase(word);
    if (lower != word && handlerFor(lower) != Handler::None)
        return "; commands are lower case: " + quoted(lower);
    for (std::size_t n = word.size() - 1; n > 0; --n) {
        if (!isLetter(word[n]) && handlerFor(lower.substr(0, n)) != Handler::None)
            return "; put a blank after " + quoted(lower.substr(0, n));
    }
    return "";
}

std::string unknownWordMessage(const std::string& word)
{
    if (word.empty())
        return "this line starts with white space other than blanks and tabs: the helper prints "
               "\"Main Parse Error.\" for it";
    return quoted(word) + " is not a command: the helper prints \"Main Parse Error.\" for this line" +
           unknownWordHint(word);
}

// The helper's line reader, with the number of the script line each piece
// comes from.
class Pieces {
public:
    explicit Pieces(std::FILE* file) : reader(file) {}

    bool next()
    {
        if (!readScriptLine(reader, buffer, start))
            return false;
        if (atLineStart) {
            ++lineNumber;
            pieceOfLine = 0;
        }
        ++pieceOfLine;
        atLineStart = endsLine(reader.tell() - start);
        return true;
    }

    const char* line() const { return buffer; }
    int number() const { return lineNumber; }
    int piece() const { return pieceOfLine; }
    long long offset() const { return start; }

private:
    // The reader stops short of 99 characters only at a line feed or at the
    // end of the file, and a dropped carriage return makes 100. A full
    // piece of 99 ends its line when its last character is the line feed;
    // a NUL byte in it can hide that, which shifts only later numbers.
    bool endsLine(long long consumed) const
    {
        if (consumed != LINEBUFFER - 1)
            return true;
        std::size_t length = std::strlen(buffer);
        return length > 0 && buffer[length - 1] == '\n';
    }

    LineReader reader;
    char buffer[LINEBUFFER] = {};
    int lineNumber = 0;
    int pieceOfLine = 0;
    bool atLineStart = true;
    long long start = 0;
};

struct OpenBlock {
    int line = 0;
    int elseLine = 0;
    bool orphanElse = false;  // an else with no if: it pairs with the next endif all the same
};

struct LabelLine {
    std::string name;
    int line = 0;
    int piece = 0;  // place in the script, counted in pieces
};

struct GotoLine {
    std::string name;  // empty: the line gives none
    int line = 0;
    int piece = 0;
    bool insideBlock = false;
};

struct SlotWrite {
    char digit = '0';
    int line = 0;
};

class Checker {
public:
    explicit Checker(std::FILE* script) : pieces(script)
    {
        // A divisor of zero can then only be a literal one.
        for (int n = 0; n <= MAXUSERVARIABLES; ++n)
            ones.setValue(n, 1);
    }

    std::vector<Finding> run()
    {
        while (pieces.next()) {
            checkPiece(pieces.line());
            ++pieceCount;
        }
        checkOpenBlocks();
        checkGotos();
        checkSlotWrites();
        std::stable_sort(findings.begin(), findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
        return findings;
    }

private:
    void reportAt(int line, Severity severity, const std::string& message)
    {
        findings.push_back({line, severity, message});
    }
    void error(const std::string& message) { reportAt(pieces.number(), Severity::Error, message); }
    void warning(const std::string& message) { reportAt(pieces.number(), Severity::Warning, message); }
    void note(const std::string& message) { reportAt(pieces.number(), Severity::Note, message); }

    void checkPiece(const char* line)
    {
        if (pieces.piece() == 2)
            error("this line is longer than 98 characters: the helper cuts it every 99 characters and runs "
                  "each piece as a line of its own");
        checkMark(line);
        checkLabel(line);
        StatementFields fields;
        int supplied = parseStatement(fields, line);
        switch (handlerFor(fields.commandWord)) {
        case Handler::Else: checkElse(); break;
        case Handler::Goto: checkGoto(line); break;
        case Handler::Endif: checkEndif(); break;
        case Handler::Set:
        case Handler::Cache: checkArithmetic(fields, supplied, line); break;
        case Handler::Read: checkRead(fields, supplied); break;
        case Handler::TextOutput: checkTextOutput(fields.commandWord, line); break;
        case Handler::Open: checkOpen(fields, supplied); break;
        case Handler::If: checkIf(line); break;
        case Handler::None:
            if (!isQuietLine(line))
                error(unknownWordMessage(fields.commandWord));
            break;
        }
    }

    // Scripts pasted together bring the second one's mark along, where no
    // editor shows it; the reader skips only the one at the script's start.
    void checkMark(const char* line)
    {
        if (std::string_view(line).find(BYTEORDERMARK) == std::string_view::npos || markLine == pieces.number())
            return;
        markLine = pieces.number();
        warning("a byte-order mark (the bytes EF BB BF, which editors do not show) is inside this line: the "
                "helper skips one only at the very start of the script and reads this one as part of the line "
                "(delete it)");
    }

    // The label pre-scan looks at every piece, whatever its command word.
    void checkLabel(const char* line)
    {
        std::string name;
        if (scanPattern(line, LABEL_PATTERN, {name}) != 1)
            return;
        if (labels.size() == static_cast<std::size_t>(MAXLABELS))
            warning("more than 100 labels: the helper keeps the first 100 and ignores this one and every "
                    "label after it");
        if (const LabelLine* first = firstLabel(name))
            warning("label " + quoted(name) + " is already defined at line " + std::to_string(first->line) +
                    ": goto always goes to that one");
        else
            firstLabelNamed[name] = labels.size();
        labels.push_back({name, pieces.number(), pieceCount});
    }

    const LabelLine* firstLabel(const std::string& name) const
    {
        auto found = firstLabelNamed.find(name);
        return found == firstLabelNamed.end() ? nullptr : &labels[found->second];
    }

    bool kept(const LabelLine& label) const { return &label - labels.data() < MAXLABELS; }

    // The label a goto reaches: the first of that name, if the helper kept it.
    const LabelLine* gotoTarget(const std::string& name) const
    {
        const LabelLine* first = firstLabel(name);
        return first != nullptr && kept(*first) ? first : nullptr;
    }

    void checkGoto(const char* line)
    {
        std::string name;
        if (scanPattern(line, GOTO_PATTERN, {name}) != 1)
            warning("goto without a label name: the helper jumps to whatever name an earlier line left");
        gotos.push_back({name, pieces.number(), pieceCount, !blocks.empty()});
    }

    void checkElse()
    {
        if (blocks.empty()) {
            error("else without an open if: the lines after it, up to the next endif, never run");
            blocks.push_back({pieces.number(), pieces.number(), true});
            return;
        }
        OpenBlock& block = blocks.back();
        if (block.orphanElse)
            return;
        if (block.elseLine != 0) {
            warning("a second else in the if block of line " + std::to_string(block.line) +
                    ": the lines after it never run");
            return;
        }
        block.elseLine = pieces.number();
    }

    void checkEndif()
    {
        if (blocks.empty()) {
            error("endif without an open if");
            return;
        }
        blocks.pop_back();
    }

    // #N names variable N itself and @N the variable that #N holds; any
    // other sigil is taken as #.
    std::optional<int32_t> directNumber(const StatementFields& fields)
    {
        std::string text = written(fields.sigil, fields.number);
        if (fields.sigil == '@') {
            checkReference({text, fields.number});
            return std::nullopt;
        }
        if (fields.sigil != '#')
            warning(quoted(text) + " is read as #" + std::to_string(fields.number) + ": write it as #N or @N");
        return fields.number;
    }

    void checkReference(const Reference& reference)
    {
        if (VariableTable::inRange(reference.number))
            return;
        if (reference.text[0] == '@')
            error(reference.text + " reads #" + reference.text.substr(1) + ", which does not exist: " +
                  VARIABLE_RANGE);
        else
            error(reference.text + " does not exist: " + VARIABLE_RANGE);
    }

    void reliesOnEarlierLine(const std::string& what)
    {
        warning(what + ": the helper uses what an earlier line left");
    }

    void checkArithmetic(const StatementFields& fields, int supplied, const char* line)
    {
        const std::string& word = fields.commandWord;
        if (supplied < 3) {
            reliesOnEarlierLine(word + " without a target variable");
            return;
        }
        std::optional<int32_t> target = directNumber(fields);
        if (target && !VariableTable::inRange(*target))
            error(written('#', *target) + " does not exist: " + VARIABLE_RANGE);
        if (supplied < 4) {
            reliesOnEarlierLine(word + " " + written(fields.sigil, fields.number) + " without a value");
            return;
        }
        checkBlankInValue(line, fields.argument);
        checkValue(fields.argument);
    }

    void checkBlankInValue(const char* line, const std::string& value)
    {
        StatementFields fields;
        std::string rest;
        int words = scanPattern(line, "%s %c%d %s %s",
                                {fields.commandWord, fields.sigil, fields.number, fields.argument, rest});
        if (words == 5 && rest[0] != ';')
            warning("the value ends at the first blank: the helper computes " + quoted(value) +
                    " and ignores the rest from " + quoted(rest) + " on (write an expression without blanks)");
    }

    void checkValue(const std::string& value)
    {
        const char* at = value.c_str();
        if (*at != '#' && *at != '@') {
            checkPlainNumber(value);
            return;
        }
        for (const Reference& reference : expressionReferences(at))
            checkReference(reference);
        if (!evaluate(ones, at))
            error(quoted(value) + " divides by zero: the helper refuses this statement");
    }

    void checkPlainNumber(const std::string& value)
    {
        Literal literal = readLiteral(value.c_str());
        if (!literal.hasDigits)
            warning(quoted(value) + " is not a number: the helper stores 0");
        else if (literal.hasRest)
            warning(quoted(value) + " is read as " + std::to_string(literal.value) +
                    ": an expression must start with a variable, #N or @N");
    }

    void checkRead(const StatementFields& fields, int supplied)
    {
        if (supplied < 3) {
            reliesOnEarlierLine("read without a target variable");
            return;
        }
        std::optional<int32_t> target = directNumber(fields);
        if (target && (*target < 7 || *target > MAXUSERVARIABLES))
            error("read can bind only #7 to #100, not " + written('#', *target));
        if (supplied < 4)
            reliesOnEarlierLine("read " + written(fields.sigil, fields.number) + " without a console variable name");
    }

    void checkOpen(const StatementFields& fields, int supplied)
    {
        if (supplied < 3) {
            reliesOnEarlierLine("open without a file slot");
            anySlotOpened = true;
            return;
        }
        std::optional<int32_t> slot = directNumber(fields);
        bool slotValid = !slot || (*slot >= 1 && *slot <= MAXFILES);
        if (!slotValid)
            error("file slot " + written('#', *slot) + " does not exist: slots run from #1 to #9");
        if (supplied < 4) {
            reliesOnEarlierLine("open " + written(fields.sigil, fields.number) + " without a mode and file name");
        } else if (!checkOpenMode(fields.argument)) {
            return;
        }
        if (!slot)
            anySlotOpened = true;
        else if (slotValid)
            openedSlots[*slot] = true;
    }

    bool checkOpenMode(const std::string& argument)
    {
        if (argument.size() < 2 || (argument[0] != 'a' && argument[0] != 'w') || argument[1] != ':') {
            error(quoted(argument) + " must start with a: (add to the file) or w: (empty it first): the helper "
                                     "refuses this open");
            return false;
        }
        if (argument.size() == 2) {
            error("open needs a file name after " + quoted(argument) + ": the helper refuses this open");
            return false;
        }
        return true;
    }

    void checkTextOutput(const std::string& word, const char* line)
    {
        if (word[0] >= '1' && word[0] <= '9')
            slotWrites.push_back({word[0], pieces.number()});
        for (const Reference& reference : textReferences(outputText(line)))
            checkReference(reference);
    }

    void checkIf(const char* line)
    {
        blocks.push_back({pieces.number(), 0, false});
        char sigil = '\0';
        int32_t number = 0;
        char op = '\0';
        std::string right;
        int supplied = scanPattern(line, IF_PATTERN, {sigil, number, op, right});
        if (!checkLeftSide(supplied, sigil, number))
            return;
        std::string left = written(sigil == '@' ? '@' : '#', number);
        if (op != '=' && op != '>' && op != '<') {
            warning(quoted(std::string(1, op)) + " is not a comparison (only =, > and < are): the helper compares "
                    "nothing and always runs the block" + (op == '!' && right[0] == '=' ? "; there is no \"!=\"" : ""));
            return;
        }
        if (supplied < 4) {
            reliesOnEarlierLine("if " + left + " " + op + " without a value to compare with");
            return;
        }
        std::string shown = rightSide(op, right);
        if (op == '>')
            note("this condition holds when " + left + " is less than " + shown);
        else if (op == '<')
            note("this condition holds when " + left + " is greater than " + shown);
    }

    // Returns false when the if has no comparison the helper can read.
    bool checkLeftSide(int supplied, char sigil, int32_t number)
    {
        if (supplied < 1) {
            warning("this if has nothing to compare: the helper always runs the block");
            return false;
        }
        if (supplied < 2) {
            warning("the left side of this if must be a variable, #N or @N: the helper reads no comparison and "
                    "always runs the block");
            return false;
        }
        if (supplied < 3) {
            warning("this if has no comparison (=, > or <): the helper always runs the block");
            return false;
        }
        if (sigil == '@')
            checkReference({written(sigil, number), number});
        else if (sigil != '#')
            warning(quoted(written(sigil, number)) + " is read as #" + std::to_string(number) +
                    ": write it as #N or @N");
        if (sigil != '@' && !VariableTable::inRange(number))
            error(written('#', number) + " does not exist: " + VARIABLE_RANGE);
        return true;
    }

    // The right side as the helper reads it, for the note.
    std::string rightSide(char op, const std::string& right)
    {
        if (right[0] == '#' || right[0] == '@') {
            const char* at = right.c_str();
            Reference reference = takeReference(at);
            checkReference(reference);
            return std::string(1, right[0]) + std::to_string(reference.number);
        }
        Literal literal = readLiteral(right.c_str());
        if (!literal.hasDigits && right[0] == '=' && op != '=')
            warning(std::string("there is no \"") + op + "=\": the helper reads \"" + op + "\" and compares with " +
                    quoted(right) + ", which counts as 0");
        else if (!literal.hasDigits)
            warning(quoted(right) + " is neither a number nor a variable: the helper compares with 0");
        else if (literal.hasRest)
            warning(quoted(right) + " is read as " + std::to_string(literal.value));
        return std::to_string(literal.value);
    }

    void checkOpenBlocks()
    {
        for (const OpenBlock& block : blocks) {
            if (!block.orphanElse)
                reportAt(block.line, Severity::Error,
                         "this if has no endif: whenever its condition fails, the helper skips the rest of the "
                         "script");
        }
    }

    void checkGotos()
    {
        std::vector<const LabelLine*> targets;
        std::vector<bool> targeted(labels.size(), false);
        for (const GotoLine& jump : gotos) {
            const LabelLine* target = jump.name.empty() ? nullptr : gotoTarget(jump.name);
            targets.push_back(target);
            if (target != nullptr)
                targeted[static_cast<std::size_t>(target - labels.data())] = true;
            else if (!jump.name.empty())
                reportAt(jump.line, Severity::Error, missingLabelMessage(jump.name));
        }
        for (std::size_t k = 0; k < labels.size(); ++k) {
            if (targeted[k])
                checkJumpsBackTo(labels[k], targets);
        }
    }

    // A goto back to the label from outside any block runs again and again,
    // unless a goto in between can leave: one to a label before this one or
    // past the goto, or one without a name, which may go anywhere.
    void checkJumpsBackTo(const LabelLine& label, const std::vector<const LabelLine*>& targets)
    {
        bool leavesBefore = false;
        int farthest = label.piece;  // the farthest label a goto since this one reaches
        for (std::size_t k = 0; k < gotos.size(); ++k) {
            const GotoLine& jump = gotos[k];
            if (jump.piece < label.piece)
                continue;
            const LabelLine* target = targets[k];
            if (target == &label && !jump.insideBlock && !leavesBefore && farthest < jump.piece)
                reportAt(jump.line, Severity::Warning,
                         "goto " + quoted(jump.name) + " jumps back to line " + std::to_string(label.line) +
                             " whatever happens, and nothing in between jumps out: the pass never ends");
            if (jump.name.empty() || (target != nullptr && target->piece < label.piece))
                leavesBefore = true;
            if (target != nullptr)
                farthest = std::max(farthest, target->piece);
        }
    }

    std::string missingLabelMessage(const std::string& name)
    {
        std::string message = "goto " + quoted(name) + " finds no label " + quoted(":" + name) +
                              ", so it does nothing";
        if (const LabelLine* ignored = firstLabel(name))
            return message + "; the one at line " + std::to_string(ignored->line) +
                   " comes after the first 100 labels, which are all the helper keeps";
        if (const LabelLine* other = keptLabelInAnyCase(name))
            return message + "; labels are case-sensitive: did you mean " + quoted(":" + other->name) +
                   " at line " + std::to_string(other->line) + "?";
        return message;
    }

    const LabelLine* keptLabelInAnyCase(const std::string& name)
    {
        if (keptLabelLowerCase.empty()) {
            for (std::size_t k = labels.size(); k-- > 0;) {
                if (kept(labels[k]))
                    keptLabelLowerCase[lowerCase(labels[k].name)] = k;
            }
        }
        auto found = keptLabelLowerCase.find(lowerCase(name));
        return found == keptLabelLowerCase.end() ? nullptr : &labels[found->second];
    }

    void checkSlotWrites()
    {
        if (anySlotOpened)
            return;
        for (const SlotWrite& write : slotWrites) {
            if (!openedSlots[write.digit - '0'])
                reportAt(write.line, Severity::Error,
                         std::string("slot ") + write.digit + " is never opened: the helper prints \"Write returned "
                         "failure, file slot #" + write.digit + " is empty.\" (open it first, as in \"open #" +
                         write.digit + " w:FILE\")");
        }
    }

    Pieces pieces;
    VariableTable ones;
    int pieceCount = 0;
    int markLine = 0;  // the last line warned of a mark in it
    std::vector<Finding> findings;
    std::vector<OpenBlock> blocks;
    std::vector<LabelLine> labels;
    std::unordered_map<std::string, std::size_t> firstLabelNamed;
    std::unordered_map<std::string, std::size_t> keptLabelLowerCase;  // filled on first use
    std::vector<GotoLine> gotos;
    std::vector<SlotWrite> slotWrites;
    bool openedSlots[MAXFILES + 1] = {};
    bool anySlotOpened = false;  // an open through @N or an earlier line's number may open any slot
};

const char* severityWord(Severity severity)
{
    switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
    }
    return "error";
}

}  // namespace

std::vector<Finding> checkScript(std::FILE* script)
{
    auto checker = std::make_unique<Checker>(script);
    return checker->run();
}

std::vector<PiecePlace> piecePlaces(std::FILE* script)
{
    auto pieces = std::make_unique<Pieces>(script);
    std::vector<PiecePlace> places;
    while (pieces->next())
        places.push_back({pieces->offset(), pieces->number(), pieces->piece()});
    return places;
}

void checkFile(const std::string& path, std::string& report, Tally& tally)
{
    std::FILE* script = platform::openRegular(path);
    if (script == nullptr) {
        report += path + ": error: cannot open the script\n";
        ++tally.errors;
        return;
    }
    // Its bytes would give a finding for every line, none of them the one
    // that matters.
    if (savedAsUtf16(script)) {
        std::fclose(script);
        report += path + ": error: " + std::string(UTF16SCRIPT) + "\n";
        ++tally.errors;
        return;
    }
    std::vector<Finding> findings = checkScript(script);
    std::fclose(script);
    for (const Finding& finding : findings)
        report += reportLine(path, finding);
    addToTally(findings, tally);
}

void addToTally(const std::vector<Finding>& findings, Tally& tally)
{
    for (const Finding& finding : findings) {
        if (finding.severity == Severity::Error)
            ++tally.errors;
        else if (finding.severity == Severity::Warning)
            ++tally.warnings;
    }
}

std::string reportLine(const std::string& path, const Finding& finding)
{
    return path + ":" + std::to_string(finding.line) + ": " + severityWord(finding.severity) + ": " +
           finding.message + "\n";
}

std::string summaryLine(const Tally& tally)
{
    auto counted = [](int count, const char* word) {
        return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
    };
    return counted(tally.errors, "error") + ", " + counted(tally.warnings, "warning") + "\n";
}
