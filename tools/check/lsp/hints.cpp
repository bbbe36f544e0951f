// Inlay hints: after each #N and @N the console variable it stands for,
// and after each endif the if it closes, so a script reads without
// looking up what #7 or a far endif is.
#include <algorithm>

#include "tools/check/lsp/features.h"
#include "tools/check/lsp/structure.h"

namespace lsp {

namespace {

// The longest if shown after its endif, in bytes; a longer one is cut at
// a character's start.
constexpr std::size_t SHOWNIF = 40;

json positionJson(Position position)
{
    return {{"line", position.line}, {"character", position.character}};
}

json hint(Position at, const std::string& label, const std::string& tooltip)
{
    return {{"position", positionJson(at)}, {"label", label}, {"paddingLeft", true}, {"tooltip", tooltip}};
}

bool within(Position at, Range range)
{
    auto key = [](Position position) { return std::make_pair(position.line, position.character); };
    return key(at) >= key(range.start) && key(at) <= key(range.end);
}

// A read line's own variable is named on that line already.
void addVariableHints(const Script& script, Range range, Encoding encoding, json& hints)
{
    for (const VariableUse& use : variableUses(script)) {
        if (use.token.binds)
            continue;
        std::string name = consoleNameOf(script, use.number);
        Position at = script.document.positionOf(use.token.end, encoding);
        if (name.empty() || !within(at, range))
            continue;
        std::string variable = "#" + std::to_string(use.number);
        if (use.token.indirect)
            hints.push_back(hint(at, "@" + name, "the variable whose number " + variable + " (" + name + ") holds"));
        else
            hints.push_back(hint(at, name, variable + " stands for the console variable " + name));
    }
}

std::string shownIf(std::string_view text)
{
    if (text.size() <= SHOWNIF)
        return std::string(text);
    std::size_t cut = SHOWNIF;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "...";
}

void addEndifHints(const Script& script, Range range, Encoding encoding, json& hints)
{
    const Document& document = script.document;
    for (const Block& block : blocksOf(script)) {
        if (block.ifLine == 0 || block.endifLine == 0)
            continue;
        std::string_view endif = scriptLine(document, block.endifLine - 1).text;
        Position at = document.positionOf(offsetOf(document, block.endifLine, textSpot(endif).end), encoding);
        if (!within(at, range))
            continue;
        std::string_view opener = scriptLine(document, block.ifLine - 1).text;
        Spot spot = textSpot(opener);
        hints.push_back(hint(at, shownIf(opener.substr(spot.start, spot.end - spot.start)),
                             "closes the if of " + lineWord(block.ifLine)));
    }
}

}  // namespace

json inlayHints(const Script& script, Range range, const View& view)
{
    json hints = json::array();
    if (!view.inlayHints)
        return hints;
    addVariableHints(script, range, view.encoding, hints);
    addEndifHints(script, range, view.encoding, hints);
    std::stable_sort(hints.begin(), hints.end(), [](const json& a, const json& b) {
        return std::make_pair(a["position"]["line"].get<int>(), a["position"]["character"].get<int>()) <
               std::make_pair(b["position"]["line"].get<int>(), b["position"]["character"].get<int>());
    });
    return hints;
}

}  // namespace lsp
