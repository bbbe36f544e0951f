// Under each report line, the script line it is about and a caret under
// the part of it the finding names, as compilers show theirs. The script
// is a stranger's as often as not: a control byte in it is shown, never
// sent to the terminal, which would obey it.
#include <algorithm>

#include "text/controls.h"
#include "text/utf8.h"
#include "tools/check/checker.h"

namespace {

constexpr std::size_t SHOWN = 160;  // bytes of a long line shown around its part
const std::string INDENT = "    ";

// A character of the line as it may go to a terminal, moving past it, and
// how many columns it takes: a control in the caret notation every report
// line uses (text/controls.h), any other character as one.
std::string shownCharacter(std::string_view line, std::size_t& at, std::size_t& width)
{
    std::string_view character = line.substr(at, characterLength(line, at));
    at += character.size();
    std::string shown = showControls(character);
    width = shown == character ? 1 : shown.size();
    return shown;
}

// Where to start showing a line so that the part's start is in sight, on
// the first byte of a character.
std::size_t shownFrom(std::string_view line, std::size_t column)
{
    if (column < SHOWN - 40)
        return 0;
    return characterStart(line, column - 40);
}

}  // namespace

std::string excerpt(std::string_view line, const Span& span)
{
    std::size_t column = std::min(static_cast<std::size_t>(std::max(span.column, 0)), line.size());
    std::size_t end = span.endLine == span.line ? static_cast<std::size_t>(std::max(span.endColumn, 0)) : line.size();
    end = std::clamp(end, column, line.size());
    // A piece past the cut may start inside a character: the caret goes
    // under the whole of it.
    column = characterStart(line, column);
    std::size_t from = shownFrom(line, column);
    std::size_t to = characterStart(line, std::min(line.size(), from + SHOWN));
    std::string shown = from > 0 ? "..." : "";
    std::string marks(shown.size(), ' ');
    for (std::size_t at = from; at < to;) {
        std::size_t start = at;
        std::size_t width = 0;
        std::string piece = shownCharacter(line, at, width);
        shown += piece;
        if (start == column)
            marks += '^' + std::string(width - 1, '~');
        else if (start > column && start < end)
            marks += std::string(width, '~');
        else
            marks += piece == "\t" ? "\t" : std::string(width, ' ');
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
