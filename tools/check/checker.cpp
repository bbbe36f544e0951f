// Every piece of the script goes through the checks of one line, in
// order, then the whole script through the checks that need all of it.
#include "tools/check/checker.h"

#include <algorithm>
#include <memory>

#include "tools/check/lines.h"
#include "tools/check/outline.h"
#include "tools/check/pieces.h"

namespace {

std::vector<Finding> checkPieces(Pieces& pieces)
{
    std::vector<Finding> findings;
    // The tables are too large for the stack.
    auto outline = std::make_unique<Outline>();
    auto lines = std::make_unique<LineChecks>(*outline, findings);
    while (pieces.next())
        lines->check(pieces);
    checkWholeScript(*outline, findings);
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings;
}

}  // namespace

std::vector<Finding> checkScript(std::FILE* script)
{
    // The reader's buffer is too large for the stack.
    auto pieces = std::make_unique<Pieces>(script);
    return checkPieces(*pieces);
}

std::vector<Finding> checkText(const std::string& script)
{
    auto pieces = std::make_unique<Pieces>(std::string_view(script));
    return checkPieces(*pieces);
}
