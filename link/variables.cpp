/*
 * Builds a listing line and the pattern that finds it from one shared lead, so their spacing
 * agrees, and keeps the table of numbered variables. Construction gives #0 to #6 their names and
 * patterns; the rest start without a pattern. Numbers are range-checked before they index an
 * array.
 */
#include "link/variables.h"

#include <cstring>

namespace {

// What a listing line holds before the value.
std::string listingLead(std::string_view name)
{
    std::string lead(name);
    // A longer name is not cut. joyadvanced, 11 characters, gets 4 blanks, so its value starts at
    // offset 25.
    if (lead.size() < 15)
        lead.append(15 - lead.size(), ' ');
    return lead + " :        ";
}

void bind(consolevariable& variable, const char* name)
{
    variable.logappear = listingPattern(name);
    // Counts the name alone, without the padding after it in the pattern.
    variable.namelength = std::strlen(name);
}

}  // namespace

std::string listingLine(std::string_view name, long long value)
{
    return listingLead(name) + std::to_string(value);
}

apstring listingPattern(const char* name)
{
    return apstring((listingLead(name) + "%d").c_str());
}

VariableTable::VariableTable()
{
    bind(continueval, FIXEDNAMES[0]);
    for (int n = 1; n <= VARIABLES; ++n) {
        bind(extravariables[n - 1], FIXEDNAMES[n]);
        vstrings[n - 1] = FIXEDNAMES[n];
    }
}

void VariableTable::initialiseNames()
{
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
        return FIXEDNAMES[0];
    if (!inRange(n))
        return "empty";
    return vstrings[n - 1].c_str();
}

void VariableTable::setName(int64_t n, const char* name)
{
    // Refuses #0 too, since n - 1 would fall before the array. The listing pattern stays
    // unchanged.
    if (n >= 1 && n <= MAXUSERVARIABLES)
        vstrings[n - 1] = name;
}
