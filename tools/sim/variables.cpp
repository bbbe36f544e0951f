/*
 * Keeps the console variables in a list searched by name, and reads numbers and names for it. The
 * strict and the lenient number readers share readNumber and differ in how they treat leftover
 * characters and values outside 32 bits.
 */
#include "tools/sim/variables.h"

#include "link/variables.h"
#include "text/ascii.h"
#include "text/scan.h"

#include <limits>

namespace sim {

namespace {

bool isNameStart(char c)
{
    return isAsciiLetter(c) || c == '_';
}

// Reads an optional sign and digits from the start of text into a 64-bit
// accumulator that stops growing once it is past the 32-bit range. Returns
// the number of characters used (0 when there are no digits).
std::size_t readNumber(std::string_view text, long long& result)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t digitsStart = at;
    long long magnitude = 0;
    for (; at < text.size() && isDecimalDigit(text[at]); ++at) {
        // Further digits are still consumed but no longer added. The last step taken is at most
        // 2147483647 * 10 + 9, which fits 64 bits, and the result stays out of range for the
        // callers to notice. For -2147483648 the magnitude reaches 2147483648 and negates to
        // exactly the minimum.
        if (magnitude <= std::numeric_limits<std::int32_t>::max())
            magnitude = magnitude * 10 + (text[at] - '0');
    }
    if (at == digitsStart)
        return 0;
    result = negative ? -magnitude : magnitude;
    return at;
}

}  // namespace

Variables::Variables()
{
    for (const char* name : FIXEDNAMES)
        list.push_back(Variable{name, 0});
}

// The pointer goes into the list, so a set that adds a variable may invalidate it.
const Variable* Variables::find(std::string_view name) const
{
    for (const Variable& variable : list)
        if (variable.name == name)
            return &variable;
    return nullptr;
}

bool Variables::set(std::string_view name, std::int32_t value)
{
    for (Variable& variable : list) {
        if (variable.name == name) {
            const bool changed = variable.value != value;
            variable.value = value;
            return changed;
        }
    }
    list.push_back(Variable{std::string(name), value});
    return true;
}

bool parseInteger(std::string_view text, std::int32_t& value)
{
    long long number = 0;
    // Any unused character fails: "12x" uses 2 of 3. Empty text needs its own test, since 0 used
    // equals its size of 0.
    if (readNumber(text, number) != text.size() || text.empty())
        return false;
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

bool parseCount(std::string_view text, int& count)
{
    std::int32_t value = 0;
    if (!parseInteger(text, value) || value < 0)
        return false;
    count = value;
    return true;
}

// Unlike parseInteger, this accepts "12x" as 12 and turns 99999999999 into 2147483647.
std::int32_t consoleValue(std::string_view text)
{
    long long number = 0;
    if (readNumber(text, number) == 0)
        return 0;
    if (number < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (number > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(number);
}

bool validName(std::string_view name)
{
    if (name.empty() || !isNameStart(name[0]) || name == "echo")
        return false;
    // The first character passes again here; the earlier test only keeps a digit from leading.
    for (char c : name)
        if (!isNameStart(c) && !isDecimalDigit(c))
            return false;
    return true;
}

bool checkName(std::string_view name, std::string& error)
{
    if (validName(name))
        return true;
    error = "not a console variable name: \"" + std::string(name) + "\"";
    return false;
}

}  // namespace sim
