// Each line goes through the helper's own statement parse and dispatch
// decision, so the checks see the very fields and handlers a pass sees,
// and through the helper's own reading of operands, texts and open modes.
// Nothing is evaluated against the game and no file is opened.
#include "tools/check/lines.h"

#include <string_view>

#include "engine/reader.h"
#include "engine/statements.h"
#include "link/read.h"
#include "text/scan.h"
#include "tools/check/safety.h"

namespace {

const std::string VARIABLE_RANGE = "variables run from #0 to #100";

bool isLetter(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

std::string written(char sigil, int64_t number)
{
    return std::string(1, sigil) + std::to_string(number);
}

std::string unknownWordHint(const std::string& word)
{
    if (isSigil(word[0]))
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

}  // namespace

LineChecks::LineChecks(Outline& outline, std::vector<Finding>& findings) : outline(outline), findings(findings)
{
    // A divisor of zero can then only be a literal one.
    for (int n = 0; n <= MAXUSERVARIABLES; ++n)
        ones.setValue(n, 1);
}

void LineChecks::report(Severity severity, const std::string& message)
{
    findings.push_back({at->number(), severity, message});
}

void LineChecks::check(const Pieces& piece)
{
    at = &piece;
    const char* line = piece.line();
    if (piece.piece() == 2)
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
            checkUnknownWord(fields.commandWord);
        break;
    }
}

// Scripts pasted together bring the second one's mark along, where no
// editor shows it; the reader skips only the one at the script's start.
void LineChecks::checkMark(const char* line)
{
    if (std::string_view(line).find(BYTEORDERMARK) == std::string_view::npos || markLine == at->number())
        return;
    markLine = at->number();
    warning("a byte-order mark (the bytes EF BB BF, which editors do not show) is inside this line: the "
            "helper skips one only at the very start of the script and reads this one as part of the line "
            "(delete it)");
}

// The label pre-scan looks at every piece, whatever its command word.
void LineChecks::checkLabel(const char* line)
{
    std::string name;
    if (scanPattern(line, LABEL_PATTERN, {name}) != 1)
        return;
    LabelTable& labels = outline.labels;
    if (labels.all().size() == static_cast<std::size_t>(MAXLABELS))
        warning("more than 100 labels: the helper keeps the first 100 and ignores this one and every "
                "label after it");
    if (const LabelLine* first = labels.first(name))
        warning("label " + quoted(name) + " is already defined at line " + std::to_string(first->line) +
                ": goto always goes to that one");
    labels.add({name, at->number(), at->index()});
}

void LineChecks::checkGoto(const char* line)
{
    std::string name;
    if (scanPattern(line, GOTO_PATTERN, {name}) != 1)
        warning("goto without a label name: the helper jumps to whatever name an earlier line left");
    outline.gotos.push_back({name, at->number(), at->index(), !outline.blocks.empty()});
}

void LineChecks::checkElse()
{
    std::vector<OpenBlock>& blocks = outline.blocks;
    if (blocks.empty()) {
        error("else without an open if: the lines after it, up to the next endif, never run");
        blocks.push_back({at->number(), at->number(), true});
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
    block.elseLine = at->number();
}

void LineChecks::checkEndif()
{
    if (outline.blocks.empty()) {
        error("endif without an open if");
        return;
    }
    outline.blocks.pop_back();
}

void LineChecks::checkUnknownWord(const std::string& word)
{
    if (word.empty())
        error("this line starts with white space other than blanks and tabs: the helper prints "
              "\"Main Parse Error.\" for it");
    else
        error(quoted(word) + " is not a command: the helper prints \"Main Parse Error.\" for this line" +
              unknownWordHint(word));
}

// The number the statement works on, when the line gives it directly.
std::optional<int32_t> LineChecks::directNumber(const StatementFields& fields)
{
    std::string text = written(fields.sigil, fields.number);
    if (isIndirect(fields.sigil)) {
        checkReference(text, VariableTable::inRange(fields.number));
        return std::nullopt;
    }
    if (fields.sigil != '#')
        warning(quoted(text) + " is read as #" + std::to_string(fields.number) + ": write it as #N or @N");
    return fields.number;
}

void LineChecks::checkReference(const std::string& text, bool exists)
{
    if (exists)
        return;
    if (isIndirect(text[0]))
        error(text + " reads #" + text.substr(1) + ", which does not exist: " + VARIABLE_RANGE);
    else
        error(text + " does not exist: " + VARIABLE_RANGE);
}

void LineChecks::checkReference(const Reference& reference)
{
    checkReference(std::string(reference.text), !reference.wrapped && VariableTable::inRange(reference.number));
}

void LineChecks::reliesOnEarlierLine(const std::string& what)
{
    warning(what + ": the helper uses what an earlier line left");
}

void LineChecks::checkArithmetic(const StatementFields& fields, int supplied, const char* line)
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

void LineChecks::checkBlankInValue(const char* line, const std::string& value)
{
    StatementFields fields;
    std::string rest;
    int words = scanPattern(line, "%s %c%d %s %s", {fields.commandWord, fields.sigil, fields.number, fields.argument, rest});
    if (words == 5 && rest[0] != ';')
        warning("the value ends at the first blank: the helper computes " + quoted(value) + " and ignores the rest from " +
                quoted(rest) + " on (write an expression without blanks)");
}

void LineChecks::checkValue(const std::string& value)
{
    const char* argument = value.c_str();
    if (!ExpressionReader::isExpression(argument)) {
        checkPlainNumber(value);
        return;
    }
    ExpressionReader expression(argument);
    checkReference(expression.first());
    char op = '\0';
    Operand operand;
    while (expression.next(op, operand)) {
        if (operand.isReference)
            checkReference(operand.reference);
    }
    if (!evaluate(ones, argument))
        error(quoted(value) + " divides by zero: the helper refuses this statement");
}

void LineChecks::checkPlainNumber(const std::string& value)
{
    Literal literal = readLiteral(value.c_str());
    if (!literal.hasDigits)
        warning(quoted(value) + " is not a number: the helper stores 0");
    else if (literal.hasRest)
        warning(quoted(value) + " is read as " + std::to_string(literal.value) +
                ": an expression must start with a variable, #N or @N");
}

void LineChecks::checkRead(const StatementFields& fields, int supplied)
{
    if (supplied < 3) {
        reliesOnEarlierLine("read without a target variable");
        return;
    }
    std::optional<int32_t> target = directNumber(fields);
    if (target && !readCanBind(*target))
        error("read can bind only #7 to #100, not " + written('#', *target));
    if (supplied < 4)
        reliesOnEarlierLine("read " + written(fields.sigil, fields.number) + " without a console variable name");
    else if (std::optional<Refused> refused = controlInName(fields.argument))
        error(refused->message);
    else if (target && *target >= 7 && *target <= MAXUSERVARIABLES)
        outline.bindings.push_back({*target, fields.argument, at->number()});
}

void LineChecks::checkOpen(const StatementFields& fields, int supplied)
{
    if (supplied < 3) {
        reliesOnEarlierLine("open without a file slot");
        outline.anySlotOpened = true;
        return;
    }
    std::optional<int32_t> slot = directNumber(fields);
    bool slotValid = !slot || isFileSlot(*slot);
    if (!slotValid)
        error("file slot " + written('#', *slot) + " does not exist: slots run from #1 to #9");
    if (supplied < 4) {
        reliesOnEarlierLine("open " + written(fields.sigil, fields.number) + " without a mode and file name");
    } else if (!checkOpenMode(fields.argument)) {
        return;
    } else if (std::optional<Refused> refused = refusedOpen(openPath(fields.argument))) {
        error(refused->message);
        return;
    }
    if (!slot)
        outline.anySlotOpened = true;
    else if (slotValid)
        outline.openedSlots[*slot] = true;
    if (slot && slotValid && supplied >= 4)
        outline.slots.push_back({*slot, openPath(fields.argument), at->number()});
}

bool LineChecks::checkOpenMode(const std::string& argument)
{
    if (!isOpenMode(argument)) {
        error(quoted(argument) + " must start with a: (add to the file) or w: (empty it first): the helper "
                                 "refuses this open");
        return false;
    }
    if (openPath(argument).empty()) {
        error("open needs a file name after " + quoted(argument) + ": the helper refuses this open");
        return false;
    }
    return true;
}

void LineChecks::checkTextOutput(const std::string& word, const char* line)
{
    if (int slot = slotOfWord(word))
        outline.slotWrites.push_back({slot, at->number()});
    const char* text = outputText(line).text;
    if (std::optional<Refused> refused = controlInText(text))
        error(refused->message);
    TextItem item;
    while (nextTextItem(text, item)) {
        if (item.isReference)
            checkReference(item.reference);
    }
}

void LineChecks::checkIf(const char* line)
{
    outline.blocks.push_back({at->number(), 0, false});
    char sigil = '\0';
    int32_t number = 0;
    char op = '\0';
    std::string right;
    int supplied = scanPattern(line, IF_PATTERN, {sigil, number, op, right});
    if (!checkLeftSide(supplied, sigil, number))
        return;
    std::string left = written(isIndirect(sigil) ? '@' : '#', number);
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
bool LineChecks::checkLeftSide(int supplied, char sigil, int32_t number)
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
    if (isIndirect(sigil))
        checkReference(written(sigil, number), VariableTable::inRange(number));
    else if (sigil != '#')
        warning(quoted(written(sigil, number)) + " is read as #" + std::to_string(number) + ": write it as #N or @N");
    if (!isIndirect(sigil) && !VariableTable::inRange(number))
        error(written('#', number) + " does not exist: " + VARIABLE_RANGE);
    return true;
}

// The right side as the helper reads it, for the note.
std::string LineChecks::rightSide(char op, const std::string& right)
{
    const char* from = right.c_str();
    if (isSigil(*from)) {
        Reference reference = takeReference(from);
        checkReference(reference);
        return written(reference.sigil, reference.number);
    }
    Literal literal = readLiteral(from);
    if (!literal.hasDigits && right[0] == '=' && op != '=')
        warning(std::string("there is no \"") + op + "=\": the helper reads \"" + op + "\" and compares with " +
                quoted(right) + ", which counts as 0");
    else if (!literal.hasDigits)
        warning(quoted(right) + " is neither a number nor a variable: the helper compares with 0");
    else if (literal.hasRest)
        warning(quoted(right) + " is read as " + std::to_string(literal.value));
    return std::to_string(literal.value);
}
