#include "tools/check/lsp/document.h"

#include <algorithm>

namespace lsp {

namespace {

bool startsCharacter(unsigned char byte)
{
    return (byte & 0xC0) != 0x80;
}

// A character of four UTF-8 bytes lies outside the Basic Multilingual
// Plane and takes two UTF-16 code units. A byte that starts no sound
// sequence counts as one character of its own, as an editor shows it.
int unitsOf(unsigned char lead, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return 1;
    return lead >= 0xF0 ? 2 : 1;
}

}  // namespace

std::string_view Document::line(int number) const
{
    if (number < 0 || number >= lineCount())
        return {};
    std::size_t start = lineStarts[static_cast<std::size_t>(number)];
    std::size_t end = number + 1 < lineCount() ? lineStarts[static_cast<std::size_t>(number) + 1] - 1 : content.size();
    std::string_view text(content.data() + start, end - start);
    if (number + 1 < lineCount() && !text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return text;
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
    for (std::size_t k = 0; k < text.size(); ++k) {
        unsigned char byte = static_cast<unsigned char>(text[k]);
        if (!startsCharacter(byte) && k > 0)
            continue;
        if (units >= position.character)
            return start + k;
        units += unitsOf(byte, encoding);
    }
    return start + text.size();
}

Position Document::positionAt(int line, std::size_t column, Encoding encoding) const
{
    std::string_view text = this->line(line);
    column = std::min(column, text.size());
    if (encoding == Encoding::Utf8)
        return {line, static_cast<int>(column)};
    int units = 0;
    for (std::size_t k = 0; k < column; ++k) {
        unsigned char byte = static_cast<unsigned char>(text[k]);
        if (startsCharacter(byte) || k == 0)
            units += unitsOf(byte, encoding);
    }
    return {line, units};
}

Range Document::rangeOf(int line, std::size_t column, std::size_t length, Encoding encoding) const
{
    return {positionAt(line, column, encoding), positionAt(line, column + length, encoding)};
}

void Document::replace(Range range, std::string_view text, Encoding encoding)
{
    std::size_t start = offsetOf(range.start, encoding);
    std::size_t end = std::max(start, offsetOf(range.end, encoding));
    content.replace(start, end - start, text);
    indexLines();
}

// Lines end at line feeds only, as the helper reads them: a carriage
// return is part of the line unless a line feed follows it.
void Document::indexLines()
{
    lineStarts.assign(1, 0);
    for (std::size_t k = content.find('\n'); k != std::string::npos; k = content.find('\n', k + 1))
        lineStarts.push_back(k + 1);
}

}  // namespace lsp
