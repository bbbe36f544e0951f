// Running steps from a scenario file or from standard input, with the
// reports a demo shows: each step on `out` as it starts, a failure on `err`.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/sim/input.h"
#include "tools/sim/output.h"
#include "tools/sim/sim.h"
#include "tools/sim/steps.h"

namespace sim {

enum ExitStatus { exitDone = 0, exitStepFailed = 1, exitBadInput = 2 };

// Runs the steps in order. A failed step ends the run with exitStepFailed.
int runScenario(Sim& sim, const std::vector<ScenarioStep>& steps, const std::string& name,
                const Output& out, std::FILE* err);

// Runs steps as they arrive on standard input until quit or its end. Typed
// at a terminal, a bad or failed step is reported and the next one awaited;
// piped in, it ends the run as in a scenario.
int runInput(Sim& sim, InputLines& input, bool interactive, const Output& out, std::FILE* err);

}  // namespace sim
