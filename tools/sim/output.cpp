/*
 * Puts out report lines under one lock shared by all streams, so a line for stdout and one for
 * stderr take turns.
 */
#include "tools/sim/output.h"

#include <mutex>

#include "platform/platform.h"

namespace sim {

namespace {

std::mutex screen;

}  // namespace

void writeLine(std::FILE* stream, std::string_view text)
{
    std::string whole(text);
    whole += '\n';
    const std::lock_guard<std::mutex> lock(screen);
    platform::writeOutput(stream, whole);
}

void Output::line(std::string_view text) const
{
    writeLine(stream, mark + std::string(text));
}

}  // namespace sim
