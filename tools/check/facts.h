// What the checks of single lines gather for the checks over the whole
// script: the blocks left open, the labels, the gotos and the slots.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/helper.h"
#include "tools/check/findings.h"

struct OpenBlock {
    int line = 0;
    int elseLine = 0;
    bool orphanElse = false;  // an else with no if: it pairs with the next endif all the same
    Span word;                // the if's word, or the orphan else's
    Span elseWord;
    int deadFrom = -1;  // the piece after which no line of the block runs: an orphan or a second else
    Span deadCause;     // that else
};

// Pieces of the script that no pass runs: from the piece after `from` up
// to the piece before `to`.
struct DeadStretch {
    int from = 0;
    int to = 0;
    Span cause;  // the line that makes them so
    std::string why;
};

// A piece that holds a statement, where its text stands.
struct StatementPiece {
    int piece = 0;
    Span text;
};

struct LabelLine {
    std::string name;
    int line = 0;
    int piece = 0;  // place in the script, counted in pieces
    Span span;      // the name
};

// The label lines in script order, as the helper's pre-scan meets them.
class LabelTable {
public:
    void add(const LabelLine& label);
    const std::vector<LabelLine>& all() const { return labels; }
    std::size_t indexOf(const LabelLine& label) const { return static_cast<std::size_t>(&label - labels.data()); }

    // The first label of that name, kept or not.
    const LabelLine* first(const std::string& name) const;
    // Whether the helper keeps the label: only the first 100 fit its table.
    bool kept(const LabelLine& label) const { return indexOf(label) < static_cast<std::size_t>(MAXLABELS); }
    // The label a goto reaches: the first of that name, if the helper kept it.
    const LabelLine* gotoTarget(const std::string& name) const;
    // The first kept label whose name differs from name only in case.
    const LabelLine* keptInAnyCase(const std::string& name) const;

private:
    std::vector<LabelLine> labels;
    std::unordered_map<std::string, std::size_t> firstNamed;
    mutable std::unordered_map<std::string, std::size_t> keptLowerCase;  // filled on first use
};

struct GotoLine {
    std::string name;  // empty: the line gives none
    int line = 0;
    int piece = 0;
    bool insideBlock = false;
    Span span;  // the name, or the word goto when there is none
};

struct SlotWrite {
    int slot = 0;
    int line = 0;
    int piece = 0;
    Span span;  // the slot's digit
};

// An open that names its slot itself, with a sound mode.
struct SlotOpen {
    int slot = 0;
    int piece = 0;
    bool empties = false;  // w:
    Span span;             // the whole statement
};

// What the checks of single lines gather as they read the script.
struct ScriptFacts {
    std::vector<OpenBlock> blocks;  // the if blocks open so far
    LabelTable labels;
    std::vector<GotoLine> gotos;
    std::vector<SlotWrite> slotWrites;
    std::vector<SlotOpen> slotOpens;
    bool openedSlots[MAXFILES + 1] = {};
    bool anySlotOpened = false;  // an open through @N or an earlier line's number may open any slot
    std::vector<StatementPiece> statements;
    std::vector<DeadStretch> deadStretches;  // from blocks; those after a goto are found over the whole script
    // For an editor's outline and its jumps.
    std::vector<EditorOutline::Binding> bindings;
    std::vector<EditorOutline::Slot> slots;
};

// The checks over the whole script, once every line is checked.
void checkWholeScript(const ScriptFacts& facts, std::vector<Finding>& findings);

// A finding and its place, in the checks' shorthand.
Finding finding(Severity severity, const char* code, const std::string& message, const Span& span);

// Pieces of the messages.
std::string quoted(const std::string& text);
