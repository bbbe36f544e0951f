#include "tools/check/lsp/formatting.h"

#include <algorithm>
#include <string>

#include "engine/syntax.h"
#include "link/linereader.h"
#include "text/scan.h"
#include "tools/check/lsp/offsets.h"
#include "tools/check/pieces.h"

namespace lsp {

namespace {

// The helper reads a line in pieces of 99 characters counted before it
// strips the leading blanks: a line that is cut, or would be once indented,
// keeps its blanks, so that the cut stays where it is.
constexpr std::size_t WHOLE_LINE = LINEBUFFER - 2;

json rangeJson(Position start, Position end)
{
    return {{"start", {{"line", start.line}, {"character", start.character}}},
            {"end", {{"line", end.line}, {"character", end.character}}}};
}

Handler handlerOf(const char* line)
{
    const char* end = line;
    while (*end != '\0' && !isScanSpace(*end))
        ++end;
    return handlerFor(std::string(line, end));
}

// The depth the line stands at, and the depth after it, as the helper
// pairs if, else and endif when it skips a block.
struct Depth {
    int line = 0;
    int after = 0;
};

Depth depthOf(const char* line, int depth)
{
    if (line[0] == ':')
        return {0, depth};
    switch (handlerOf(line)) {
    case Handler::If: return {depth, depth + 1};
    case Handler::Else: return {std::max(depth - 1, 0), depth};
    case Handler::Endif: return {std::max(depth - 1, 0), std::max(depth - 1, 0)};
    default: return {depth, depth};
    }
}

// The line's characters from offset, without its line end.
std::size_t lineLength(const std::string& text, std::size_t offset)
{
    std::size_t end = text.find('\n', offset);
    if (end == std::string::npos)
        end = text.size();
    else if (end > offset && text[end - 1] == '\r')
        --end;
    return end - offset;
}

std::size_t leadingBlanks(const std::string& text, std::size_t offset)
{
    std::size_t end = offset;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    return end - offset;
}

std::string indentOf(int depth, Indentation indentation)
{
    if (!indentation.insertSpaces)
        return std::string(static_cast<std::size_t>(depth), '\t');
    int step = std::clamp(indentation.tabSize, 1, 8);
    return std::string(static_cast<std::size_t>(depth * step), ' ');
}

}  // namespace

json formatting(const Script& script, Indentation indentation, Encoding encoding)
{
    const Document& document = script.document;
    const std::string& text = document.text();
    json edits = json::array();
    PieceCursor pieces{std::string_view(text)};
    int depth = 0;
    while (pieces.next()) {
        Depth at = depthOf(pieces.line(), depth);
        depth = at.after;
        bool empty = pieces.line()[0] == '\n' || pieces.line()[0] == '\0';
        if (pieces.piece() > 1 || empty)
            continue;
        std::size_t offset = static_cast<std::size_t>(pieces.offset());
        std::size_t blanks = leadingBlanks(text, offset);
        std::string indent = indentOf(at.line, indentation);
        std::size_t length = lineLength(text, offset);
        if (text.compare(offset, blanks, indent) == 0 || length > WHOLE_LINE ||
            length - blanks + indent.size() > WHOLE_LINE)
            continue;
        Position start = positionOfOffset(document, offset, encoding);
        Position end = positionOfOffset(document, offset + blanks, encoding);
        edits.push_back({{"range", rangeJson(start, end)}, {"newText", indent}});
    }
    return edits;
}

}  // namespace lsp
