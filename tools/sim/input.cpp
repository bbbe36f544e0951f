/*
 * Hands out buffered standard input a line at a time, asking the platform for more only when no
 * complete line is waiting.
 */
#include "tools/sim/input.h"

namespace sim {

InputLines::InputLines() = default;
InputLines::~InputLines() = default;

bool InputLines::isTerminal()
{
    return platform::inputIsTerminal();
}

bool InputLines::next(std::string& line)
{
    std::string& pending = input.pending;
    if (pending.find('\n') == std::string::npos)
        platform::takeInput(input);
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos) {
        // An unterminated rest is held back until the end of input, as more of its line may come.
        if (!input.atEnd || pending.empty())
            return false;
        line = pending;
        pending.clear();
        return true;
    }
    line = pending.substr(0, end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    pending.erase(0, end + 1);
    return true;
}

}  // namespace sim
