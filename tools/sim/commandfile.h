// Which lines of the command file are new. The helper empties the file at
// the start of every pass and then appends one whole line per statement; the
// game runs each complete line once per pass.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The complete lines of text (each ended by LF, a CR before the LF
// dropped); whatever follows the last LF is left out.
std::vector<std::string> completeLines(std::string_view text);

class CommandFileTracker {
public:
    // Content already in the file when the game starts: it belongs to a pass
    // that ran before, so none of it is run.
    void baseline(std::string_view content);

    // Looks at the file's whole content now. `rewritten` says that the file
    // was written since the last look in a way that appending to what was
    // seen cannot explain unless the content changed, so identical content
    // means the file was emptied and filled again. Returns the lines to run.
    std::vector<std::string> observe(std::string_view content, bool rewritten);

    // The last observe() began a new pass.
    bool newPass() const { return startedPass; }

private:
    std::string seen;      // the content at the last look
    std::size_t executed = 0;  // length of the prefix of `seen` already run
    bool startedPass = false;
};

}  // namespace sim
