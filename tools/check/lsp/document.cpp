#include "tools/check/lsp/document.h"

#include <algorithm>

#include "text/utf8.h"

namespace lsp {

namespace {

// One character of the text at k: its bytes, and the UTF-16 units it
// counts. A byte that starts no sound sequence is a character of its own,
// as an editor shows it; a character of four bytes lies outside the Basic
// Multilingual Plane and takes two units.
struct Character {
    std::size_t bytes;
    int units;
};

Character characterAt(std::string_view text, std::size_t k)
{
    if (static_cast<unsigned char>(text[k]) < 0x80)
        return {1, 1};
    std::size_t length = soundSequenceAt(text, k);
    if (length == 0)
        return {1, 1};
    return {length, length == 4 ? 2 : 1};
}

// The line holding the offset, among lines that start at starts.
std::size_t lineHolding(const std::vector<std::size_t>& starts, std::size_t offset)
{
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

}  // namespace

// Where the line's text ends, before its line end.
std::size_t Document::lineEnd(std::size_t number) const
{
    if (number + 1 >= lineStarts.size())
        return content.size();
    std::size_t end = lineStarts[number + 1] - 1;
    if (ends == LineEnds::Protocol && content[end] == '\n' && end > lineStarts[number] && content[end - 1] == '\r')
        --end;
    return end;
}

std::string_view Document::line(int number) const
{
    if (number < 0 || number >= lineCount())
        return {};
    std::size_t start = lineStarts[static_cast<std::size_t>(number)];
    return std::string_view(content).substr(start, lineEnd(static_cast<std::size_t>(number)) - start);
}

std::size_t Document::offsetOf(Position position, Encoding encoding) const
{
    std::size_t number = position.line < 0 ? 0 : static_cast<std::size_t>(position.line);
    if (number >= lineStarts.size())
        return content.size();
    std::string_view text = line(static_cast<int>(number));
    std::size_t start = lineStarts[number];
    if (encoding == Encoding::Utf8)
        return start + std::min<std::size_t>(static_cast<std::size_t>(std::max(position.character, 0)), text.size());
    int units = 0;
    for (std::size_t k = 0; k < text.size();) {
        if (units >= position.character)
            return start + k;
        Character character = characterAt(text, k);
        units += character.units;
        k += character.bytes;
    }
    return start + text.size();
}

Position Document::positionOf(std::size_t offset, Encoding encoding) const
{
    offset = std::min(offset, content.size());
    std::size_t number = lineHolding(lineStarts, offset);
    std::size_t start = lineStarts[number];
    std::size_t column = std::min(offset, lineEnd(number)) - start;
    if (encoding == Encoding::Utf8)
        return {static_cast<int>(number), static_cast<int>(column)};
    std::string_view text = std::string_view(content).substr(start, lineEnd(number) - start);
    int units = 0;
    for (std::size_t k = 0; k < column;) {
        Character character = characterAt(text, k);
        units += character.units;
        k += character.bytes;
    }
    return {static_cast<int>(number), units};
}

std::size_t Document::characterStart(std::size_t offset) const
{
    return ::characterStart(content, offset);
}

std::size_t Document::characterEnd(std::size_t offset) const
{
    return ::characterEnd(content, offset);
}

std::string_view Document::scriptLine(int number) const
{
    if (number < 0 || number >= scriptLineCount())
        return {};
    std::size_t start = scriptStarts[static_cast<std::size_t>(number)];
    std::size_t end = number + 1 < scriptLineCount() ? scriptStarts[static_cast<std::size_t>(number) + 1] - 1
                                                     : content.size();
    std::string_view text = std::string_view(content).substr(start, end - start);
    if (number + 1 < scriptLineCount() && !text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return text;
}

std::size_t Document::scriptLineStart(int number) const
{
    if (number < 0)
        return 0;
    if (number >= scriptLineCount())
        return content.size();
    return scriptStarts[static_cast<std::size_t>(number)];
}

int Document::scriptLineAt(std::size_t offset) const
{
    return static_cast<int>(lineHolding(scriptStarts, std::min(offset, content.size())));
}

void Document::replace(Range range, std::string_view text, Encoding encoding)
{
    std::size_t start = offsetOf(range.start, encoding);
    std::size_t end = std::max(start, offsetOf(range.end, encoding));
    content.replace(start, end - start, text);
    indexLines();
}

// A carriage return ends an editor's line unless a line feed follows it,
// which ends the line in its place; with LineEnds::LineFeed it ends none.
void Document::indexLines()
{
    lineStarts.assign(1, 0);
    scriptStarts.assign(1, 0);
    for (std::size_t k = content.find_first_of("\r\n"); k != std::string::npos;
         k = content.find_first_of("\r\n", k + 1)) {
        bool crBeforeFeed = content[k] == '\r' && k + 1 < content.size() && content[k + 1] == '\n';
        if (crBeforeFeed || (content[k] == '\r' && ends == LineEnds::LineFeed))
            continue;
        lineStarts.push_back(k + 1);
        if (content[k] == '\n')
            scriptStarts.push_back(k + 1);
    }
}

}  // namespace lsp
