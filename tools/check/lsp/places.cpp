#include "tools/check/lsp/places.h"

#include <algorithm>

#include "engine/syntax.h"
#include "link/linereader.h"
#include "text/scan.h"
#include "text/utf8.h"

namespace lsp {

namespace {

json positionJson(Position position)
{
    return {{"line", position.line}, {"character", position.character}};
}

// Where the name stands in its label or goto line: after the colon or
// after the word goto.
Spot nameSpot(std::string_view text, const std::string& name, std::string_view before)
{
    std::size_t from = text.find(before);
    from = from == std::string_view::npos ? 0 : from + before.size();
    std::size_t at = text.find(name, from);
    if (at == std::string_view::npos || name.empty())
        return {from, from};
    return {at, at + name.size()};
}

}  // namespace

ScriptLine scriptLine(const Document& document, int number)
{
    std::string_view text = document.scriptLine(number);
    if (number == 0 && text.substr(0, BYTEORDERMARK.size()) == BYTEORDERMARK)
        return {text.substr(BYTEORDERMARK.size()), BYTEORDERMARK.size()};
    return {text, 0};
}

std::size_t offsetOf(const Document& document, int line, std::size_t column)
{
    return document.scriptLineStart(line - 1) + scriptLine(document, line - 1).offset + column;
}

json spotRange(const Document& document, int line, Spot spot, Encoding encoding)
{
    return {{"start", positionJson(document.positionOf(offsetOf(document, line, spot.start), encoding))},
            {"end", positionJson(document.positionOf(offsetOf(document, line, spot.end), encoding))}};
}

json spanRange(const Document& document, const Span& span, Encoding encoding)
{
    auto offset = [&](int line, int column) {
        int number = std::clamp(line, 1, std::max(document.scriptLineCount(), 1));
        std::size_t length = scriptLine(document, number - 1).text.size();
        return offsetOf(document, number, std::min(static_cast<std::size_t>(std::max(column, 0)), length));
    };
    // A piece past the cut may start or end inside a character: the range
    // takes in the whole of it. A byte that no sound sequence takes in is a
    // character of its own, and stays on its line.
    std::size_t start = document.characterStart(offset(span.line, span.column));
    std::size_t end = document.characterEnd(std::max(start, offset(std::max(span.endLine, span.line), span.endColumn)));
    return {{"start", positionJson(document.positionOf(start, encoding))},
            {"end", positionJson(document.positionOf(end, encoding))}};
}

json location(const Script& script, int line, Spot spot, Encoding encoding)
{
    return {{"uri", script.uri}, {"range", spotRange(script.document, line, spot, encoding)}};
}

Spot textSpot(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    std::size_t end = text.size();
    while (end > start && isBlank(text[end - 1]))
        --end;
    return {start, end};
}

Spot firstWord(std::string_view text)
{
    Spot spot = textSpot(text);
    spot.end = spot.start;
    while (spot.end < text.size() && !isBlank(text[spot.end]))
        ++spot.end;
    return spot;
}

Spot labelSpot(const Script& script, const EditorOutline::Label& label)
{
    return nameSpot(scriptLine(script.document, label.line - 1).text, label.name, ":");
}

Spot jumpSpot(const Script& script, const EditorOutline::Jump& jump)
{
    return nameSpot(scriptLine(script.document, jump.line - 1).text, jump.name, "goto");
}

// A position past the last line or inside the byte-order mark still points
// at a place in the script's text, so every feature has a line to look at.
Place placeOf(const Script& script, Position position, Encoding encoding)
{
    const Document& document = script.document;
    std::size_t offset = document.offsetOf(position, encoding);
    int number = document.scriptLineAt(offset);
    ScriptLine text = scriptLine(document, number);
    std::size_t column = offset - document.scriptLineStart(number);
    column = column < text.offset ? 0 : std::min(column - text.offset, text.text.size());
    return {number + 1, column, text.text};
}

// On a goto's name, the label meant is the one the outline says it reaches
// (-1 when it reaches none), so every feature follows the jump as the
// helper would.
LabelPlace labelPlaceAt(const Script& script, int line, std::size_t column)
{
    const EditorOutline& outline = script.report.outline;
    for (std::size_t k = 0; k < outline.labels.size(); ++k) {
        const EditorOutline::Label& label = outline.labels[k];
        Spot spot = labelSpot(script, label);
        if (label.line == line && spot.holds(column))
            return {static_cast<int>(k), -1, true, line, spot};
    }
    for (std::size_t k = 0; k < outline.jumps.size(); ++k) {
        const EditorOutline::Jump& jump = outline.jumps[k];
        Spot spot = jumpSpot(script, jump);
        if (jump.line == line && !jump.name.empty() && spot.holds(column))
            return {jump.label, static_cast<int>(k), true, line, spot};
    }
    return {};
}

// Just after the digits counts too: that is where the cursor stands while
// the number is typed.
ReferencePlace referenceAt(std::string_view text, std::size_t column)
{
    column = std::min(column, text.size());
    std::size_t start = column;
    if (start >= text.size() || !isSigil(text[start])) {
        while (start > 0 && isDecimalDigit(text[start - 1]))
            --start;
        if (start == 0 || !isSigil(text[start - 1]))
            return {};
        --start;
    }
    // The line's text is no terminated string: takeReference reads a copy.
    std::string rest(text.substr(start));
    const char* at = rest.c_str();
    Reference reference = takeReference(at);
    return {true, reference.sigil, std::string(reference.text), static_cast<int32_t>(reference.number),
            {start, start + reference.text.size()}};
}

std::vector<const EditorOutline::Binding*> bindingsOf(const Script& script, int variable)
{
    std::vector<const EditorOutline::Binding*> found;
    for (const EditorOutline::Binding& binding : script.report.outline.bindings) {
        if (binding.variable == variable)
            found.push_back(&binding);
    }
    return found;
}

std::vector<std::size_t> jumpsTo(const Script& script, int label)
{
    std::vector<std::size_t> found;
    const std::vector<EditorOutline::Jump>& jumps = script.report.outline.jumps;
    for (std::size_t k = 0; k < jumps.size(); ++k) {
        if (label >= 0 && jumps[k].label == label)
            found.push_back(k);
    }
    return found;
}

std::string lineWord(int line)
{
    return "line " + std::to_string(line);
}

}  // namespace lsp
