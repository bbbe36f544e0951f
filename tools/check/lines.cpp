// Each line goes through the helper's own statement parse and dispatch
// decision, so the checks see the very fields and handlers a pass sees,
// and through the helper's own reading of operands, texts and open modes.
// Nothing is evaluated against the game and no file is opened.
#include "tools/check/lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/reader.h"
#include "engine/statements.h"
#include "link/read.h"
#include "text/ascii.h"
#include "text/scan.h"
#include "tools/check/safety.h"

// How a plain number is misread where a value is stored, and where an if
// compares with it.
struct LiteralWords {
    // The finding's code when the text has no digits; a number followed by other text gets
    // "number-with-rest" from checkLiteral in either case.
    const char* noDigitsCode;
    const char* noDigits;  // after the quoted text
    const char* rest;      // after "is read as N"
};

namespace {

std::string written(char sigil, int64_t number)
{
    return std::string(1, sigil) + std::to_string(number);
}

// From the start of one part of a line to the end of another.
std::string_view joined(std::string_view first, std::string_view last)
{
    // Both parts must lie in the same text, with last not before first. Whatever stands between
    // them is included, so joining "#" and "5" in "# 5" gives "# 5".
    return std::string_view(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
}

// A part of a text held apart from the line, as the same part of the line
// the text was taken from at `from`.
std::string_view inLine(std::string_view from, const std::string& text, std::string_view part)
{
    // For the value "#5+@7" the part "@7" has offset 3, so the result is the two bytes at 3 of
    // `from`. The offset is clamped because substr throws when it starts past the end.
    std::size_t offset = static_cast<std::size_t>(part.data() - text.data());
    return from.substr(std::min(offset, from.size()), part.size());
}

// Takes off trailing blanks and tabs only; those inside or in front stay.
std::string_view withoutBlanks(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Drops blanks and tabs wherever they stand: "5 + 3" becomes "5+3".
std::string removedBlanks(std::string_view text)
{
    std::string kept;
    for (char ch : text) {
        if (ch != ' ' && ch != '\t')
            kept += ch;
    }
    return kept;
}

constexpr LiteralWords STORED = {
    .noDigitsCode = "not-a-number",
    .noDigits = " is not a number: the helper stores 0",
    .rest = ": an expression must start with a variable, #N or @N",
};
constexpr LiteralWords COMPARED = {
    .noDigitsCode = "not-a-value",
    .noDigits = " is neither a number nor a variable: the helper compares with 0",
    .rest = "",
};

// The defaults stand for a word no guess explains: the plain code, nothing added to the message
// and no fix.
struct WordHint {
    const char* code = "unknown-command";
    std::string message;
    bool hasFix = false;
    std::string fix;
};

// The guesses run from the surest to the loosest and the first that fits wins. The word must not
// be empty, since its first character is read at once.
WordHint unknownWordHint(const std::string& word)
{
    if (isSigil(word[0]))
        return {"variable-as-command", "; a variable gets a value from set, as in " + quoted("set " + word + " 3"), false, ""};
    std::string lower = asciiLowerCase(word);
    if (lower != word && handlerFor(lower) != Handler::None)
        return {"command-case", "; commands are lower case: " + quoted(lower), true, lower};
    // Tries the longest front part first and cuts only before a character that is not a letter.
    // "Set#5" is cut before the "#", and the fix is "set #5": the front in lower case, the rest as
    // written.
    for (std::size_t n = word.size() - 1; n > 0; --n) {
        if (!isAsciiLetter(word[n]) && handlerFor(lower.substr(0, n)) != Handler::None)
            return {"missing-blank", "; put a blank after " + quoted(lower.substr(0, n)), true,
                    lower.substr(0, n) + " " + word.substr(n)};
    }
    return {};
}

}  // namespace

// Both references are kept, so the facts and the findings must outlive this object.
LineChecks::LineChecks(ScriptFacts& facts, std::vector<Finding>& findings) : facts(facts), findings(findings)
{
    // A divisor of zero can then only be a literal one.
    for (int n = 0; n <= MAXUSERVARIABLES; ++n)
        ones.setValue(n, 1);
}

// The reference returned is good only until the next finding is added, as the vector may then
// move. Callers fill in a fix or a related place before they report anything else.
Finding& LineChecks::report(Severity severity, const char* code, const std::string& message, std::string_view part)
{
    findings.push_back(finding(severity, code, message, spanOf(part)));
    return findings.back();
}

// A part that is not in the piece, as no check should name, stands for the
// whole of its text.
Span LineChecks::spanOf(std::string_view part) const
{
    const char* line = at->line();
    std::string_view whole = text();
    if (part.data() < line || part.data() + part.size() > line + std::strlen(line))
        part = whole;
    // A part 4 bytes into a piece that starts at column 99 gets column 103, so columns go on
    // across the pieces of a long line.
    int column = at->column() + static_cast<int>(part.data() - line);
    return {at->number(), column, at->number(), column + static_cast<int>(part.size())};
}

std::string_view LineChecks::text() const
{
    std::string_view line = at->line();
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return withoutBlanks(line);
}

std::string_view LineChecks::word() const
{
    // A line without a command word still needs a place to show, so its whole text stands in.
    return fieldPlaces.item[0].empty() ? text() : fieldPlaces.item[0];
}

std::string_view LineChecks::operand() const
{
    // When the number is missing this is the sigil alone. An empty last part has no place in the
    // line to join up to.
    return fieldPlaces.item[2].empty() ? fieldPlaces.item[1] : joined(fieldPlaces.item[1], fieldPlaces.item[2]);
}

std::string_view LineChecks::argument() const
{
    return fieldPlaces.item[3];
}

// Checks one piece. The pieces must come in script order, since open blocks, labels and the
// long-line finding carry over from one call to the next.
void LineChecks::check(const PieceCursor& piece)
{
    // Set before any check, because each report works out its span from this piece.
    at = &piece;
    const char* line = piece.line();
    checkLongLine();
    checkMark(line);
    checkLabel(line);
    StatementFields fields;
    // Cleared so that a field this line lacks has an empty place, not a view into the piece
    // before.
    fieldPlaces = {};
    // The count includes the command word: 3 means the sigil and number were read too, 4 the
    // argument as well. givesTarget and givesArgument rely on these counts.
    int supplied = scanPattern(line, STATEMENT_PATTERN,
                               {fields.commandWord, fields.sigil, fields.number, fields.argument}, fieldPlaces);
    const bool quiet = isQuietLine(line);
    if (!quiet)
        facts.statements.push_back({piece.index(), spanOf(text())});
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
        // A quiet line has no handler either, but it is no mistake, so it is passed over.
        if (!quiet)
            checkUnknownWord(fields.commandWord);
        break;
    }
}

// The finding covers everything past the cut, so it grows with each piece.
void LineChecks::checkLongLine()
{
    // Reported once, at the second piece, as only then is the line known to be cut. The empty part
    // makes spanOf take the whole piece.
    if (at->piece() == 2) {
        Finding& found = error("long-line",
                               "this line is longer than 98 characters: the helper cuts it every 99 characters and "
                               "runs each piece as a line of its own",
                               "");
        found.span.column = std::min(found.span.column, LINEBUFFER - 1);
        // An index and not a reference: the other checks add findings before the next piece
        // arrives, which may move the vector.
        longLine = findings.size() - 1;
    }
    if (at->piece() >= 2)
        findings[longLine].span.endColumn = at->endColumn();
}

// Scripts pasted together bring the second one's mark along, where no
// editor shows it; the reader skips only the one at the script's start.
void LineChecks::checkMark(const char* line)
{
    std::size_t mark = std::string_view(line).find(BYTEORDERMARK);
    // One warning a line, even when several of its pieces hold a mark. markLine starts at 0, which
    // is no line's number.
    if (mark == std::string_view::npos || markLine == at->number())
        return;
    markLine = at->number();
    Finding& found =
        warning("stray-mark",
                "a byte-order mark (the bytes EF BB BF, which editors do not show) is inside this line: the "
                "helper skips one only at the very start of the script and reads this one as part of the line "
                "(delete it)",
                std::string_view(line + mark, BYTEORDERMARK.size()));
    // The fix text stays empty, so applying it deletes the three bytes.
    found.hasFix = true;
}

// The label pre-scan looks at every piece, whatever its command word.
void LineChecks::checkLabel(const char* line)
{
    std::string name;
    ScanPlaces places;
    if (scanPattern(line, LABEL_PATTERN, {name}, places) != 1)
        return;
    LabelTable& labels = facts.labels;
    // Tested for equality, so the warning comes only as the first label too many is about to be
    // added, not again for those after it.
    if (labels.all().size() == static_cast<std::size_t>(MAXLABELS)) {
        const std::string kept = std::to_string(MAXLABELS);
        warning("too-many-labels",
                "more than " + kept + " labels: the helper keeps the first " + kept +
                    " and ignores this one and every label after it",
                places.item[0]);
    }
    // Looked up before this label is added, or each label would find itself and count as its own
    // duplicate.
    if (const LabelLine* first = labels.first(name)) {
        Finding& found = warning("duplicate-label",
                                 "label " + quoted(name) + " is already defined at line " +
                                     std::to_string(first->line) + ": goto always goes to that one",
                                 places.item[0]);
        found.related.push_back({first->span, "the label goto goes to"});
    }
    labels.add({name, at->number(), at->index(), spanOf(places.item[0])});
}

void LineChecks::checkGoto(const char* line)
{
    std::string name;
    ScanPlaces places;
    // The goto is recorded even without a name, with the span of its command word in place of the
    // label's.
    if (scanPattern(line, GOTO_PATTERN, {name}, places) != 1)
        warning("goto-without-label", "goto without a label name: the helper jumps to whatever name an earlier line left",
                word());
    Span span = spanOf(name.empty() ? word() : places.item[0]);
    // The fourth value tells whether the goto stands inside an if block that is still open.
    facts.gotos.push_back({name, at->number(), at->index(), !facts.blocks.empty(), span});
}

void LineChecks::checkElse()
{
    std::vector<OpenBlock>& blocks = facts.blocks;
    if (blocks.empty()) {
        error("orphan-else", "else without an open if: the lines after it, up to the next endif, never run", word());
        const Span where = spanOf(word());
        // A block is opened for the stray else, so that the next endif closes it and is not
        // reported as an orphan too. The dead stretch starts at this else.
        blocks.push_back({.line = at->number(),
                          .elseLine = at->number(),
                          .orphanElse = true,
                          .word = where,
                          .elseWord = where,
                          .deadFrom = at->index(),
                          .deadCause = where});
        return;
    }
    OpenBlock& block = blocks.back();
    // The lines here are dead already, so a further else in the same block adds no finding.
    if (block.orphanElse)
        return;
    // Line numbers start at 1, so 0 means this block has had no else yet.
    if (block.elseLine != 0) {
        Finding& found = warning("second-else",
                                 "a second else in the if block of line " + std::to_string(block.line) +
                                     ": the lines after it never run",
                                 word());
        found.related.push_back({block.word, "the if of this block"});
        found.related.push_back({block.elseWord, "its first else"});
        // Only the second else starts the dead stretch. A third one is reported but must not move
        // the start, or the lines between the two would be lost from it.
        if (block.deadFrom < 0) {
            block.deadFrom = at->index();
            block.deadCause = spanOf(word());
        }
        return;
    }
    block.elseLine = at->number();
    block.elseWord = spanOf(word());
}

void LineChecks::checkEndif()
{
    std::vector<OpenBlock>& blocks = facts.blocks;
    if (blocks.empty()) {
        error("orphan-endif", "endif without an open if", word());
        return;
    }
    const OpenBlock& block = blocks.back();
    if (block.deadFrom >= 0)
        facts.deadStretches.push_back({block.deadFrom, at->index(), block.deadCause,
                                         block.orphanElse ? "the else without an if" : "the second else"});
    blocks.pop_back();
}

void LineChecks::checkUnknownWord(const std::string& word)
{
    // The scan found no word though the line is not quiet. There is nothing readable to point at,
    // so the finding marks the line's first character.
    if (word.empty()) {
        error("odd-white-space",
              "this line starts with white space other than blanks and tabs: the helper prints "
              "\"Main Parse Error.\" for it",
              std::string_view(at->line(), 1));
        return;
    }
    // unknownWordHint reads the first character, which the return above has made sure of.
    WordHint hint = unknownWordHint(word);
    Finding& found = error(hint.code,
                           quoted(word) + " is not a command: the helper prints \"Main Parse Error.\" for this line" +
                               hint.message,
                           this->word());
    found.hasFix = hint.hasFix;
    found.fix = hint.fix;
}

// The number a sigil and number stand for when they give it directly, as
// #N does; an @N is checked as the reference it is.
std::optional<int32_t> LineChecks::directNumber(char sigil, int32_t number, std::string_view part)
{
    std::string text = written(sigil, number);
    // Which variable an @N leads to depends on what #N holds when the script runs. Only #N itself
    // can be checked, and the caller gets no number.
    if (isIndirect(sigil)) {
        checkReference(text, VariableTable::inRange(number), part);
        return std::nullopt;
    }
    // Any other character before the number is taken as #: "set x5 3" has the sigil x and the
    // number 5, so it works on #5 and gets this warning.
    if (sigil != '#')
        warning("odd-sigil", quoted(text) + " is read as #" + std::to_string(number) + ": write it as #N or @N", part);
    return number;
}

// The number the statement works on, when the line gives it directly.
std::optional<int32_t> LineChecks::directNumber(const StatementFields& fields)
{
    return directNumber(fields.sigil, fields.number, operand());
}

// #number is one of the table's variables.
void LineChecks::checkVariable(int32_t number, std::string_view part)
{
    checkReference(written('#', number), VariableTable::inRange(number), part);
}

void LineChecks::checkReference(const std::string& text, bool exists, std::string_view part)
{
    if (exists)
        return;
    // The text starts with its sigil, so substr(1) is the number: for @N the message names the #N
    // it reads, which is the one that is missing.
    if (isIndirect(text[0]))
        error("no-such-variable", text + " reads #" + text.substr(1) + ", which does not exist: " + VARIABLE_RANGE,
              part);
    else
        error("no-such-variable", text + " does not exist: " + VARIABLE_RANGE, part);
}

void LineChecks::checkReference(const Reference& reference, std::string_view part)
{
    // A number that wrapped may land in the table's range by chance, so it counts as missing
    // whatever its value. The message shows the text as the script has it.
    checkReference(std::string(reference.text), !reference.wrapped && VariableTable::inRange(reference.number), part);
}

void LineChecks::reliesOnEarlierLine(const std::string& what)
{
    // The operand is not there to be marked, so the finding covers the whole line.
    warning("missing-operand", what + ": the helper uses what an earlier line left", text());
}

// Whether the line gives its statement's sigil and number (a variable or a
// slot, named by `what`).
bool LineChecks::givesTarget(const StatementFields& fields, int supplied, const char* what)
{
    if (supplied >= 3)
        return true;
    reliesOnEarlierLine(fields.commandWord + " without " + what);
    return false;
}

// Whether the line gives its statement's argument, named by `what`.
bool LineChecks::givesArgument(const StatementFields& fields, int supplied, const char* what)
{
    // Called after givesTarget has agreed, so the sigil and number named in the message are this
    // line's own.
    if (supplied >= 4)
        return true;
    reliesOnEarlierLine(fields.commandWord + " " + written(fields.sigil, fields.number) + " without " + what);
    return false;
}

// A refusal counts its bytes from `from` in `in`, the part of the line it judged.
void LineChecks::refusal(const char* code, const Refused& refused, std::string_view in, std::size_t from)
{
    // With `from` 2, a refusal at byte 3 of a path is byte 5 of the argument. The start is clamped
    // since substr throws past the end.
    error(code, refused.message, in.substr(std::min(from + refused.at, in.size()), refused.length));
}

void LineChecks::checkLiteral(const std::string& text, std::string_view place, const LiteralWords& words)
{
    // "12abc" has digits and a rest and is reported as read as 12; "abc" has no digits. A text
    // that is a number throughout gives no finding.
    Literal literal = readLiteral(text.c_str());
    if (!literal.hasDigits)
        warning(words.noDigitsCode, quoted(text) + words.noDigits, place);
    else if (literal.hasRest)
        warning("number-with-rest", quoted(text) + " is read as " + std::to_string(literal.value) + words.rest, place);
}

void LineChecks::checkArithmetic(const StatementFields& fields, int supplied, const char* line)
{
    if (!givesTarget(fields, supplied, "a target variable"))
        return;
    // An @N target comes back without a number, as directNumber has checked it already; a direct
    // one is looked up here.
    if (std::optional<int32_t> target = directNumber(fields))
        checkVariable(*target, operand());
    if (!givesArgument(fields, supplied, "a value"))
        return;
    // Both checks run, as a value cut short at a blank may also name a missing variable or divide
    // by zero.
    checkBlankInValue(line, fields.argument);
    checkValue(fields.argument);
}

// The mend joins the value's words up to a comment, if any, where they then
// read as one expression or one number.
void LineChecks::checkBlankInValue(const char* line, const std::string& value)
{
    StatementFields fields;
    std::string rest;
    // One field more than the statement pattern: the fifth is the first word after the value.
    // Without it nothing is cut off, and a word that starts with ";" is a comment.
    int words = scanPattern(line, "%s %c%d %s %s", {fields.commandWord, fields.sigil, fields.number, fields.argument, rest});
    if (words != 5 || rest[0] == ';')
        return;
    std::string_view from = argument();
    std::string_view after = text().substr(static_cast<std::size_t>(from.data() - at->line()));
    std::size_t comment = after.find(" ;");
    std::size_t tabComment = after.find("\t;");
    // A search that finds nothing gives npos, the largest value, so min picks the earlier comment,
    // or the whole rest if there is none. For "#1 + 2 ; sum" that leaves "#1 + 2".
    std::string_view joinedValue = withoutBlanks(after.substr(0, std::min(comment, tabComment)));
    Finding& found = warning("blank-in-value",
                             "the value ends at the first blank: the helper computes " + quoted(value) +
                                 " and ignores the rest from " + quoted(rest) +
                                 " on (write an expression without blanks)",
                             joinedValue);
    // Joined, the value must read whole: "5 + 3" joins to 5+3, of which the
    // helper still takes only the 5, so the mend would be a guess.
    std::string joined = removedBlanks(joinedValue);
    // "1 000" joins to "1000", a number without a rest, so that fix is offered.
    found.hasFix = ExpressionReader::isExpression(joined.c_str()) || !readLiteral(joined.c_str()).hasRest;
    if (found.hasFix)
        found.fix = joined;
}

void LineChecks::checkValue(const std::string& value)
{
    const char* argument = value.c_str();
    std::string_view place = this->argument();
    // A value that does not start as an expression is stored as a plain number, so there are no
    // references or operators to check in it.
    if (!ExpressionReader::isExpression(argument)) {
        checkLiteral(value, place, STORED);
        return;
    }
    ExpressionReader expression(argument);
    // An expression starts with a reference, so the first operand is checked without asking; the
    // later ones may be plain numbers. inLine turns each view into the value's copy back into a
    // place in the line.
    checkReference(expression.first(), inLine(place, value, expression.first().text));
    char op = '\0';
    Operand operand;
    while (expression.next(op, operand)) {
        if (operand.isReference)
            checkReference(operand.reference, inLine(place, value, operand.reference.text));
    }
    // Each variable is 1 in this table, so #3/#4 works out while #3/0 gives no result.
    if (!evaluate(ones, argument))
        error("divides-by-zero", quoted(value) + " divides by zero: the helper refuses this statement", place);
}

void LineChecks::checkRead(const StatementFields& fields, int supplied)
{
    if (!givesTarget(fields, supplied, "a target variable"))
        return;
    std::optional<int32_t> target = directNumber(fields);
    // The variable behind an @N is known only when the script runs, so it passes here.
    bool bindable = !target || readCanBind(*target);
    if (!bindable)
        error("read-target",
              "read can bind only " + written('#', FIXEDVARIABLES) + " to " + written('#', MAXUSERVARIABLES) +
                  ", not " + written('#', *target),
              operand());
    // The name is checked even after a bad target, so one line can report both.
    if (!givesArgument(fields, supplied, "a console variable name"))
        return;
    if (std::optional<Refused> refused = controlInName(fields.argument))
        refusal("control-in-name", *refused, argument());
    else if (target && bindable)
        facts.bindings.push_back({*target, fields.argument, at->number()});
}

void LineChecks::checkOpen(const StatementFields& fields, int supplied)
{
    // Without a slot of its own the line opens whichever an earlier line left, so any slot may be
    // open from here on.
    if (!givesTarget(fields, supplied, "a file slot")) {
        facts.anySlotOpened = true;
        return;
    }
    std::optional<int32_t> slot = directNumber(fields);
    bool slotValid = !slot || isFileSlot(*slot);
    if (!slotValid)
        error("no-such-slot",
              "file slot " + written('#', *slot) + " does not exist: slots run from #1 to " + written('#', MAXFILES),
              operand());
    bool named = givesArgument(fields, supplied, "a mode and file name");
    // A refused open opens nothing, so no slot is marked. A missing argument is different: an
    // earlier line's is used, and the slot still counts as opened below.
    if (named && !checkOpenArgument(fields.argument))
        return;
    if (!slot)
        facts.anySlotOpened = true;
    else if (slotValid)
        facts.openedSlots[*slot] = true;
    // The lists need a known slot and this line's own file name, while openedSlots above is set
    // without the name.
    if (slot && slotValid && named) {
        facts.slots.push_back({*slot, openPath(fields.argument), at->number()});
        // The third value tells whether the open empties the file, which is so for any mode but
        // adding.
        facts.slotOpens.push_back({*slot, at->index(), !opensToAdd(fields.argument), spanOf(text())});
    }
}

// Returns false when the helper refuses the open for its argument.
bool LineChecks::checkOpenArgument(const std::string& argument)
{
    // The mode comes first because the tests after it look at the path that follows the mode.
    if (!isOpenMode(argument)) {
        error("open-mode",
              quoted(argument) + " must start with a: (add to the file) or w: (empty it first): the helper "
                                 "refuses this open",
              this->argument());
        return false;
    }
    if (openPath(argument).empty()) {
        error("open-without-file", "open needs a file name after " + quoted(argument) + ": the helper refuses this open",
              this->argument());
        return false;
    }
    if (std::optional<Refused> refused = refusedOpen(openPath(argument))) {
        // The path starts after the two characters of "a:" or "w:", so its byte 0 is byte 2 of the
        // argument.
        refusal("refused-path", *refused, this->argument(), 2);
        return false;
    }
    return true;
}

void LineChecks::checkTextOutput(const std::string& word, const char* line)
{
    // slotOfWord gives 0 for a word that writes to no slot. For one that does, the span is the
    // word's first character only.
    if (int slot = slotOfWord(word))
        facts.slotWrites.push_back({slot, at->number(), at->index(), spanOf(this->word().substr(0, 1))});
    const char* text = outputText(line).text;
    if (std::optional<Refused> refused = controlInText(text))
        refusal("control-in-text", *refused, text);
    TextItem item;
    while (nextTextItem(text, item)) {
        // The references are views into the line itself, so they can be reported without inLine.
        // They are checked even when the text was refused above.
        if (item.isReference)
            checkReference(item.reference, item.reference.text);
    }
}

void LineChecks::checkIf(const char* line)
{
    OpenBlock block;
    block.line = at->number();
    block.word = spanOf(word());
    // The block is opened before the condition is judged. An if with a faulty condition still owns
    // its else and endif, which would otherwise be reported as orphans.
    facts.blocks.push_back(block);
    char sigil = '\0';
    int32_t number = 0;
    char op = '\0';
    std::string right;
    ifPlaces = {};
    int supplied = scanPattern(line, IF_PATTERN, {sigil, number, op, right}, ifPlaces);
    if (!checkLeftSide(supplied, sigil, number))
        return;
    // Any sigil but @ is shown as #, the way the helper reads it.
    std::string left = written(isIndirect(sigil) ? '@' : '#', number);
    std::string_view opPlace = ifPlaces.item[2];
    if (op != '=' && op != '>' && op != '<') {
        // "!=" arrives as the operator "!" and a right side that starts with "=". When the right
        // side is empty, right[0] is the null character, so the test is sound.
        const bool notEqual = op == '!' && right[0] == '=';
        warning("not-a-comparison",
                quoted(std::string(1, op)) + " is not a comparison (only =, > and < are): the helper compares "
                "nothing and always runs the block" + (notEqual ? "; there is no \"!=\"" : ""),
                notEqual ? joined(opPlace, ifPlaces.item[3].substr(0, 1)) : opPlace);
        return;
    }
    if (supplied < 4) {
        reliesOnEarlierLine("if " + left + " " + op + " without a value to compare with");
        return;
    }
    // The right side is checked for each of the three operators, but only > and < go on to a note.
    // "if #1 > 5" runs its block when #1 is less than 5, and the note says so.
    std::string shown = checkRightSide(op, right);
    if (op == '>')
        note("reversed-comparison", "this condition holds when " + left + " is less than " + shown, opPlace);
    else if (op == '<')
        note("reversed-comparison", "this condition holds when " + left + " is greater than " + shown, opPlace);
}

// Returns false when the if has no comparison the helper can read.
bool LineChecks::checkLeftSide(int supplied, char sigil, int32_t number)
{
    // With fewer than two fields the number has no place in the line, so joining up to it would
    // make a view of nonsense length.
    std::string_view leftPlace = supplied >= 2 ? joined(ifPlaces.item[0], ifPlaces.item[1]) : ifPlaces.item[0];
    if (supplied < 1) {
        warning("empty-if", "this if has nothing to compare: the helper always runs the block", word());
        return false;
    }
    // In "if score > 3" the s is taken as the sigil and "core" is no number, so only one field is
    // read. The span then runs from the s to the end of the text.
    if (supplied < 2) {
        warning("if-left-side",
                "the left side of this if must be a variable, #N or @N: the helper reads no comparison and "
                "always runs the block",
                text().substr(static_cast<std::size_t>(leftPlace.data() - at->line())));
        return false;
    }
    if (supplied < 3) {
        warning("no-comparison", "this if has no comparison (=, > or <): the helper always runs the block", leftPlace);
        return false;
    }
    // A missing variable is reported, but the comparison still goes on, so the right side is
    // checked as well.
    if (std::optional<int32_t> left = directNumber(sigil, number, leftPlace))
        checkVariable(*left, leftPlace);
    return true;
}

// Checks the right side and gives it as the helper reads it, for the note.
std::string LineChecks::checkRightSide(char op, const std::string& right)
{
    const char* from = right.c_str();
    std::string_view place = ifPlaces.item[3];
    if (isSigil(*from)) {
        // The text shown in the note is built from the sigil and number read, not from any
        // characters that follow them.
        Reference reference = takeReference(from);
        checkReference(reference, inLine(place, right, reference.text));
        return written(reference.sigil, reference.number);
    }
    Literal literal = readLiteral(from);
    // In "if #1 >= 5" the operator is > and the right side starts with "=", so it has no digits
    // and counts as 0. The span covers ">=". A doubled "==" goes to checkLiteral instead.
    if (!literal.hasDigits && right[0] == '=' && op != '=')
        warning("no-such-operator",
                std::string("there is no \"") + op + "=\": the helper reads \"" + op + "\" and compares with " +
                    quoted(right) + ", which counts as 0",
                joined(ifPlaces.item[2], place.substr(0, 1)));
    else
        checkLiteral(right, place, COMPARED);
    return std::to_string(literal.value);
}
