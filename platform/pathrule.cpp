/*
 * Judges a script's path from its text alone and gives the first reason to refuse it, or nothing.
 * pathRefusal() looks at a leading separator, then at the characters of the whole path, then at
 * each step between separators, which stepRefusal() tests for .., device names and endings that
 * would be dropped. This order decides which reason is reported: C:\.. is refused for its colon,
 * not for its .. step. No state is kept between calls.
 */
#include "platform/pathrule.h"

#include <array>
#include <cstdio>

namespace platform {

namespace {

bool isSeparator(char ch)
{
    return ch == '/' || ch == '\\';
}

char upper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Only text is raised to capitals, so word must be given in capitals; one with small letters would
// never match.
bool equalsIgnoringCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (upper(text[k]) != word[k])
            return false;
    }
    return true;
}

// ¹ ² ³: in UTF-8, or as the ANSI code page holds them in one byte.
bool isSuperscriptDigit(std::string_view text)
{
    static constexpr std::array<std::string_view, 6> forms = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3", "\xB9", "\xB2", "\xB3"};
    for (std::string_view form : forms) {
        if (text == form)
            return true;
    }
    return false;
}

// What follows the three letters must be exactly one digit or one superscript form: com1 is a
// device, COM and COM10 are not.
bool isNumberedDevice(std::string_view stem)
{
    if (stem.size() < 4)
        return false;
    std::string_view word = stem.substr(0, 3);
    if (!equalsIgnoringCase(word, "COM") && !equalsIgnoringCase(word, "LPT"))
        return false;
    std::string_view digit = stem.substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || isSuperscriptDigit(digit);
}

// The name before its first dot, less the blanks Windows drops before an
// extension: NUL.txt and "nul .tar.gz" open the device too.
std::string_view stemOf(std::string_view name)
{
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    return stem;
}

bool isDeviceName(std::string_view name)
{
    static constexpr std::array<std::string_view, 6> words = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    std::string_view stem = stemOf(name);
    for (std::string_view word : words) {
        if (equalsIgnoringCase(stem, word))
            return true;
    }
    return isNumberedDevice(stem);
}

std::optional<std::string> stepRefusal(std::string_view step)
{
    if (step == "..")
        return "a .. step may leave the helper's folder";
    // Doubled or trailing separators give empty steps, which pass. This must come before
    // step.back() below, which needs at least one character.
    if (step.empty() || step == ".")
        return std::nullopt;
    // Tested before the ending, so that "NUL." is reported as a device and not for its dot.
    if (isDeviceName(step))
        return std::string(stemOf(step)) + " is the name of a device";
    if (step.back() == '.' || step.back() == ' ')
        return "Windows drops the dot or blank at the end of a name";
    return std::nullopt;
}

std::optional<std::string> characterRefusal(std::string_view path)
{
    for (char ch : path) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would count as below
        // 0x20 without the cast.
        unsigned char byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            char named[8];
            std::snprintf(named, sizeof named, "0x%02X", byte);
            return std::string("a file name holds no control byte (") + named + ")";
        }
        if (ch == ':')
            return "a : names a drive, a stream or a device";
        if (std::string_view("<>\"|?*").find(ch) != std::string_view::npos)
            return std::string("a file name holds no ") + ch;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> pathRefusal(std::string_view path)
{
    if (path.empty())
        return std::nullopt;
    if (isSeparator(path[0]))
        return "a path from the top of a drive leaves the helper's folder";
    if (auto refused = characterRefusal(path))
        return refused;
    // For logs\old.txt the first step is 0 to 4, begin becomes 5, and the second step ends at 12,
    // the path's size, which ends the loop. After a trailing separator begin equals the size, and
    // substr() gives an empty step.
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = begin;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (auto refused = stepRefusal(path.substr(begin, end - begin)))
            return refused;
        if (end == path.size())
            return std::nullopt;
        begin = end + 1;
    }
}

}  // namespace platform
