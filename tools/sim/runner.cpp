#include "tools/sim/runner.h"

#include "platform/platform.h"

namespace sim {

namespace {

void printLine(std::FILE* stream, const std::string& line)
{
    platform::writeOutput(stream, std::string(line.c_str()) + "\n");
}

std::string where(const std::string& name, int lineNumber, const std::string& text)
{
    return name + ":" + std::to_string(lineNumber) + ": " + text;
}

// Runs one step with its reports. Returns the outcome.
Outcome runStep(Sim& sim, const ScenarioStep& entry, const std::string& name, std::FILE* out,
                std::FILE* err)
{
    printLine(out, "step " + where(name, entry.lineNumber, entry.text));
    std::string why;
    const Outcome outcome = sim.run(entry.step, why);
    if (outcome == Outcome::Failed)
        printLine(err, "vostrel-sim: step failed at " + where(name, entry.lineNumber, entry.text) +
                           ": " + why);
    return outcome;
}

// Time between two looks at standard input while nothing was typed.
constexpr int inputSliceMs = 10;

}  // namespace

int runScenario(Sim& sim, const std::vector<ScenarioStep>& steps, const std::string& name,
                std::FILE* out, std::FILE* err)
{
    for (const ScenarioStep& entry : steps) {
        const Outcome outcome = runStep(sim, entry, name, out, err);
        if (outcome == Outcome::Failed)
            return exitStepFailed;
        if (outcome == Outcome::Quit)
            break;
    }
    return exitDone;
}

int runInput(Sim& sim, InputLines& input, bool interactive, std::FILE* out, std::FILE* err)
{
    const std::string name = "stdin";
    int lineNumber = 0;
    std::string line;
    while (!input.ended()) {
        if (!input.next(line)) {
            sim.idle(inputSliceMs);
            continue;
        }
        ++lineNumber;
        ScenarioStep entry;
        std::string why;
        const ParseStatus status = parseStep(line, entry.step, why);
        if (status == ParseStatus::Nothing)
            continue;
        entry.lineNumber = lineNumber;
        entry.text = std::string(trimmed(line));
        if (status == ParseStatus::Error) {
            printLine(err, "vostrel-sim: " + where(name, lineNumber, entry.text) + ": " + why);
            if (interactive)
                continue;
            return exitBadInput;
        }
        const Outcome outcome = runStep(sim, entry, name, out, err);
        if (outcome == Outcome::Quit)
            break;
        if (outcome == Outcome::Failed && !interactive)
            return exitStepFailed;
    }
    return exitDone;
}

}  // namespace sim
