/*
 * Feeds steps to the Sim one by one and turns their outcomes into an exit status. A scenario
 * arrives already parsed and is walked through, while standard input is polled and each line
 * parsed as it comes. Both go through runStep, which reports the step and its failure, so the
 * callers only decide whether to go on.
 */
#include "tools/sim/runner.h"

namespace sim {

namespace {

std::string where(const std::string& name, int lineNumber, const std::string& text)
{
    return name + ":" + std::to_string(lineNumber) + ": " + text;
}

// Runs one step with its reports. Returns the outcome.
Outcome runStep(Sim& sim, const ScenarioStep& entry, const std::string& name, const Output& out,
                std::FILE* err)
{
    out.line("step " + where(name, entry.lineNumber, entry.text));
    std::string why;
    const Outcome outcome = sim.run(entry.step, why);
    if (outcome == Outcome::Failed)
        writeLine(err, "vostrel-sim: step failed at " + where(name, entry.lineNumber, entry.text) +
                           ": " + why);
    return outcome;
}

// Time between two looks at standard input while nothing was typed.
constexpr int inputSliceMs = 10;

}  // namespace

int runScenario(Sim& sim, const std::vector<ScenarioStep>& steps, const std::string& name,
                const Output& out, std::FILE* err)
{
    for (const ScenarioStep& entry : steps) {
        const Outcome outcome = runStep(sim, entry, name, out, err);
        if (outcome == Outcome::Failed)
            return exitStepFailed;
        // Quit is a success: the steps left are skipped and the status is exitDone.
        if (outcome == Outcome::Quit)
            break;
    }
    return exitDone;
}

int runInput(Sim& sim, InputLines& input, bool interactive, const Output& out, std::FILE* err)
{
    const std::string name = "stdin";
    int lineNumber = 0;
    std::string line;
    while (!input.ended()) {
        // With no line ready the game still has to run, or new lines in the command file would
        // wait for the next typed step. A stop reason found meanwhile ends the run even at a
        // terminal.
        if (!input.next(line)) {
            sim.idle(inputSliceMs);
            if (sim.stopped().empty())
                continue;
            writeLine(err, "vostrel-sim: " + sim.stopped());
            return exitStepFailed;
        }
        // Counted before parsing so that lines without a step count too: a step after two comment
        // lines is reported as stdin:3.
        ++lineNumber;
        ScenarioStep entry;
        std::string why;
        const ParseStatus status = parseStep(line, entry.step, why);
        if (status == ParseStatus::Nothing)
            continue;
        entry.lineNumber = lineNumber;
        entry.text = std::string(trimmed(line));
        if (status == ParseStatus::Error) {
            writeLine(err, "vostrel-sim: " + where(name, lineNumber, entry.text) + ": " + why);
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
