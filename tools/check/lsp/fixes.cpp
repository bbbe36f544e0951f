// Quick fixes: for each finding with one obvious mend, the edit that makes
// it, keyed on the finding's code. A finding the checker mends itself
// carries the text that replaces its span; the slots' mends insert or move
// an open line, and a wrong open mode has two, a: and w:. Where the mend is
// the author's guess (a missing endif), there is none.
#include <algorithm>

#include "tools/check/lsp/features.h"
#include "tools/check/lsp/places.h"
#include "tools/check/lsp/structure.h"

namespace lsp {

namespace {

json positionJson(Position position)
{
    return {{"line", position.line}, {"character", position.character}};
}

// A text edit between two byte offsets of the document.
json edit(const Document& document, std::size_t from, std::size_t to, const std::string& text, Encoding encoding)
{
    return {{"range",
             {{"start", positionJson(document.positionOf(from, encoding))},
              {"end", positionJson(document.positionOf(to, encoding))}}},
            {"newText", text}};
}

std::size_t spanStart(const Document& document, const Span& span)
{
    return offsetOf(document, span.line, static_cast<std::size_t>(std::max(span.column, 0)));
}

std::size_t spanEnd(const Document& document, const Span& span)
{
    return offsetOf(document, std::max(span.endLine, span.line), static_cast<std::size_t>(std::max(span.endColumn, 0)));
}

// A line end as the script writes them: CR LF when it holds one.
std::string lineEnd(const Document& document)
{
    return document.text().find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

// The blanks a script line starts with, so that an inserted line lines up.
std::string indentOf(const Document& document, int line)
{
    std::string_view text = scriptLine(document, line - 1).text;
    return std::string(text.substr(0, textSpot(text).start));
}

struct Action {
    std::string title;
    json edits;  // the text edits, in the document's order
};

json actionJson(const Script& script, const Action& action, const json& diagnostic, bool preferred)
{
    return {{"title", action.title},
            {"kind", "quickfix"},
            {"diagnostics", json::array({diagnostic})},
            {"isPreferred", preferred},
            {"edit", {{"changes", {{script.uri, action.edits}}}}}};
}

std::string quotedText(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string replacementTitle(const Finding& finding)
{
    if (finding.code == "stray-mark")
        return "Delete the byte-order mark";
    if (finding.code == "missing-blank")
        return "Put a blank after the command word: " + quotedText(finding.fix);
    if (finding.code == "blank-in-value")
        return "Take the blanks out of the value: " + quotedText(finding.fix);
    if (finding.code == "label-case" || finding.code == "missing-label")
        return "Go to " + quotedText(finding.fix) + " instead";
    return "Write " + quotedText(finding.fix);
}

Action replacement(const Script& script, const Finding& finding, Encoding encoding)
{
    const Document& document = script.document;
    std::size_t start = spanStart(document, finding.span);
    return {replacementTitle(finding),
            json::array({edit(document, start, std::max(start, spanEnd(document, finding.span)), finding.fix, encoding)})};
}

// x:PATH becomes a:PATH or w:PATH; a bare PATH takes the mode in front.
std::vector<Action> modeActions(const Script& script, const Finding& finding, Encoding encoding)
{
    const Document& document = script.document;
    std::size_t start = spanStart(document, finding.span);
    std::size_t end = std::max(start, spanEnd(document, finding.span));
    std::string_view argument = std::string_view(document.text()).substr(start, end - start);
    bool hasMode = argument.size() >= 2 && argument[1] == ':';
    std::vector<Action> actions;
    for (const char* mode : {"a:", "w:"}) {
        std::string title = std::string(mode[0] == 'a' ? "Add to the file: " : "Empty it first: ") + mode +
                            std::string(hasMode ? argument.substr(2) : argument);
        actions.push_back({title, json::array({edit(document, start, hasMode ? start + 2 : start, mode, encoding)})});
    }
    return actions;
}

// The slot a slot write's line starts with.
int slotOfLine(const Document& document, int line)
{
    std::string_view text = scriptLine(document, line - 1).text;
    std::size_t start = textSpot(text).start;
    return start < text.size() && text[start] >= '1' && text[start] <= '9' ? text[start] - '0' : 0;
}

// The first line among the findings of the code that writes to the slot.
int firstWriteTo(const Script& script, const std::string& code, int slot)
{
    int first = 0;
    for (const Finding& other : script.report.findings) {
        if (other.code == code && slotOfLine(script.document, other.line) == slot && (first == 0 || other.line < first))
            first = other.line;
    }
    return first;
}

// Where an open goes so that it runs before the line on every pass: above
// the line, or above the outermost if block around it.
int lineBefore(const Script& script, int line)
{
    int above = line;
    for (const Block& block : blocksOf(script)) {
        int first = block.ifLine != 0 ? block.ifLine : block.elseLine;
        if (first < above && (block.endifLine == 0 || block.endifLine >= line))
            above = first;
    }
    return above;
}

// An open of its own above the slot's first write, which then finds the
// slot open on every pass.
Action openAction(const Script& script, const Finding& finding, Encoding encoding)
{
    const Document& document = script.document;
    int slot = slotOfLine(document, finding.line);
    int line = lineBefore(script, firstWriteTo(script, finding.code, slot));
    std::string open = "open #" + std::to_string(slot) + " w:slot" + std::to_string(slot) + ".txt";
    std::size_t at = offsetOf(document, line, 0);
    return {"Open slot " + std::to_string(slot) + " first: " + open,
            json::array({edit(document, at, at, indentOf(document, line) + open + lineEnd(document), encoding)})};
}

// The bytes of a whole script line with its line end, to delete it; the
// last line takes the line end before it instead.
std::pair<std::size_t, std::size_t> wholeLine(const Document& document, int line)
{
    std::size_t start = document.scriptLineStart(line - 1);
    if (line < document.scriptLineCount())
        return {start, document.scriptLineStart(line)};
    std::size_t before = line > 1 ? document.scriptLineStart(line - 2) + document.scriptLine(line - 2).size() : start;
    return {before, document.text().size()};
}

// The open moves, as it stands, above the slot's first write.
Action moveOpenAction(const Script& script, const Finding& finding, Encoding encoding)
{
    const Document& document = script.document;
    int openLine = finding.related.front().span.line;
    int line = lineBefore(script, firstWriteTo(script, finding.code, slotOfLine(document, finding.line)));
    std::string_view open = scriptLine(document, openLine - 1).text;
    Spot spot = textSpot(open);
    std::string moved(open.substr(spot.start, spot.end - spot.start));
    std::size_t at = offsetOf(document, line, 0);
    auto [from, to] = wholeLine(document, openLine);
    return {"Move the open of line " + std::to_string(openLine) + " above line " + std::to_string(line),
            json::array({edit(document, at, at, indentOf(document, line) + moved + lineEnd(document), encoding),
                         edit(document, from, to, "", encoding)})};
}

std::vector<Action> actionsFor(const Script& script, const Finding& finding, Encoding encoding)
{
    if (finding.hasFix)
        return {replacement(script, finding, encoding)};
    if (finding.code == "open-mode")
        return modeActions(script, finding, encoding);
    if (finding.code == "slot-never-opened" && slotOfLine(script.document, finding.line) != 0)
        return {openAction(script, finding, encoding)};
    if (finding.code == "write-before-open" && !finding.related.empty() &&
        slotOfLine(script.document, finding.line) != 0)
        return {moveOpenAction(script, finding, encoding)};
    return {};
}

bool overlaps(const Document& document, const Finding& finding, std::size_t from, std::size_t to)
{
    std::size_t start = spanStart(document, finding.span);
    std::size_t end = std::max(start, spanEnd(document, finding.span));
    return start <= to && from <= end;
}

bool wantsQuickFixes(const json& only)
{
    if (!only.is_array())
        return true;
    return std::any_of(only.begin(), only.end(), [](const json& kind) {
        const std::string* name = kind.get_ptr<const std::string*>();
        return name != nullptr && (*name == "quickfix" || name->empty());
    });
}

}  // namespace

json codeActions(const Script& script, Range range, const json& only, const View& view)
{
    json actions = json::array();
    if (!wantsQuickFixes(only))
        return actions;
    const Document& document = script.document;
    std::size_t from = document.offsetOf(range.start, view.encoding);
    std::size_t to = std::max(from, document.offsetOf(range.end, view.encoding));
    for (const Finding& finding : script.report.findings) {
        if (!overlaps(document, finding, from, to) || (!view.comparisonNote && finding.code == "reversed-comparison"))
            continue;
        std::vector<Action> mends = actionsFor(script, finding, view.encoding);
        for (const Action& mend : mends)
            actions.push_back(actionJson(script, mend, diagnostic(script, finding, view.encoding), mends.size() == 1));
    }
    return actions;
}

}  // namespace lsp
