// What the checker hands back, the findings and what an editor is shown of
// the script: the types alone, so that the checks can fill them without
// knowing the checker that calls them.
#pragma once

#include <string>
#include <vector>

// Note is what a condition really tests: no fault, so an editor shows it as
// a hint, and the count leaves it out.
enum class Severity { Error, Warning, Note };

// Where a finding stands. Lines are the script's own, counted from 1, so a
// long line's pieces all report under its number. Columns count bytes of
// the line as the helper reads it, from 0: the first line starts after a
// byte-order mark the reader skips, and the line feed (or CR LF) is no part
// of it. The helper cuts a line into pieces of 99 characters; the columns
// of a piece go on from its line's start, so the second piece's first
// character is column 99 and the third's is 198. A range runs from
// (line, column) up to (endLine, endColumn), the end excluded; endLine is
// line but for a finding about several lines.
struct Span {
    int line = 0;
    int column = 0;
    int endLine = 0;
    int endColumn = 0;
};

// A place elsewhere that a finding speaks of: the first of two labels of a
// name, the if an else belongs to.
struct Related {
    Span span;
    std::string message;
};

struct Finding {
    int line = 0;  // the line the finding is about, span.line
    Severity severity = Severity::Error;
    std::string message;
    // What the finding is, one name a kind, as the guide lists them: an
    // editor's quick fix or a filter can rely on it.
    std::string code;
    Span span;  // the operand, the word, the label, the byte or the piece it is about
    std::vector<Related> related;
    // The lines of span never run, whatever the script's variables hold.
    bool unnecessary = false;
    // When the finding has one obvious mend: the text that replaces span.
    bool hasFix = false;
    std::string fix;
};

// What a script holds that an editor shows and jumps between, found as
// the checker reads it. Lines are numbered as the findings are.
struct EditorOutline {
    struct Label {
        std::string name;
        int line = 0;
        bool kept = true;   // among the first 100, all the helper keeps
        bool first = true;  // the first of its name, the one a goto reaches
    };
    struct Jump {
        std::string name;  // empty: the line gives none
        int line = 0;
        int label = -1;  // the label it reaches, among labels; -1 for none
    };
    // A read line that names its variable itself, as #N.
    struct Binding {
        int variable = 0;
        std::string name;
        int line = 0;
    };
    // An open line that names its slot itself, with a sound mode.
    struct Slot {
        int slot = 0;
        std::string file;
        int line = 0;
    };
    std::vector<Label> labels;
    std::vector<Jump> jumps;
    std::vector<Binding> bindings;
    std::vector<Slot> slots;
};
