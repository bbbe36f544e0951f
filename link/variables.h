// The script's 101 integer variables, their names and the patterns that
// find their listing lines in the console log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/apstring.h"

constexpr int MAXUSERVARIABLES = 100;
constexpr int VARIABLES = 6;  // the fixed axis bindings #1 to #6
// #0 and the axes: the variables every refresh reads from the log.
constexpr int FIXEDVARIABLES = VARIABLES + 1;
// That range in words, for the messages about a number outside it.
inline const std::string VARIABLE_RANGE = "variables run from #0 to #" + std::to_string(MAXUSERVARIABLES);

// The console variables of #0 (the trigger) and of the six axes #1 to #6,
// by number.
inline constexpr const char* FIXEDNAMES[FIXEDVARIABLES] = {
    "joyadvanced", "joyadvaxisx", "joyadvaxisy", "joyadvaxisz", "joyadvaxisr", "joyadvaxisu", "joyadvaxisv",
};

struct consolevariable {
    apstring logappear;          // empty: no pattern yet
    std::size_t namelength = 0;  // leading characters of logappear that are the name
    int32_t value = 0;
};

// Numbers 0 to 100: #0 is continueval, the trigger; #N is extravariables[N-1]
// and its name vstrings[N-1]. A number outside the table reads as 0 and as
// the name "empty", and writing it changes nothing.
struct VariableTable {
    consolevariable continueval;
    consolevariable extravariables[MAXUSERVARIABLES];
    apstring vstrings[MAXUSERVARIABLES];

    VariableTable();

    void initialiseNames();

    static bool inRange(int64_t n) { return n >= 0 && n <= MAXUSERVARIABLES; }
    consolevariable* variable(int64_t n);
    int32_t value(int64_t n) const;
    // The value of the variable whose number variable n holds: @n. An n
    // outside the table gives 0 as well; it must not fall through to #0.
    int32_t indirect(int64_t n) const { return inRange(n) ? value(value(n)) : 0; }
    void setValue(int64_t n, int32_t v);
    const char* name(int64_t n) const;
    void setName(int64_t n, const char* name);
};

// A console variable's listing line as the game writes it, without its line
// end: the name, blanks to 15 characters, " :", eight blanks and the value.
std::string listingLine(std::string_view name, long long value);
// The pattern that finds that line: the value's place is "%d".
apstring listingPattern(const char* name);
