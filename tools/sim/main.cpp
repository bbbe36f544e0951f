// vostrel-sim: a stand-in for the game's console, for trying and testing the
// helper without the game. See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/cli.h"
#include "platform/platform.h"
#include "tools/sim/files.h"
#include "tools/sim/input.h"
#include "tools/sim/options.h"
#include "tools/sim/runner.h"
#include "tools/sim/sim.h"

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "vostrel-sim: %s\n", message.c_str());
    return sim::exitBadInput;
}

}  // namespace

int main(int argc, char** argv)
{
    if (answerStandardOption(argc, argv, "vostrel-sim", sim::usageText))
        return sim::exitDone;
    sim::Options options;
    std::string error;
    if (!sim::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vostrel-sim: %s\n%s", error.c_str(), sim::usageText);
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
    std::printf("vostrel-sim: console log %s, command file %s%s\n",
                options.settings.logPath.c_str(), options.settings.cfgPath.c_str(),
                game.watchingReads() ? "" : " (reads of the log not seen: pulses hold by time)");
    std::fflush(stdout);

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
