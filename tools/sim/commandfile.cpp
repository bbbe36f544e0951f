#include "tools/sim/commandfile.h"

namespace sim {

std::vector<std::string> completeLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos;
         end = text.find('\n', start)) {
        std::size_t length = end - start;
        if (length > 0 && text[end - 1] == '\r')
            --length;
        lines.emplace_back(text.substr(start, length));
        start = end + 1;
    }
    return lines;
}

void CommandFileTracker::baseline(std::string_view content)
{
    seen.assign(content);
    const std::size_t lastEnd = seen.rfind('\n');
    executed = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    startedPass = false;
}

std::vector<std::string> CommandFileTracker::observe(std::string_view content, bool rewritten)
{
    // Within a pass the file only grows, so anything that does not extend
    // what was seen, or the same content written anew, is a later pass.
    startedPass = !content.starts_with(seen) || (rewritten && content == seen);
    if (startedPass)
        executed = 0;
    seen.assign(content);

    const std::size_t lastEnd = seen.rfind('\n');
    if (lastEnd == std::string::npos || lastEnd + 1 <= executed)
        return {};
    std::vector<std::string> lines =
        completeLines(std::string_view(seen).substr(executed, lastEnd + 1 - executed));
    executed = lastEnd + 1;
    return lines;
}

}  // namespace sim
