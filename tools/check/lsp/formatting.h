// Formatting: the if blocks indented as the examples are, by changing
// nothing but the blanks a line begins with, which the helper strips.
#pragma once

#include <nlohmann/json.hpp>

#include "tools/check/lsp/features.h"

namespace lsp {

// How an indentation step is written: the editor's own options.
struct Indentation {
    int tabSize = 2;
    bool insertSpaces = true;
};

// The text edits that format the script, in the document's order.
json formatting(const Script& script, Indentation indentation, Encoding encoding);

}  // namespace lsp
