/*
 * Takes statement lines apart without running them: which handler a word selects, and which
 * references, literals, operators and characters follow it. The scanners share a cursor passed by
 * reference. takeReference moves it past one reference, and ExpressionReader::next and
 * nextTextItem go on from there, so repeated calls walk through the text once. A Reference views
 * the caller's characters instead of copying them, so the line must outlive it.
 */
#include "engine/syntax.h"

#include <cstring>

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
    // Stopping at the first excess keeps the 64-bit sum from overflowing, however long the run of
    // digits: 4294967295 passes, 4294967296 does not.
    uint64_t whole = 0;
    for (const char* at = digits; at < end; ++at) {
        whole = whole * 10 + static_cast<uint64_t>(*at - '0');
        if (whole > UINT32_MAX)
            return true;
    }
    return false;
}

}  // namespace

Handler handlerFor(const std::string& word)
{
    if (word == "else")
        return Handler::Else;
    if (word == "goto")
        return Handler::Goto;
    if (word == "endif")
        return Handler::Endif;
    if (word == "set")
        return Handler::Set;
    if (word == "cache")
        return Handler::Cache;
    if (word == "read")
        return Handler::Read;
    // The first character decides for digits, so 0, 1 and 1x come here alike.
    if (word == "write" || word == "send" || startsWithDigit(word))
        return Handler::TextOutput;
    if (word == "open")
        return Handler::Open;
    if (word == "if")
        return Handler::If;
    return Handler::None;
}

// Looks at the first character alone, so leading blanks must have been stripped before.
bool isQuietLine(const char* line)
{
    return line[0] == ';' || line[0] == ':' || line[0] == '\n' || line[0] == '\0';
}

int slotOfWord(const std::string& word)
{
    // 1x names slot 1, while 0 gives no slot although handlerFor sends it to TextOutput.
    return !word.empty() && word[0] >= '1' && word[0] <= '9' ? word[0] - '0' : 0;
}

Reference takeReference(const char*& at)
{
    Reference reference;
    const char* start = at;
    reference.sigil = *at++;
    const char* digits = at;
    reference.number = readDigits(at);
    reference.wrapped = beyond32Bits(digits, at);
    reference.text = std::string_view(start, static_cast<std::size_t>(at - start));
    return reference;
}

// For -5x the value is -5, with hasDigits and hasRest both set.
Literal readLiteral(const char* at)
{
    Literal literal;
    const char* digits = (*at == '+' || *at == '-') ? at + 1 : at;
    literal.hasDigits = isDecimalDigit(*digits);
    literal.value = readDecimal(at);
    literal.hasRest = *at != '\0';
    return literal;
}

// leading is built by moving at, so at must stay declared before it in the class.
ExpressionReader::ExpressionReader(const char* argument) : at(argument), leading(takeReference(at)) {}

bool ExpressionReader::next(char& op, Operand& operand)
{
    while (*at != '\0' && !isOperator(*at))
        ++at;
    if (*at == '\0')
        return false;
    op = *at++;
    operand = Operand{};
    if (isSigil(*at)) {
        operand.isReference = true;
        operand.reference = takeReference(at);
        return true;
    }
    // In #1*-2 the operand is -2, held as 4294967294. In #1+-2 the + gets a literal without
    // digits, 0, and the next call returns the minus with 2.
    bool negative = takesSignedLiteral(op) && *at == '-';
    if (negative)
        ++at;
    uint32_t value = readDigits(at);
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
    // With nothing after the digit, at + 2 would point beyond the terminator.
    if (at[1] == '\0')
        return {};
    // For "write 1 hi" the mode is 32, the code of the blank after the 1, and the text is hi. The
    // cast keeps bytes above 127 from turning negative.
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
    return true;
}

bool isOpenMode(const std::string& argument)
{
    // The size is tested first so that both characters exist; a path may still be lacking.
    return argument.size() >= 2 && (argument[0] == 'a' || argument[0] == 'w') && argument[1] == ':';
}
