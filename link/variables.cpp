/*
 * Holds the numbered variables behind accessors that check the number before indexing.
 * Construction gives #0 to #6 their fixed names and patterns, while the others start without a
 * pattern. #0 is stored outside the arrays, so the accessors handle it apart.
 */
#include "link/variables.h"

#include <cstring>

namespace {

const char* const fixedNames[VARIABLES + 1] = {
    "joyadvanced", "joyadvaxisx", "joyadvaxisy", "joyadvaxisz",
    "joyadvaxisr", "joyadvaxisu", "joyadvaxisv",
};

void bind(consolevariable& variable, const char* name)
{
    variable.logappear = listingPattern(name);
    variable.namelength = std::strlen(name);
}

}  // namespace

apstring listingPattern(const char* name)
{
    apstring pattern(name);
    // joyadvanced has 11 characters and gets four blanks; a name of 15 or more gets none and is
    // not cut.
    while (pattern.length() < 15)
        pattern += ' ';
    pattern += apstring(" :        %d");
    return pattern;
}

VariableTable::VariableTable()
{
    bind(continueval, fixedNames[0]);
    for (int n = 1; n <= VARIABLES; ++n) {
        bind(extravariables[n - 1], fixedNames[n]);
        vstrings[n - 1] = fixedNames[n];
    }
}

void VariableTable::initialiseNames()
{
    // Only the names are reset: values and listing patterns stay as they are.
    for (int n = VARIABLES + 1; n <= MAXUSERVARIABLES; ++n)
        vstrings[n - 1] = "empty";
}

consolevariable* VariableTable::variable(int64_t n)
{
    if (!inRange(n))
        return nullptr;
    return n == 0 ? &continueval : &extravariables[n - 1];
}

int32_t VariableTable::value(int64_t n) const
{
    if (!inRange(n))
        return 0;
    return n == 0 ? continueval.value : extravariables[n - 1].value;
}

void VariableTable::setValue(int64_t n, int32_t v)
{
    if (consolevariable* target = variable(n))
        target->value = v;
}

const char* VariableTable::name(int64_t n) const
{
    // The trigger has no entry of its own; its console variable's name is
    // what a command line for it must carry.
    if (n == 0)
        return fixedNames[0];
    if (!inRange(n))
        return "empty";
    return vstrings[n - 1].c_str();
}

void VariableTable::setName(int64_t n, const char* name)
{
    // inRange() would let 0 through, and n - 1 would then index before the array.
    if (n >= 1 && n <= MAXUSERVARIABLES)
        vstrings[n - 1] = name;
}
