// Moving through a script and changing it by name: definition, references,
// the outline of its labels and slots, and renaming a label with every goto
// that reaches it.
#include <algorithm>

#include "tools/check/lsp/features.h"
#include "tools/check/lsp/places.h"
#include "tools/check/lsp/structure.h"

namespace lsp {

namespace {

// The protocol's numbers for the kinds of symbol the outline shows.
enum SymbolKind { SYMBOL_FILE = 1, SYMBOL_FUNCTION = 12 };

// The whole line of a read or open, without the blanks around it.
Spot lineSpot(const Script& script, int line)
{
    return textSpot(scriptLine(script.document, line - 1).text);
}

json symbol(const Script& script, const std::string& name, const std::string& detail, int kind, int line, Spot spot,
            Encoding encoding)
{
    return {{"name", name},
            {"detail", detail},
            {"kind", kind},
            {"range", spotRange(script.document, line, lineSpot(script, line), encoding)},
            {"selectionRange", spotRange(script.document, line, spot, encoding)}};
}

// A new name must be one word, which the label's line and every goto's can
// hold as they are: no blanks, no line ends, no NUL.
bool isLabelName(const std::string& name)
{
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char ch) {
        return isBlank(ch) || ch == '\n' || ch == '\r' || ch == '\0';
    });
}

// Why the label at the place cannot take the new name; empty when it can.
std::string renameProblem(const Script& script, const LabelPlace& label, const std::string& newName)
{
    if (!label.found)
        return "there is no label here: put the cursor on a label or on the name after goto";
    if (label.label < 0)
        return "this goto reaches no label, so there is none to rename";
    if (!isLabelName(newName))
        return "a label name is one word, without blanks: \"" + newName + "\" is not";
    for (const EditorOutline::Label& other : script.report.outline.labels) {
        if (other.name == newName && other.first)
            return "there is already a label \"" + newName + "\" at line " + std::to_string(other.line);
    }
    return "";
}

}  // namespace

// On a label or goto, the label; on a #N, the read lines that bind it.
json definition(const Script& script, Position position, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    const EditorOutline& outline = script.report.outline;
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (label.found) {
        if (label.label < 0)
            return nullptr;
        const EditorOutline::Label& target = outline.labels[static_cast<std::size_t>(label.label)];
        return json::array({location(script, target.line, labelSpot(script, target), encoding)});
    }
    ReferencePlace reference = referenceAt(place.text, place.column);
    if (!reference.found || reference.sigil != '#')
        return nullptr;
    json found = json::array();
    for (const EditorOutline::Binding* binding : bindingsOf(script, reference.number))
        found.push_back(location(script, binding->line, lineSpot(script, binding->line), encoding));
    return found.empty() ? json(nullptr) : found;
}

namespace {

// Every line that reads or sets the variable, [#N] in a text and @N, which
// reads #N, included; its read lines only when the declaration is asked for.
json variableReferences(const Script& script, const Place& place, bool withDeclaration, Encoding encoding)
{
    std::vector<VariableUse> uses = variableUses(script);
    const VariableUse* at = useAt(uses, place.line, place.column);
    if (at == nullptr)
        return nullptr;
    int32_t number = at->number;
    json found = json::array();
    for (const VariableUse& use : uses) {
        if (use.number == number && (withDeclaration || !use.token.binds))
            found.push_back(location(script, use.token.line, use.spot, encoding));
    }
    return found;
}

}  // namespace

// On a label or goto, the gotos that reach the label, and the label itself
// when asked for; on a variable, its uses.
json references(const Script& script, Position position, bool withDeclaration, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (!label.found)
        return variableReferences(script, place, withDeclaration, encoding);
    if (label.label < 0)
        return nullptr;
    const EditorOutline& outline = script.report.outline;
    json found = json::array();
    const EditorOutline::Label& target = outline.labels[static_cast<std::size_t>(label.label)];
    if (withDeclaration)
        found.push_back(location(script, target.line, labelSpot(script, target), encoding));
    for (std::size_t k : jumpsTo(script, label.label))
        found.push_back(location(script, outline.jumps[k].line, jumpSpot(script, outline.jumps[k]), encoding));
    return found;
}

json documentSymbols(const Script& script, Encoding encoding)
{
    json symbols = json::array();
    const EditorOutline& outline = script.report.outline;
    for (const EditorOutline::Label& label : outline.labels)
        symbols.push_back(
            symbol(script, label.name, "label", SYMBOL_FUNCTION, label.line, labelSpot(script, label), encoding));
    for (const EditorOutline::Slot& slot : outline.slots)
        symbols.push_back(symbol(script, "slot " + std::to_string(slot.slot), slot.file, SYMBOL_FILE, slot.line,
                                 lineSpot(script, slot.line), encoding));
    // The outline follows the script from its top.
    std::stable_sort(symbols.begin(), symbols.end(), [](const json& a, const json& b) {
        return a["range"]["start"]["line"].get<int>() < b["range"]["start"]["line"].get<int>();
    });
    return symbols;
}

json prepareRename(const Script& script, Position position, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (!label.found || label.label < 0)
        return nullptr;
    return spotRange(script.document, place.line, label.spot, encoding);
}

std::optional<json> rename(const Script& script, Position position, const std::string& newName, Encoding encoding,
                           std::string& problem)
{
    Place place = placeOf(script, position, encoding);
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    std::string why = renameProblem(script, label, newName);
    if (!why.empty()) {
        problem = why;
        return std::nullopt;
    }
    const EditorOutline& outline = script.report.outline;
    const EditorOutline::Label& target = outline.labels[static_cast<std::size_t>(label.label)];
    json edits = json::array();
    auto edit = [&](int line, Spot spot) {
        edits.push_back({{"range", spotRange(script.document, line, spot, encoding)}, {"newText", newName}});
    };
    edit(target.line, labelSpot(script, target));
    // Only the first label of a name is reached by goto; a later one stands alone.
    if (target.first) {
        for (std::size_t k : jumpsTo(script, label.label))
            edit(outline.jumps[k].line, jumpSpot(script, outline.jumps[k]));
    }
    return json{{"changes", {{script.uri, edits}}}};
}

}  // namespace lsp
