// The game's console as far as the helper can see it: the variables, the
// commands the command file feeds it, and the console log it keeps.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "tools/sim/variables.h"

namespace sim {

class GameConsole {
public:
    // Console output kept in the log below the listing; older lines go first
    // once there are more, so a long run does not rewrite an ever larger log.
    static constexpr std::size_t maxOutputLines = 1000;

    Variables& variables() { return vars; }
    const Variables& variables() const { return vars; }

    // Runs one console command (a line without its line end). Returns the
    // console's answer, which also went into the log, or "" when it had none.
    std::string execute(std::string_view command);

    // The whole log: the listing of every variable, then the console output,
    // each line ended by CR LF.
    std::string logContent() const;

private:
    void print(std::string line);

    Variables vars;
    std::deque<std::string> output;
};

}  // namespace sim
