// What the checker hands back, the findings and what an editor is shown of
// the script: the types alone, so that the checks can fill them without
// knowing the checker that calls them.
#pragma once

#include <string>
#include <vector>

enum class Severity { Error, Warning, Note };

struct Finding {
    int line = 0;  // the script's own line number, whatever piece it was in
    Severity severity = Severity::Error;
    std::string message;
};

// What a script holds that an editor shows and jumps between, found as
// the checker reads it. Lines are numbered as the findings are.
struct ScriptOutline {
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
