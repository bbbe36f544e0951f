/*
 * Holds the table of statements and the functions that take a line apart: command word, variable
 * references, literals, expressions and output text. A command word is looked up row by row, and
 * its row gives the function to run. The readers of references, operands and text items move a
 * cursor past what they took, so repeated calls walk the text to its end. References and output
 * texts point into the caller's text, which must outlive them.
 */
#include "engine/syntax.h"

#include <cstring>

#include "engine/statements.h"
#include "text/scan.h"

namespace {

bool startsWithDigit(const std::string& word)
{
    return !word.empty() && isDecimalDigit(word[0]);
}

bool isOperator(char ch)
{
    return ch == '+' || ch == '-' || ch == '*' || ch == '/' || ch == '%';
}

// Only after *, / and % may a literal carry a minus sign; after + and - the
// minus is the next operator.
bool takesSignedLiteral(char op)
{
    return op == '*' || op == '/' || op == '%';
}

bool beyond32Bits(const char* digits, const char* end)
{
    uint64_t whole = 0;
    for (const char* at = digits; at < end; ++at) {
        whole = whole * 10 + static_cast<uint64_t>(*at - '0');
        // Leaving at the first value past 32 bits keeps the 64-bit sum itself from overflowing,
        // however long the run of digits; leading zeros do not count towards it.
        if (whole > UINT32_MAX)
            return true;
    }
    return false;
}

}  // namespace

namespace {

// The statements, as clox lists its rules: a row each, read top to bottom.
const StatementWord STATEMENTS[] = {
    {"set", Handler::Set, setStatement, "set #N VALUE",
     "`set #N VALUE` stores the value in #N, prints it, and writes the variable's console name and the value into "
     "writescript.cfg for the game."},
    {"cache", Handler::Cache, cacheStatement, "cache #N VALUE",
     "`cache #N VALUE` stores the value in #N and prints it, but writes nothing for the game."},
    {"write", Handler::TextOutput, textOutputStatement, "write TEXT",
     "`write TEXT` writes the text into writescript.cfg as a console command: #N and @N become values, and between "
     "[ and ] the variables' console names."},
    {"send", Handler::TextOutput, textOutputStatement, "send TEXT",
     "`send TEXT` only shows the text on the console: #N and @N become values, and between [ and ] names."},
    // Any word that starts with a digit: the digit names the slot.
    {"", Handler::TextOutput, textOutputStatement, "S TEXT",
     "A line that starts with a slot's digit, 1 to 9, writes its text into the file that `open` registered under that "
     "slot."},
    {"open", Handler::Open, openStatement, "open #S a:PATH | open #S w:PATH",
     "`open #S a:PATH` (add to the file) or `open #S w:PATH` (empty it first) registers a file under slot S, 1 to 9, "
     "for the lines that start with that digit."},
    {"read", Handler::Read, readStatement, "read #N NAME",
     "`read #N NAME` binds #N (7 to 100) to a further console variable of the game and reads its value from the log."},
    {"if", Handler::If, ifStatement, "if #N = VALUE",
     "`if #N = VALUE` runs the lines up to its else or endif when the condition holds; `>` and `<` read backwards: "
     "`if #1 > 5` holds when #1 is less than 5."},
    {"else", Handler::Else, elseStatement, "else",
     "`else`: the lines after it, up to endif, run when the if's condition failed."},
    {"endif", Handler::Endif, endifStatement, "endif", "`endif` closes the if block opened last."},
    {"goto", Handler::Goto, gotoStatement, "goto NAME", "`goto NAME` jumps to the line after the label `:NAME`."},
};

}  // namespace

std::span<const StatementWord> statementWords()
{
    return STATEMENTS;
}

