// Every piece of the script goes through the checks of one line, in
// order, then the whole script through the checks that need all of it.
#include "tools/check/checker.h"

#include <algorithm>
#include <memory>

#include "tools/check/facts.h"
#include "tools/check/lines.h"
#include "tools/check/pieces.h"

namespace {

// What an editor is shown of the facts the checks gathered.
EditorOutline editorOutline(ScriptFacts& facts)
{
    EditorOutline shown;
    const LabelTable& labels = facts.labels;
    for (const LabelLine& label : labels.all())
        shown.labels.push_back({label.name, label.line, labels.kept(label), labels.first(label.name) == &label});
    for (const GotoLine& jump : facts.gotos) {
        const LabelLine* target = jump.name.empty() ? nullptr : labels.gotoTarget(jump.name);
        int reached = target == nullptr ? -1 : static_cast<int>(labels.indexOf(*target));
        shown.jumps.push_back({jump.name, jump.line, reached});
    }
    shown.bindings = std::move(facts.bindings);
    shown.slots = std::move(facts.slots);
    return shown;
}

ScriptReport checkPieces(PieceCursor& pieces)
{
    ScriptReport report;
    std::vector<Finding>& findings = report.findings;
    ScriptFacts facts;
    LineChecks lines(facts, findings);
    while (pieces.next())
        lines.check(pieces);
    checkWholeScript(facts, findings);
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    report.outline = editorOutline(facts);
    return report;
}

}  // namespace

std::vector<Finding> checkScript(std::FILE* script)
{
    return examineScript(script).findings;
}

std::vector<Finding> checkText(const std::string& script)
{
    return examineText(script).findings;
}

ScriptReport examineScript(std::FILE* script)
{
    // The reader's buffer is too large for the stack.
    auto pieces = std::make_unique<PieceCursor>(script);
    return checkPieces(*pieces);
}

ScriptReport examineText(const std::string& script)
{
    auto pieces = std::make_unique<PieceCursor>(std::string_view(script));
    return checkPieces(*pieces);
}

std::vector<PiecePlace> piecePlaces(std::FILE* script)
{
    // The reader's buffer is too large for the stack.
    auto pieces = std::make_unique<PieceCursor>(script);
    std::vector<PiecePlace> places;
    while (pieces->next())
        places.push_back({pieces->offset(), pieces->number(), pieces->piece()});
    return places;
}
