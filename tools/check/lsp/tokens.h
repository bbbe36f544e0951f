// Semantic tokens: the parts of each line as the helper reads them, found
// by the same functions of engine/syntax.h the statements use, so that an
// editor colours what runs rather than what a grammar guesses.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "tools/check/lsp/features.h"

namespace lsp {

// The legend the server announces: the names of the token types and
// modifiers, in the order their numbers count.
json tokenLegend();

// The whole document's tokens, in the protocol's relative encoding.
json semanticTokens(const Script& script, Encoding encoding);

// A variable where the helper reads one, found as the tokens are: the
// features that follow a #N through the script (references, highlights,
// inlay hints) take them from here.
struct VariableToken {
    std::size_t start = 0;  // in bytes of the document's text
    std::size_t end = 0;
    int line = 0;           // the script line, from 1
    bool sets = false;      // the target of set or cache
    bool binds = false;     // the target of read
    bool indirect = false;  // @N
    bool cut = false;       // in a piece after the line's first
};
std::vector<VariableToken> variableTokens(const Script& script);

}  // namespace lsp
