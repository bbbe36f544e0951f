// The checks that need the whole script: blocks never closed, gotos to no
// label or back into a loop nothing leaves, slots written and never opened.
#include <algorithm>

#include "tools/check/outline.h"

namespace {

void checkOpenBlocks(const Outline& outline, std::vector<Finding>& findings)
{
    for (const OpenBlock& block : outline.blocks) {
        if (!block.orphanElse)
            findings.push_back({block.line, Severity::Error,
                                "this if has no endif: whenever its condition fails, the helper skips the rest of "
                                "the script"});
    }
}

std::string missingLabelMessage(const LabelTable& labels, const std::string& name)
{
    std::string message = "goto " + quoted(name) + " finds no label " + quoted(":" + name) + ", so it does nothing";
    if (const LabelLine* ignored = labels.first(name))
        return message + "; the one at line " + std::to_string(ignored->line) +
               " comes after the first 100 labels, which are all the helper keeps";
    if (const LabelLine* other = labels.keptInAnyCase(name))
        return message + "; labels are case-sensitive: did you mean " + quoted(":" + other->name) + " at line " +
               std::to_string(other->line) + "?";
    return message;
}

// A goto back to the label from outside any block runs again and again,
// unless a goto in between can leave: one to a label before this one or
// past the goto, or one without a name, which may go anywhere.
void checkJumpsBackTo(const Outline& outline, const LabelLine& label, const std::vector<const LabelLine*>& targets,
                      std::vector<Finding>& findings)
{
    bool leavesBefore = false;
    int farthest = label.piece;  // the farthest label a goto since this one reaches
    for (std::size_t k = 0; k < outline.gotos.size(); ++k) {
        const GotoLine& jump = outline.gotos[k];
        if (jump.piece < label.piece)
            continue;
        const LabelLine* target = targets[k];
        if (target == &label && !jump.insideBlock && !leavesBefore && farthest < jump.piece)
            findings.push_back({jump.line, Severity::Warning,
                                "goto " + quoted(jump.name) + " jumps back to line " + std::to_string(label.line) +
                                    " whatever happens, and nothing in between jumps out: the pass never ends"});
        if (jump.name.empty() || (target != nullptr && target->piece < label.piece))
            leavesBefore = true;
        if (target != nullptr)
            farthest = std::max(farthest, target->piece);
    }
}

void checkGotos(const Outline& outline, std::vector<Finding>& findings)
{
    const LabelTable& labels = outline.labels;
    std::vector<const LabelLine*> targets;
    std::vector<bool> targeted(labels.all().size(), false);
    for (const GotoLine& jump : outline.gotos) {
        const LabelLine* target = jump.name.empty() ? nullptr : labels.gotoTarget(jump.name);
        targets.push_back(target);
        if (target != nullptr)
            targeted[labels.indexOf(*target)] = true;
        else if (!jump.name.empty())
            findings.push_back({jump.line, Severity::Error, missingLabelMessage(labels, jump.name)});
    }
    for (std::size_t k = 0; k < labels.all().size(); ++k) {
        if (targeted[k])
            checkJumpsBackTo(outline, labels.all()[k], targets, findings);
    }
}

void checkSlotWrites(const Outline& outline, std::vector<Finding>& findings)
{
    if (outline.anySlotOpened)
        return;
    for (const SlotWrite& write : outline.slotWrites) {
        if (outline.openedSlots[write.slot])
            continue;
        std::string slot = std::to_string(write.slot);
        findings.push_back({write.line, Severity::Error,
                            "slot " + slot + " is never opened: the helper prints \"Write returned failure, file slot #" +
                                slot + " is empty.\" (open it first, as in \"open #" + slot + " w:FILE\")"});
    }
}

}  // namespace

void checkWholeScript(const Outline& outline, std::vector<Finding>& findings)
{
    checkOpenBlocks(outline, findings);
    checkGotos(outline, findings);
    checkSlotWrites(outline, findings);
}
