// Lines from standard input without ever blocking, so the game keeps
// running its command file while it waits for what is typed or piped in.
#pragma once

#include <string>

#include "platform/input.h"

namespace sim {

class InputLines {
public:
    InputLines();
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    static bool isTerminal();

    // True with the next complete line (without its line end) when one is
    // there. After the end of input a last unterminated line is given too.
    bool next(std::string& line);
    // The end of input has been reached and every line was given.
    bool ended() const { return input.atEnd && input.pending.empty(); }

private:
    platform::TakenInput input;
};

}  // namespace sim
