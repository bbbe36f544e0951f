// What a script is made of beyond its single lines, as the helper reads
// it: the if blocks as its forward skip pairs their lines, the runs of
// comment lines, and every place it reads or sets a variable. Folding,
// highlights, selection ranges, references and inlay hints are built on
// these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/check/lsp/places.h"
#include "tools/check/lsp/tokens.h"

namespace lsp {

// An if block: an else belongs to the innermost if still open (a second
// one changes nothing), an endif closes it. An else with no if opens a
// block of its own, which the next endif closes. Script lines from 1; 0
// where the block has none.
struct Block {
    int ifLine = 0;
    int elseLine = 0;
    int endifLine = 0;
};
std::vector<Block> blocksOf(const Script& script);

// Script lines first to last, all of them comments.
struct LineRun {
    int first = 0;
    int last = 0;
};
std::vector<LineRun> commentRuns(const Script& script);

// A variable where the helper reads or sets one, and the number it takes:
// @N counts as a use of #N, whose value it reads.
struct VariableUse {
    VariableToken token;
    int32_t number = 0;
    Spot spot;  // in the script line's text, as places.h counts
};
std::vector<VariableUse> variableUses(const Script& script);

// The use at the column of the script line; null where there is none.
const VariableUse* useAt(const std::vector<VariableUse>& uses, int line, std::size_t column);

// The console variable #N stands for: a fixed one, or the names the read
// lines bind it to, joined by " or "; empty when it has none.
class ConsoleNames {
public:
    explicit ConsoleNames(const Script& script);
    const std::string& of(int32_t number) const;

private:
    std::vector<std::string> names;  // by variable number, #0 to #100
};

// The editor's line where a script line starts, and where it ends.
int firstEditorLine(const Document& document, int line);
int lastEditorLine(const Document& document, int line);

}  // namespace lsp
