// Letter case folded for ASCII alone, as the game's console and Windows fold
// the names they compare: the same in every locale, and no byte beyond ASCII
// changes. Depends on nothing, so every layer, platform/ too, uses it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline bool isAsciiLetter(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

inline char asciiLower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

inline std::string asciiLowerCase(std::string text)
{
    for (char& ch : text)
        ch = asciiLower(ch);
    return text;
}

inline bool sameIgnoringAsciiCase(std::string_view one, std::string_view other)
{
    if (one.size() != other.size())
        return false;
    for (std::size_t k = 0; k < one.size(); ++k) {
        if (asciiLower(one[k]) != asciiLower(other[k]))
            return false;
    }
    return true;
}
