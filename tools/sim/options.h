// The sim's command line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/sim/sim.h"

namespace sim {

struct Options {
    Settings settings;  // logPath stays empty unless --log gives one
    std::string scenarioPath;
    std::string helperPath;  // --helper: run this helper beside the steps
    std::string scriptPath;  // --script: the helper's script
    std::vector<std::pair<std::string, std::int32_t>> variables;  // NAME=VALUE, in order
    bool help = false;
};

// Parses argv[1..argc-1]. False with `error` on anything it does not know.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

extern const char* const usageText;

}  // namespace sim
