// Semantic tokens: the parts of each line as the helper reads them, found
// by the same functions of engine/syntax.h the statements use, so that an
// editor colours what runs rather than what a grammar guesses.
#pragma once

#include <nlohmann/json.hpp>

#include "tools/check/lsp/features.h"

namespace lsp {

// The legend the server announces: the names of the token types and
// modifiers, in the order their numbers count.
json tokenLegend();

// The whole document's tokens, in the protocol's relative encoding.
json semanticTokens(const Script& script, Encoding encoding);

}  // namespace lsp
