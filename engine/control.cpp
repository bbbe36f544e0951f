// Labels, goto and the if/else/endif blocks. The script is never held in
// memory: a block is found by reading on through the script file, counting
// nested blocks, and a goto moves the file's read position.
#include <string>
#include <utility>

#include "engine/reader.h"
#include "engine/statements.h"
#include "engine/syntax.h"
#include "text/scan.h"

namespace {

// The right operand of an if: #N or @N, or a literal. A reference also
// leaves its value in the number field.
int32_t rightValue(Helper& helper)
{
    const char* at = helper.fields.argument.c_str();
    if (!isSigil(*at))
        return readLiteral(at).value;
    Reference reference = takeReference(at);
    int32_t n = static_cast<int32_t>(reference.number);
    int32_t value = isIndirect(reference.sigil) ? helper.variables.indirect(n) : helper.variables.value(n);
    helper.fields.number = value;
    return value;
}

// As the game's scripts have always been read: > and < compare the right
// side with the left, and an operator the language lacks holds.
bool conditionHolds(char op, int32_t left, int32_t right)
{
    switch (op) {
    case '=': return right == left;
    case '>': return right > left;
    case '<': return right < left;
    default: return true;
    }
}

// The depth lives for the whole run and every pass may leave a block open
// (or an else may take it below 0), so it wraps around like every other
// integer of the language instead of overflowing.
void deeper(int32_t& depth)
{
    depth = static_cast<int32_t>(static_cast<uint32_t>(depth) + 1u);
}

void shallower(int32_t& depth)
{
    depth = static_cast<int32_t>(static_cast<uint32_t>(depth) - 1u);
}

void tellWay(Helper& helper, Way way)
{
    if (helper.observer != nullptr)
        helper.observer->went(way, helper.script.tell());
}

enum class SkipEnd { Else, Endif, EndOfScript };

Way wayOf(SkipEnd end)
{
    switch (end) {
    case SkipEnd::Else: return Way::ToElse;
    case SkipEnd::Endif: return Way::ToEndif;
    case SkipEnd::EndOfScript: break;
    }
    return Way::ToEnd;
}

// Reads on past the lines of a block that is not to run. Skipped lines are
// split into the statement fields but never executed. With elseStops an
// else at the block's own depth ends the skip as well as its endif.
SkipEnd skipBlock(Helper& helper, bool elseStops)
{
    const int32_t target = helper.blockDepth;
    while (readScriptLine(helper)) {
        parseStatement(helper.fields, helper.line);
        Handler handler = handlerFor(helper.fields.commandWord);
        if (handler == Handler::If) {
            deeper(helper.blockDepth);
        } else if (handler == Handler::Else && elseStops && helper.blockDepth == target) {
            return SkipEnd::Else;
        } else if (handler == Handler::Endif) {
            if (helper.blockDepth == target)
                return SkipEnd::Endif;
            if (helper.blockDepth > 0)
                shallower(helper.blockDepth);
        }
    }
    // The script ended inside the block: close it as its endif would have.
    helper.blockDepth = target;
    return SkipEnd::EndOfScript;
}

}  // namespace

void ifStatement(Helper& helper)
{
    StatementFields& fields = helper.fields;
    char op = '\0';
    scanPattern(helper.line, IF_PATTERN, {fields.sigil, fields.number, op, fields.argument});
    int32_t left = isIndirect(fields.sigil) ? helper.variables.indirect(fields.number)
                                            : helper.variables.value(fields.number);
    int32_t right = rightValue(helper);
    deeper(helper.blockDepth);
    if (conditionHolds(op, left, right)) {
        tellWay(helper, Way::Held);
        return;
    }
    SkipEnd end = skipBlock(helper, true);
    if (end != SkipEnd::Else)
        shallower(helper.blockDepth);
    tellWay(helper, wayOf(end));
}

void elseStatement(Helper& helper)
{
    SkipEnd end = skipBlock(helper, false);
    shallower(helper.blockDepth);
    tellWay(helper, wayOf(end));
}

void endifStatement(Helper& helper)
{
    if (helper.blockDepth <= 0) {
        tellWay(helper, Way::NoBlock);
        return;
    }
    shallower(helper.blockDepth);
    tellWay(helper, Way::Closed);
}

void gotoStatement(Helper& helper)
{
    scanPattern(helper.line, GOTO_PATTERN, {helper.fields.argument});
    const apstring name(helper.fields.argument.c_str());
    for (int32_t k = 0; k < helper.labelcount; ++k) {
        if (helper.labels[k].name == name) {
            helper.script.seek(helper.labels[k].position);
            helper.blockDepth = 0;
            tellWay(helper, Way::Jumped);
            return;
        }
    }
    tellWay(helper, Way::NoLabel);
}

namespace {

// Fills the table from the script's label lines. Returns the lines that
// tell what it found, in script order.
std::string indexLabels(Helper& helper)
{
    std::string report;
    std::string name;
    helper.labelcount = 0;
    helper.script.seek(0);
    while (readScriptLine(helper)) {
        if (scanPattern(helper.line, LABEL_PATTERN, {name}) != 1)
            continue;
        std::string position = std::to_string(helper.script.tell());
        if (helper.labelcount == MAXLABELS) {
            report += "Label table full, " + name + " at " + position + " ignored.\n";
            continue;
        }
        label& entry = helper.labels[helper.labelcount++];
        entry.name = name.c_str();
        entry.position = static_cast<int32_t>(helper.script.tell());
        report += "Label found: " + name + " at " + position + "\n";
    }
    return report;
}

}  // namespace

void scanLabels(Helper& helper)
{
    helper.labelReport = indexLabels(helper);
    if (!helper.labelReport.empty())
        helper.console.print(helper.labelReport);
}

void rescanLabels(Helper& helper)
{
    std::string report = indexLabels(helper);
    if (report == helper.labelReport)
        return;
    helper.labelReport = std::move(report);
    helper.console.print(helper.labelReport);
}
