// Under each report line, the script line it is about and a caret under
// the part of it the finding names, as compilers show theirs. The script
// is a stranger's as often as not: a control byte in it is shown as its
// picture, never sent to the terminal, which would obey it.
#include <algorithm>

#include "tools/check/checker.h"

namespace {

constexpr std::size_t SHOWN = 160;  // bytes of a long line shown around its part
const std::string INDENT = "    ";

bool continues(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// A byte of the line as it may go to a terminal: C0 bytes but tab, and
// DEL, as their control pictures (U+2400 on), C1 as written in UTF-8 as
// the replacement character.
std::string shownByte(std::string_view line, std::size_t& at)
{
    unsigned char byte = static_cast<unsigned char>(line[at]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
        ++at;
        unsigned int picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
        return {static_cast<char>(0xE0 | (picture >> 12)), static_cast<char>(0x80 | ((picture >> 6) & 0x3F)),
                static_cast<char>(0x80 | (picture & 0x3F))};
    }
    if (byte == 0xC2 && at + 1 < line.size() && static_cast<unsigned char>(line[at + 1]) >= 0x80 &&
        static_cast<unsigned char>(line[at + 1]) <= 0x9F) {
        at += 2;
        return "\xEF\xBF\xBD";
    }
    return std::string(1, line[at++]);
}

// What stands in the padding under a character: a tab keeps its width.
char padFor(std::string_view shown)
{
    return shown == "\t" ? '\t' : ' ';
}

// Where to start showing a line so that the part's start is in sight, on
// the first byte of a character.
std::size_t shownFrom(std::string_view line, std::size_t column)
{
    if (column < SHOWN - 40)
        return 0;
    std::size_t from = column - 40;
    while (from > 0 && continues(static_cast<unsigned char>(line[from])))
        --from;
    return from;
}

}  // namespace

std::string excerpt(std::string_view line, const Span& span)
{
    std::size_t column = std::min(static_cast<std::size_t>(std::max(span.column, 0)), line.size());
    std::size_t end = span.endLine == span.line ? static_cast<std::size_t>(std::max(span.endColumn, 0)) : line.size();
    end = std::clamp(end, column, line.size());
    std::size_t from = shownFrom(line, column);
    std::size_t to = std::min(line.size(), from + SHOWN);
    std::string shown = from > 0 ? "..." : "";
    std::string marks(shown.size(), ' ');
    for (std::size_t at = from; at < to;) {
        std::size_t start = at;
        std::string piece = shownByte(line, at);
        if (!continues(static_cast<unsigned char>(line[start])))
            marks += start == column ? '^' : (start > column && start < end) ? '~' : padFor(piece);
        shown += piece;
    }
    if (to < line.size())
        shown += "...";
    // A part at the very end of the line, where a value is missing.
    if (column >= to)
        marks += '^';
    while (!marks.empty() && marks.back() == ' ')
        marks.pop_back();
    return INDENT + shown + "\n" + INDENT + marks + "\n";
}
