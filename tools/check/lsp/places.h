// Where things stand in a script's lines, for the features of features.h:
// the part of a line a label, a goto's name or a #N covers, the place an
// editor's position points at, and their ranges in the protocol's JSON.
// Every feature finds its way through the text by these, so that hover,
// definition, rename and completion agree on where a name starts and ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/lsp/features.h"

namespace lsp {

// A part of a line, in bytes from the line's start.
struct Spot {
    std::size_t start = 0;
    std::size_t end = 0;
    bool holds(std::size_t column) const { return column >= start && column <= end; }
};

inline bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// A line's text as the helper reads it: the first line without the
// byte-order mark, which the reader skips. offset is what was left out.
struct ScriptLine {
    std::string_view text;
    std::size_t offset = 0;
};

ScriptLine scriptLine(const Document& document, int number);

// The byte offset in the text of a column of a script line's text, the
// line counted from 1 as in the checker's findings.
std::size_t offsetOf(const Document& document, int line, std::size_t column);
// The range of a part of a script line, in the editor's lines and
// characters (the protocol counts from 0).
json spotRange(const Document& document, int line, Spot spot, Encoding encoding);
// The range of a finding's span, which may run over several lines; a line
// past the script's end stands for its last.
json spanRange(const Document& document, const Span& span, Encoding encoding);
// The same range in the script, as a location the editor can go to.
json location(const Script& script, int line, Spot spot, Encoding encoding);

// The text of the line without the blanks around it.
Spot textSpot(std::string_view text);
// The line's first word, its command word.
Spot firstWord(std::string_view text);

// The name in a label's line and in a goto's line.
Spot labelSpot(const Script& script, const EditorOutline::Label& label);
Spot jumpSpot(const Script& script, const EditorOutline::Jump& jump);

// The position as a line counted from 1 and a byte of the line's script text.
struct Place {
    int line = 0;
    std::size_t column = 0;
    std::string_view text;
};

Place placeOf(const Script& script, Position position, Encoding encoding);

// The label or goto whose name the position is on.
struct LabelPlace {
    int label = -1;  // the label meant: the one at the place, or the one the goto reaches
    int jump = -1;   // the goto at the place, if it is one
    bool found = false;
    int line = 0;
    Spot spot;
};

LabelPlace labelPlaceAt(const Script& script, int line, std::size_t column);

// A #N or @N the column is on or just after, read by takeReference as the
// helper reads it.
struct ReferencePlace {
    bool found = false;
    char sigil = '#';
    std::string written;  // the sigil and its digits, as they stand
    int32_t number = 0;   // the number the helper takes: beyond 32 bits the digits wrap
    Spot spot;
};

ReferencePlace referenceAt(std::string_view text, std::size_t column);

// The read lines that bind the variable, in the script's order.
std::vector<const EditorOutline::Binding*> bindingsOf(const Script& script, int variable);
// The gotos that reach the label, by their index among the jumps.
std::vector<std::size_t> jumpsTo(const Script& script, int label);

// "line N", as the help texts name a line.
std::string lineWord(int line);

}  // namespace lsp
