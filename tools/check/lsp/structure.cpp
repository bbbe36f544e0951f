/*
 * Derives a script's if blocks, comment runs, variable uses and variable names from its document
 * text, its tokens and its report's outline. Nothing is cached between calls except the table of
 * fixed names, so callers hold on to a result when they need it for several lookups. Script lines
 * count from 1 in the results but from 0 when asked of the document, hence the steps of one
 * throughout.
 */
#include "tools/check/lsp/structure.h"

#include <algorithm>

#include "engine/reader.h"
#include "engine/syntax.h"
#include "link/variables.h"
#include "text/scan.h"
#include "tools/check/pieces.h"

namespace lsp {

namespace {

// The statement word of each piece, compared exactly as the forward skip
// compares it.
Handler handlerOf(const char* piece)
{
    StatementFields fields;
    parseStatement(fields, piece);
    return handlerFor(fields.commandWord);
}

// An else with no open block starts one under its own line: else on 5 and endif on 7 give {0, 5,
// 7}. The index is pushed before the block is added, while size() is still the place it will take.
void takeElse(std::vector<Block>& blocks, std::vector<std::size_t>& open, int line)
{
    if (open.empty()) {
        open.push_back(blocks.size());
        blocks.push_back({0, line, 0});
        return;
    }
    Block& block = blocks[open.back()];
    if (block.elseLine == 0)
        block.elseLine = line;
}

// The number a variable's text stands for: the sigil, then (blanks and a
// sign allowed, as %d reads them) its digits.
int32_t numberOf(std::string_view written)
{
    // The copy ends in a null right after the token, so reading digits through a pointer cannot
    // run on into the text that follows. The token must hold at least its sigil, or substr throws.
    std::string rest(written.substr(1));
    const char* at = rest.c_str();
    while (isScanSpace(*at))
        ++at;
    return readDecimal(at);
}

}  // namespace

std::vector<Block> blocksOf(const Script& script)
{
    std::vector<Block> blocks;
    // Indices into blocks, innermost last; pointers would dangle when the vector grows.
    std::vector<std::size_t> open;
    PieceCursor pieces{std::string_view(script.document.text())};
    while (pieces.next()) {
        switch (handlerOf(pieces.line())) {
        case Handler::If:
            open.push_back(blocks.size());
            blocks.push_back({pieces.number(), 0, 0});
            break;
        case Handler::Else: takeElse(blocks, open, pieces.number()); break;
        case Handler::Endif:
            if (!open.empty()) {
                blocks[open.back()].endifLine = pieces.number();
                open.pop_back();
            }
            break;
        default: break;
        }
    }
    return blocks;
}

std::vector<LineRun> commentRuns(const Script& script)
{
    std::vector<LineRun> runs;
    const Document& document = script.document;
    for (int k = 0; k < document.scriptLineCount(); ++k) {
        std::string_view text = scriptLine(document, k).text;
        Spot spot = textSpot(text);
        if (spot.start >= text.size() || text[spot.start] != ';')
            continue;
        // Line k + 1 extends a run whose last line is k: comments on 3 and 4 make {3, 3}, then {3,
        // 4}.
        if (!runs.empty() && runs.back().last == k)
            runs.back().last = k + 1;
        else
            runs.push_back({k + 1, k + 1});
    }
    return runs;
}

std::vector<VariableUse> variableUses(const Script& script)
{
    const Document& document = script.document;
    std::vector<VariableUse> uses;
    for (const VariableToken& token : variableTokens(script)) {
        std::size_t lineStart = offsetOf(document, token.line, 0);
        // The offsets are unsigned, so a token starting before its line would wrap around in the
        // subtraction below.
        if (token.start < lineStart)
            continue;
        std::string_view written = std::string_view(document.text()).substr(token.start, token.end - token.start);
        uses.push_back({token, numberOf(written), {token.start - lineStart, token.end - lineStart}});
    }
    return uses;
}

// The pointer is into uses, and holds only while that vector lives unchanged.
const VariableUse* useAt(const std::vector<VariableUse>& uses, int line, std::size_t column)
{
    auto found = std::find_if(uses.begin(), uses.end(), [&](const VariableUse& use) {
        return use.token.line == line && use.spot.holds(column);
    });
    return found == uses.end() ? nullptr : &*found;
}

ConsoleNames::ConsoleNames(const Script& script) : names(MAXUSERVARIABLES + 1)
{
    static const VariableTable fixed;
    for (int n = 0; n <= VARIABLES; ++n)
        names[static_cast<std::size_t>(n)] = fixed.name(n);
    std::vector<std::vector<std::string>> bound(names.size());
    for (const EditorOutline::Binding& binding : script.report.outline.bindings) {
        std::vector<std::string>& list = bound[static_cast<std::size_t>(binding.variable)];
        // A name bound to the same variable several times is listed once.
        if (std::find(list.begin(), list.end(), binding.name) == list.end())
            list.push_back(binding.name);
    }
    for (std::size_t n = 0; n < names.size(); ++n) {
        for (const std::string& name : bound[n])
            names[n] += (names[n].empty() ? "" : " or ") + name;
    }
}

const std::string& ConsoleNames::of(int32_t number) const
{
    // Gives the returned reference something lasting to refer to when the number is out of range.
    static const std::string none;
    return number >= 0 && number <= MAXUSERVARIABLES ? names[static_cast<std::size_t>(number)] : none;
}

int firstEditorLine(const Document& document, int line)
{
    return document.positionOf(document.scriptLineStart(line - 1), Encoding::Utf8).line;
}

int lastEditorLine(const Document& document, int line)
{
    std::size_t end = document.scriptLineStart(line - 1) + document.scriptLine(line - 1).size();
    return document.positionOf(end, Encoding::Utf8).line;
}

}  // namespace lsp
