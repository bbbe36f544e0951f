// Runs one script line through the real statement path: strip, parse,
// indirection, dispatch.
#pragma once

#include <string>

#include "engine/helper.h"
#include "engine/reader.h"

namespace fixture {

inline void runLine(Helper& helper, const std::string& line)
{
    std::size_t length = line.copy(helper.line, LINEBUFFER - 1);
    helper.line[length] = '\0';
    RemoveSpacing(helper.line);
    executeStatement(helper);
}

}  // namespace fixture
