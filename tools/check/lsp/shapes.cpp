// The shapes of a script an editor draws around its lines: folds for if
// blocks and runs of comments, the highlights of what belongs together
// (a label and its gotos, a variable and its uses, an if with its else and
// endif), and the nested selection ranges from a word out to the whole.
#include <algorithm>

#include "engine/syntax.h"
#include "tools/check/lsp/features.h"
#include "tools/check/lsp/structure.h"

namespace lsp {

namespace {

// The protocol's numbers for the kinds of highlight.
enum HighlightKind { HIGHLIGHT_TEXT = 1, HIGHLIGHT_READ = 2, HIGHLIGHT_WRITE = 3 };

json fold(const Document& document, int from, int to, const char* kind)
{
    int start = firstEditorLine(document, from);
    int end = lastEditorLine(document, to);
    if (end <= start)
        return nullptr;
    json range = {{"startLine", start}, {"endLine", end}};
    if (kind != nullptr)
        range["kind"] = kind;
    return range;
}

// A block folds from its if to the line before its else, and from the else
// to the line before its endif, so the lines that close each part stay in
// sight. One without an endif does not fold.
void foldBlock(const Document& document, const Block& block, json& ranges)
{
    auto add = [&](int from, int to) {
        json range = fold(document, from, to, nullptr);
        if (!range.is_null())
            ranges.push_back(std::move(range));
    };
    if (block.endifLine == 0)
        return;
    if (block.ifLine != 0 && block.elseLine != 0) {
        add(block.ifLine, block.elseLine - 1);
        add(block.elseLine, block.endifLine - 1);
    } else {
        add(block.ifLine != 0 ? block.ifLine : block.elseLine, block.endifLine - 1);
    }
}

json highlight(const Script& script, int line, Spot spot, int kind, Encoding encoding)
{
    return {{"range", spotRange(script.document, line, spot, encoding)}, {"kind", kind}};
}

json labelHighlights(const Script& script, const LabelPlace& place, Encoding encoding)
{
    json found = json::array();
    if (place.label < 0)
        return json::array({highlight(script, place.line, place.spot, HIGHLIGHT_TEXT, encoding)});
    const EditorOutline& outline = script.report.outline;
    const EditorOutline::Label& label = outline.labels[static_cast<std::size_t>(place.label)];
    found.push_back(highlight(script, label.line, labelSpot(script, label), HIGHLIGHT_WRITE, encoding));
    for (std::size_t k : jumpsTo(script, place.label))
        found.push_back(highlight(script, outline.jumps[k].line, jumpSpot(script, outline.jumps[k]), HIGHLIGHT_READ,
                                  encoding));
    return found;
}

json variableHighlights(const Script& script, const std::vector<VariableUse>& uses, int32_t number,
                        Encoding encoding)
{
    json found = json::array();
    for (const VariableUse& use : uses) {
        if (use.number == number)
            found.push_back(highlight(script, use.token.line, use.spot,
                                      use.token.sets || use.token.binds ? HIGHLIGHT_WRITE : HIGHLIGHT_READ,
                                      encoding));
    }
    return found;
}

bool isBlockWord(std::string_view word)
{
    Handler handler = handlerFor(std::string(word));
    return handler == Handler::If || handler == Handler::Else || handler == Handler::Endif;
}

const Block* blockWithLine(const std::vector<Block>& blocks, int line)
{
    auto found = std::find_if(blocks.begin(), blocks.end(), [&](const Block& block) {
        return block.ifLine == line || block.elseLine == line || block.endifLine == line;
    });
    return found == blocks.end() ? nullptr : &*found;
}

json blockHighlights(const Script& script, const Block& block, Encoding encoding)
{
    json found = json::array();
    for (int line : {block.ifLine, block.elseLine, block.endifLine}) {
        if (line != 0)
            found.push_back(highlight(script, line, firstWord(scriptLine(script.document, line - 1).text),
                                      HIGHLIGHT_TEXT, encoding));
    }
    return found;
}

// The blank-separated word the column is on.
Spot blankWord(const Place& place)
{
    Spot spot{place.column, place.column};
    while (spot.start > 0 && !isBlank(place.text[spot.start - 1]))
        --spot.start;
    while (spot.end < place.text.size() && !isBlank(place.text[spot.end]))
        ++spot.end;
    return spot;
}

// What the column is on inside its word: a label's or goto's name, or a
// variable, as in #1 of #1*2+#7; the word itself where there is neither.
Spot nameSpot(const Script& script, const std::vector<VariableUse>& uses, const Place& place)
{
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (label.found)
        return label.spot;
    if (const VariableUse* use = useAt(uses, place.line, place.column))
        return use->spot;
    return blankWord(place);
}

json rangeBetween(const Document& document, std::size_t from, std::size_t to, Encoding encoding)
{
    Position start = document.positionOf(from, encoding);
    Position end = document.positionOf(to, encoding);
    return {{"start", {{"line", start.line}, {"character", start.character}}},
            {"end", {{"line", end.line}, {"character", end.character}}}};
}

// From the outermost range in: the whole script, each block around the
// line, the line's text, the word, the name or variable in it.
std::vector<json> rangesAround(const Script& script, const std::vector<Block>& blocks,
                               const std::vector<VariableUse>& uses, const Place& place, Encoding encoding)
{
    const Document& document = script.document;
    std::vector<json> ranges = {rangeBetween(document, 0, document.text().size(), encoding)};
    for (const Block& block : blocks) {
        int first = block.ifLine != 0 ? block.ifLine : block.elseLine;
        if (block.endifLine == 0 || place.line < first || place.line > block.endifLine)
            continue;
        std::size_t end = offsetOf(document, block.endifLine, scriptLine(document, block.endifLine - 1).text.size());
        ranges.push_back(rangeBetween(document, offsetOf(document, first, 0), end, encoding));
    }
    ranges.push_back(spotRange(document, place.line, textSpot(place.text), encoding));
    for (Spot spot : {blankWord(place), nameSpot(script, uses, place)}) {
        if (spot.end > spot.start)
            ranges.push_back(spotRange(document, place.line, spot, encoding));
    }
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
    return ranges;
}

}  // namespace

json foldingRanges(const Script& script)
{
    json ranges = json::array();
    for (const Block& block : blocksOf(script))
        foldBlock(script.document, block, ranges);
    for (const LineRun& run : commentRuns(script)) {
        json range = fold(script.document, run.first, run.last, "comment");
        if (!range.is_null())
            ranges.push_back(range);
    }
    return ranges;
}

json documentHighlights(const Script& script, Position position, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (label.found)
        return labelHighlights(script, label, encoding);
    std::vector<VariableUse> uses = variableUses(script);
    if (const VariableUse* use = useAt(uses, place.line, place.column))
        return variableHighlights(script, uses, use->number, encoding);
    Spot word = firstWord(place.text);
    if (!word.holds(place.column) || !isBlockWord(place.text.substr(word.start, word.end - word.start)))
        return nullptr;
    std::vector<Block> blocks = blocksOf(script);
    const Block* block = blockWithLine(blocks, place.line);
    return block == nullptr ? json(nullptr) : blockHighlights(script, *block, encoding);
}

json selectionRanges(const Script& script, const std::vector<Position>& positions, Encoding encoding)
{
    std::vector<Block> blocks = blocksOf(script);
    std::vector<VariableUse> uses = variableUses(script);
    json answers = json::array();
    for (Position position : positions) {
        json nested;
        for (json& range : rangesAround(script, blocks, uses, placeOf(script, position, encoding), encoding)) {
            json inner = {{"range", std::move(range)}};
            if (!nested.is_null())
                inner["parent"] = std::move(nested);
            nested = std::move(inner);
        }
        answers.push_back(std::move(nested));
    }
    return answers;
}

}  // namespace lsp
