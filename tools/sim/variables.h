// The game's console variables as the sim keeps them, and the two ways a
// number is read: strictly (the sim's own command line and steps) and the
// lenient way a game console reads the value of a command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Variable {
    std::string name;
    std::int32_t value = 0;
};

// Kept in the order the variables became known, so the listing in the log
// always has joyadvanced first and the six axes after it.
class Variables {
public:
    // joyadvanced and the six axes, all 0.
    Variables();

    const Variable* find(std::string_view name) const;
    // Gives a variable a value, creating it when it is new. Returns true when
    // the listing changes (a new variable or a different value).
    bool set(std::string_view name, std::int32_t value);
    const std::vector<Variable>& all() const { return list; }

private:
    std::vector<Variable> list;
};

// An optional sign and decimal digits, nothing else, within 32 bits.
bool parseInteger(std::string_view text, std::int32_t& value);
// The same, for a count or a number of ms: 0 or more.
bool parseCount(std::string_view text, int& count);

// A console's reading of a command's value: an optional sign and the digits
// that follow, the rest ignored; no digits give 0; out of range saturates.
std::int32_t consoleValue(std::string_view text);

// A console variable name: a letter or '_', then letters, digits or '_'.
// "echo" is taken by the console command of that name.
bool validName(std::string_view name);
// The same, with the message a scenario or a command line is told when not.
bool checkName(std::string_view name, std::string& error);

}  // namespace sim
