// vostrel-sim: a stand-in for the game's console, for trying and testing the
// helper without the game. See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/sim/files.h"
#include "tools/sim/input.h"
#include "tools/sim/options.h"
#include "tools/sim/runner.h"
#include "tools/sim/sim.h"

namespace {

int fail(const std::string& message)
{
    platform::writeOutput(stderr, "vostrel-sim: " + message + "\n");
    return sim::exitBadInput;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::Arguments arguments(argc, argv);
    argc = arguments.count();
    argv = arguments.values();
    sim::Options options;
    std::string error;
    if (!sim::parseOptions(argc, argv, options, error)) {
        platform::writeOutput(stderr, "vostrel-sim: " + error + "\n" + sim::usageText);
        return sim::exitBadInput;
    }
    if (options.help) {
        std::fputs(sim::usageText, stdout);
        return sim::exitDone;
    }
    if (options.settings.logPath.empty())
        options.settings.logPath = platform::consoleLogPath();

    // A scenario is read whole first, so a mistake on its last line is found
    // before the first step runs.
    std::vector<sim::ScenarioStep> steps;
    if (!options.scenarioPath.empty()) {
        std::string content;
        if (!sim::readFile(options.scenarioPath, content))
            return fail("cannot read the scenario " + options.scenarioPath);
        if (!sim::parseScenario(content, options.scenarioPath, steps, error))
            return fail(error);
    }

    sim::GameConsole console;
    for (const auto& [name, value] : options.variables)
        console.variables().set(name, value);

    sim::Sim game(options.settings, console, stdout);
    if (!game.start(error))
        return fail(error);
    const char* reads = game.watchingReads() ? "" : " (reads of the log not seen: pulses hold by time)";
    platform::writeOutput(stdout, "vostrel-sim: console log " + options.settings.logPath +
                                      ", command file " + options.settings.cfgPath + reads + "\n");

    if (!options.scenarioPath.empty())
        return sim::runScenario(game, steps, options.scenarioPath, stdout, stderr);

    sim::InputLines input;
    const bool interactive = sim::InputLines::isTerminal();
    if (interactive) {
        std::printf("%s\n", sim::stepHelp);
        std::fflush(stdout);
    }
    return sim::runInput(game, input, interactive, stdout, stderr);
}
