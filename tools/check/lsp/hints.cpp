// Inlay hints: after each #N and @N the console variable it stands for,
// and after each endif the if it closes, so a script reads without
// looking up what #7 or a far endif is.
#include <algorithm>

#include "text/controls.h"
#include "tools/check/lsp/features.h"
#include "tools/check/lsp/structure.h"

namespace lsp {

namespace {

// The longest if shown after its endif, in bytes; a longer one is cut at
// a character's start.
constexpr std::size_t SHOWNIF = 40;

// A hint, kept in the order of the text until it goes out as JSON.
struct Hint {
    std::size_t offset;
    std::string label;
    std::string tooltip;
};

// A label is drawn inside the line, where a CR from the script (the
// helper reads on past a lone one) or an escape would break it: control
// bytes show in caret notation.
json hintJson(const Document& document, const Hint& hint, Encoding encoding)
{
    Position at = document.positionOf(hint.offset, encoding);
    json shown = {{"position", {{"line", at.line}, {"character", at.character}}},
                  {"label", showControls(hint.label)},
                  {"paddingLeft", true}};
    if (!hint.tooltip.empty())
        shown["tooltip"] = hint.tooltip;
    return shown;
}

bool within(Position at, Range range)
{
    auto key = [](Position position) { return std::make_pair(position.line, position.character); };
    return key(at) >= key(range.start) && key(at) <= key(range.end);
}

// A read line's own variable is named on that line already.
void addVariableHints(const Script& script, Range range, Encoding encoding, std::vector<Hint>& hints)
{
    ConsoleNames names(script);
    for (const VariableUse& use : variableUses(script)) {
        const std::string& name = names.of(use.number);
        if (use.token.binds || name.empty() || !within(script.document.positionOf(use.token.end, encoding), range))
            continue;
        std::string variable = '#' + std::to_string(use.number);
        // The name alone tells what #N is; @N is another variable.
        if (use.token.indirect)
            hints.push_back({use.token.end, "@" + name, "the variable whose number " + variable + " (" + name + ") holds"});
        else
            hints.push_back({use.token.end, name, ""});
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

void addEndifHints(const Script& script, Range range, Encoding encoding, std::vector<Hint>& hints)
{
    const Document& document = script.document;
    for (const Block& block : blocksOf(script)) {
        if (block.ifLine == 0 || block.endifLine == 0)
            continue;
        std::string_view endif = scriptLine(document, block.endifLine - 1).text;
        std::size_t end = offsetOf(document, block.endifLine, textSpot(endif).end);
        if (!within(document.positionOf(end, encoding), range))
            continue;
        std::string_view opener = scriptLine(document, block.ifLine - 1).text;
        Spot spot = textSpot(opener);
        hints.push_back({end, shownIf(opener.substr(spot.start, spot.end - spot.start)),
                         "closes the if of " + lineWord(block.ifLine)});
    }
}

}  // namespace

json inlayHints(const Script& script, Range range, const View& view)
{
    json shown = json::array();
    if (!view.inlayHints)
        return shown;
    std::vector<Hint> hints;
    addVariableHints(script, range, view.encoding, hints);
    addEndifHints(script, range, view.encoding, hints);
    std::stable_sort(hints.begin(), hints.end(), [](const Hint& a, const Hint& b) { return a.offset < b.offset; });
    for (const Hint& hint : hints)
        shown.push_back(hintJson(script.document, hint, view.encoding));
    return shown;
}

}  // namespace lsp