// The slot writes' row has the empty word, which stands for any word that
// starts with a digit 1 to 9. A word that starts with 0 names no slot: its
// text goes to the command file, as write's does, so it is write's row.
const StatementWord* statementFor(const std::string& word)
{
    // Without this an empty word would equal the slot writes' empty entry and be taken for a slot
    // write.
    if (word.empty())
        return nullptr;
    if (word[0] == '0')
        return statementFor("write");
    const bool slotWrite = startsWithDigit(word);
    for (const StatementWord& statement : STATEMENTS) {
        if (slotWrite ? *statement.word == '\0' : word == statement.word)
            return &statement;
    }
    return nullptr;
}

Handler handlerFor(const std::string& word)
{
    const StatementWord* statement = statementFor(word);
    return statement == nullptr ? Handler::None : statement->handler;
}

bool isQuietLine(const char* line)
{
    // Looks at the first character only, so leading blanks must be stripped before: an indented
    // comment is not quiet until then.
    return line[0] == ';' || line[0] == ':' || line[0] == '\n' || line[0] == '\0';
}

int slotOfWord(const std::string& word)
{
    // Only the first character counts: 12 names slot 1.
    return !word.empty() && word[0] >= '1' && word[0] <= '9' ? word[0] - '0' : 0;
}

Reference takeReference(const char*& at)
{
    Reference reference;
    const char* start = at;
    // Taken unchecked: a caller standing on the terminator would be moved past the end of the
    // text.
    reference.sigil = *at++;
    const char* digits = at;
    reference.number = readDigits(at);
    reference.wrapped = beyond32Bits(digits, at);
    reference.text = std::string_view(start, static_cast<std::size_t>(at - start));
    return reference;
}

Literal readLiteral(const char* at)
{
    Literal literal;
    const char* digits = (*at == '+' || *at == '-') ? at + 1 : at;
    literal.hasDigits = isDecimalDigit(*digits);
    literal.value = readDecimal(at);
    literal.hasRest = *at != '\0';
    return literal;
}

// The cursor is declared before leading and so is set first; takeReference then moves it on to the
// first operator. Swapping the two members would read an unset pointer.
ExpressionReader::ExpressionReader(const char* argument) : at(argument), leading(takeReference(at)) {}

bool ExpressionReader::next(char& op, Operand& operand)
{
    while (*at != '\0' && !isOperator(*at))
        ++at;
    if (*at == '\0')
        return false;
    op = *at++;
    // Callers may pass the same operand each round; an earlier reference must not linger in it.
    operand = Operand{};
    if (isSigil(*at)) {
        operand.isReference = true;
        operand.reference = takeReference(at);
        return true;
    }
    // In #1*-3 the minus belongs to the literal. In #1+-3 the + gets a literal without digits, 0,
    // and the next call takes - and 3.
    bool negative = takesSignedLiteral(op) && *at == '-';
    if (negative)
        ++at;
    uint32_t value = readDigits(at);
    // Unsigned negation wraps by definition: 3 becomes 4294967293, the 32 bits of -3.
    operand.literal = negative ? 0u - value : value;
    return true;
}

OutputText outputText(const char* line)
{
    const char* at = std::strchr(line, ' ');
    if (at == nullptr)
        return {};
    while (*at == ' ')
        ++at;
    if (!isDecimalDigit(*at))
        return {at, 0};
    // The line ends at the digit, so at + 2 would point past the terminator.
    if (at[1] == '\0')
        return {};
    // Exactly one digit and one character are dropped: "write 10 x" gives the text " x" and the
    // mode 48, the code of the second digit. The cast keeps bytes above 127 from turning negative.
    return {at + 2, static_cast<unsigned char>(at[1])};
}

bool nextTextItem(const char*& at, TextItem& item)
{
    if (*at == '\0' || *at == '\n')
        return false;
    item.isReference = isSigil(*at);
    if (item.isReference)
        item.reference = takeReference(at);
    else
        item.character = *at++;
    // Either branch moves at least one character on, so a loop over the items ends.
    return true;
}

bool isOpenMode(const std::string& argument)
{
    // The size test guards both index reads and openPath's substr(2); a bare "a:" passes, with an
    // empty path.
    return argument.size() >= 2 && (argument[0] == 'a' || argument[0] == 'w') && argument[1] == ':';
}
