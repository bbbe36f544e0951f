// The checks that need the whole script: blocks never closed, gotos to no
// label or back into a loop nothing leaves, slots written and never opened
// or opened only after a write, and the lines no pass reaches.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "text/ascii.h"
#include "tools/check/facts.h"

namespace {

// With an else, a held condition runs the if's lines, and the else then
// reads on for its endif to the end of the script; without one, a failed
// condition does that.
void checkOpenBlocks(const ScriptFacts& facts, std::vector<Finding>& findings)
{
    for (const OpenBlock& block : facts.blocks) {
        if (block.orphanElse)
            continue;
        std::string message = "this if has no endif: whenever its condition fails, the helper skips the rest of the script";
        if (block.elseLine != 0)
            message = "this if has no endif: whenever its condition holds, the helper runs the lines up to its else "
                      "at line " + std::to_string(block.elseLine) + " and skips the rest of the script";
        Finding found = finding(Severity::Error, "missing-endif", message, block.word);
        if (block.elseLine != 0)
            found.related.push_back({block.elseWord, "its else"});
        findings.push_back(found);
    }
}

// Edits between two names, a swap of two neighbours counting as one.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    // One table in one block: a script with many gotos asks this often.
    const std::size_t width = b.size() + 1;
    std::vector<std::size_t> table((a.size() + 1) * width);
    auto d = [&](std::size_t i, std::size_t j) -> std::size_t& { return table[i * width + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i)
        d(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d(i, j) = std::min({d(i - 1, j) + 1, d(i, j - 1) + 1, d(i - 1, j - 1) + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d(i, j) = std::min(d(i, j), d(i - 2, j - 2) + 1);
        }
    }
    return d(a.size(), b.size());
}

// The one label a goto reaches whose name is nearest the misspelt one: one
// edit for a short name, two for a longer one, and no other label as near.
const LabelLine* nearestLabel(const LabelTable& labels, const std::string& name)
{
    const std::size_t most = name.size() <= 4 ? 1 : 2;
    const std::string lower = asciiLowerCase(name);
    const LabelLine* nearest = nullptr;
    std::size_t best = most + 1;
    bool tie = false;
    // Only the labels the helper keeps can be reached, and a name whose
    // length differs by more than the edits allowed cannot be near.
    for (const LabelLine& label : labels.all()) {
        if (!labels.kept(label))
            break;
        std::size_t longer = std::max(label.name.size(), name.size());
        if (longer - std::min(label.name.size(), name.size()) > most || labels.gotoTarget(label.name) != &label)
            continue;
        std::size_t distance = editDistance(lower, asciiLowerCase(label.name));
        if (distance < best) {
            best = distance;
            nearest = &label;
            tie = false;
        } else if (distance == best) {
            tie = true;
        }
    }
    return tie ? nullptr : nearest;
}

// A second kept label that differs from the one meant only in case, as :TOP
// beside :Top; nullptr when there is none.
const LabelLine* otherInAnyCase(const LabelTable& labels, const LabelLine& meant)
{
    const std::string lower = asciiLowerCase(meant.name);
    for (const LabelLine& label : labels.all()) {
        if (!labels.kept(label))
            break;
        if (label.name != meant.name && asciiLowerCase(label.name) == lower)
            return &label;
    }
    return nullptr;
}

Finding missingLabel(const LabelTable& labels, const GotoLine& jump)
{
    const std::string& name = jump.name;
    std::string message = "goto " + quoted(name) + " finds no label " + quoted(":" + name) + ", so it does nothing";
    Finding found = finding(Severity::Error, "missing-label", message, jump.span);
    const LabelLine* meant = nullptr;
    if (const LabelLine* ignored = labels.first(name)) {
        found.message += "; the one at line " + std::to_string(ignored->line) +
                         " comes after the first " + std::to_string(MAXLABELS) +
                         " labels, which are all the helper keeps";
        found.related.push_back({ignored->span, "the label past the first " + std::to_string(MAXLABELS)});
        return found;
    }
    if ((meant = labels.keptInAnyCase(name)) != nullptr) {
        found.code = "label-case";
        // With two such labels the mend would be a guess.
        if (const LabelLine* other = otherInAnyCase(labels, *meant)) {
            found.message += "; labels are case-sensitive, and " + quoted(":" + meant->name) + " at line " +
                             std::to_string(meant->line) + " and " + quoted(":" + other->name) + " at line " +
                             std::to_string(other->line) + " differ from it only in case";
            found.related.push_back({meant->span, "a label in another case"});
            found.related.push_back({other->span, "a label in another case"});
            return found;
        }
        found.message += "; labels are case-sensitive: did you mean " + quoted(":" + meant->name) + " at line " +
                         std::to_string(meant->line) + "?";
    } else if ((meant = nearestLabel(labels, name)) != nullptr) {
        found.message += "; did you mean " + quoted(":" + meant->name) + " at line " + std::to_string(meant->line) + "?";
    } else {
        return found;
    }
    found.related.push_back({meant->span, "the label meant, perhaps"});
    found.hasFix = true;
    found.fix = meant->name;
    return found;
}

// A goto back to the label from outside any block runs again and again,
// unless a goto in between can leave: one to a label before this one or
// past the goto, or one without a name, which may go anywhere.
void checkJumpsBackTo(const ScriptFacts& facts, const LabelLine& label, const std::vector<const LabelLine*>& targets,
                      std::vector<Finding>& findings)
{
    bool leavesBefore = false;
    int farthest = label.piece;  // the farthest label a goto since this one reaches
    for (std::size_t k = 0; k < facts.gotos.size(); ++k) {
        const GotoLine& jump = facts.gotos[k];
        if (jump.piece < label.piece)
            continue;
        const LabelLine* target = targets[k];
        if (target == &label && !jump.insideBlock && !leavesBefore && farthest < jump.piece) {
            Finding found = finding(Severity::Error, "endless-loop",
                                    "goto " + quoted(jump.name) + " jumps back to line " + std::to_string(label.line) +
                                        " whatever happens, and nothing in between jumps out: the pass never ends, "
                                        "and the helper with it",
                                    jump.span);
            found.related.push_back({label.span, "the label it jumps back to"});
            findings.push_back(found);
        }
        if (jump.name.empty() || (target != nullptr && target->piece < label.piece))
            leavesBefore = true;
        if (target != nullptr)
            farthest = std::max(farthest, target->piece);
    }
}

std::vector<const LabelLine*> gotoTargets(const ScriptFacts& facts)
{
    std::vector<const LabelLine*> targets;
    for (const GotoLine& jump : facts.gotos)
        targets.push_back(jump.name.empty() ? nullptr : facts.labels.gotoTarget(jump.name));
    return targets;
}

void checkGotos(const ScriptFacts& facts, const std::vector<const LabelLine*>& targets, std::vector<Finding>& findings)
{
    const LabelTable& labels = facts.labels;
    std::vector<bool> targeted(labels.all().size(), false);
    for (std::size_t k = 0; k < facts.gotos.size(); ++k) {
        const GotoLine& jump = facts.gotos[k];
        if (targets[k] != nullptr)
            targeted[labels.indexOf(*targets[k])] = true;
        else if (!jump.name.empty())
            findings.push_back(missingLabel(labels, jump));
    }
    for (std::size_t k = 0; k < labels.all().size(); ++k) {
        if (targeted[k])
            checkJumpsBackTo(facts, labels.all()[k], targets, findings);
    }
}

const SlotOpen* firstOpenOf(const ScriptFacts& facts, int slot)
{
    for (const SlotOpen& open : facts.slotOpens) {
        if (open.slot == slot)
            return &open;
    }
    return nullptr;
}

std::string emptySlotLine(const std::string& slot)
{
    return "\"Write returned failure, file slot #" + slot + " is empty.\"";
}

// A slot opened only further down fails on the first pass; later passes
// find it open, and with w: the open then empties what this line wrote.
Finding writeBeforeOpen(const SlotWrite& write, const SlotOpen& open)
{
    std::string slot = std::to_string(write.slot);
    std::string at = "line " + std::to_string(open.span.line);
    std::string message = "slot " + slot + " is opened only at " + at + ", after this write: the first pass prints " +
                          emptySlotLine(slot);
    if (open.empties)
        message += ", and every later pass empties the file at " + at + " after this line wrote to it";
    Finding found = finding(Severity::Error, "write-before-open", message + " (open it before its first write)",
                            write.span);
    found.related.push_back({open.span, "the open of slot " + slot});
    return found;
}

void checkSlotWrites(const ScriptFacts& facts, std::vector<Finding>& findings)
{
    if (facts.anySlotOpened)
        return;
    for (const SlotWrite& write : facts.slotWrites) {
        const SlotOpen* open = firstOpenOf(facts, write.slot);
        if (open != nullptr && open->piece > write.piece) {
            findings.push_back(writeBeforeOpen(write, *open));
            continue;
        }
        if (facts.openedSlots[write.slot])
            continue;
        std::string slot = std::to_string(write.slot);
        findings.push_back(finding(Severity::Error, "slot-never-opened",
                                   "slot " + slot + " is never opened: the helper prints " + emptySlotLine(slot) +
                                       " (open it first, as in \"open #" + slot + " w:FILE\")",
                                   write.span));
    }
}

// A goto outside every block that reaches its label always jumps: the
// lines after it, up to the next label, run only if a goto lands there,
// and none can.
std::vector<DeadStretch> afterJumps(const ScriptFacts& facts, const std::vector<const LabelLine*>& targets)
{
    std::vector<DeadStretch> stretches;
    const std::vector<LabelLine>& labels = facts.labels.all();
    auto label = labels.begin();
    for (std::size_t k = 0; k < facts.gotos.size(); ++k) {
        const GotoLine& jump = facts.gotos[k];
        if (jump.insideBlock || targets[k] == nullptr)
            continue;
        while (label != labels.end() && label->piece <= jump.piece)
            ++label;
        int to = label == labels.end() ? INT32_MAX : label->piece;
        stretches.push_back({jump.piece, to, jump.span, "the goto"});
    }
    return stretches;
}

// One finding a stretch, over its statements, for an editor to grey out.
void reportDeadStretch(const ScriptFacts& facts, const DeadStretch& stretch, std::vector<Finding>& findings)
{
    const std::vector<StatementPiece>& pieces = facts.statements;
    auto first = std::upper_bound(pieces.begin(), pieces.end(), stretch.from,
                                  [](int piece, const StatementPiece& statement) { return piece < statement.piece; });
    auto end = std::lower_bound(first, pieces.end(), stretch.to,
                                [](const StatementPiece& statement, int piece) { return statement.piece < piece; });
    if (first == end)
        return;
    const Span& last = (end - 1)->text;
    Span span{first->text.line, first->text.column, last.endLine, last.endColumn};
    std::string lines = span.line == span.endLine ? "line " + std::to_string(span.line)
                                                  : "lines " + std::to_string(span.line) + " to " +
                                                        std::to_string(span.endLine);
    Finding found = finding(Severity::Note, "unreachable",
                            "no pass runs " + lines + ": the helper passes over " + (span.line == span.endLine ? "it" : "them") + " after " + stretch.why +
                                " at line " + std::to_string(stretch.cause.line),
                            span);
    found.unnecessary = true;
    found.related.push_back({stretch.cause, stretch.why});
    findings.push_back(found);
}

void checkDeadLines(const ScriptFacts& facts, const std::vector<const LabelLine*>& targets,
                    std::vector<Finding>& findings)
{
    std::vector<DeadStretch> stretches = facts.deadStretches;
    for (const OpenBlock& block : facts.blocks) {
        if (block.deadFrom >= 0)
            stretches.push_back({block.deadFrom, INT32_MAX, block.deadCause,
                                 block.orphanElse ? "the else without an if" : "the second else"});
    }
    for (const DeadStretch& stretch : afterJumps(facts, targets))
        stretches.push_back(stretch);
    for (const DeadStretch& stretch : stretches)
        reportDeadStretch(facts, stretch, findings);
}

}  // namespace

void checkWholeScript(const ScriptFacts& facts, std::vector<Finding>& findings)
{
    std::vector<const LabelLine*> targets = gotoTargets(facts);
    checkOpenBlocks(facts, findings);
    checkGotos(facts, targets, findings);
    checkSlotWrites(facts, findings);
    checkDeadLines(facts, targets, findings);
}
