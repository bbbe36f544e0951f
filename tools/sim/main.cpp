// vostrel-sim: a stand-in for the game's console, for trying and testing the
// helper without the game. See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/cli.h"
#include "platform/platform.h"
#include "tools/sim/files.h"
#include "tools/sim/helper.h"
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

int runSteps(sim::Sim& game, const std::vector<sim::ScenarioStep>& steps,
             const sim::Options& options, const sim::Output& screen)
{
    // parseOptions refuses an empty path, so an empty one here means that no scenario was given. A
    // scenario without steps still counts as one and ends at once with exitDone.
    if (!options.scenarioPath.empty())
        return sim::runScenario(game, steps, options.scenarioPath, screen, stderr);

    sim::InputLines input;
    const bool interactive = sim::InputLines::isTerminal();
    if (interactive)
        screen.line(sim::stepHelp);
    return sim::runInput(game, input, interactive, screen, stderr);
}

// What the file steps expect is checked last, once the helper has closed
// every file it wrote.
int checkFiles(const sim::Sim& game)
{
    // Every mismatch is collected before the first is reported, so one run names them all.
    std::vector<std::string> failures;
    if (game.checkFiles(failures))
        return sim::exitDone;
    for (const std::string& failure : failures)
        sim::writeLine(stderr, "vostrel-sim: " + failure);
    return sim::exitStepFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::Arguments arguments(argc, argv);
    argc = arguments.count();
    argv = arguments.values();
    if (answerStandardOption(argc, argv, "vostrel-sim", sim::usageText))
        return sim::exitDone;
    sim::Options options;
    std::string error;
    if (!sim::parseOptions(argc, argv, options, error)) {
        platform::writeOutput(stderr, "vostrel-sim: " + error + "\n" + sim::usageText);
        return sim::exitBadInput;
    }
    // parseOptions only notes a help option and reads on, so this point is reached only when the
    // other arguments were good too.
    if (options.help) {
        std::fputs(sim::usageText, stdout);
        return sim::exitDone;
    }
    options.settings.namedLog = platform::environmentText(platform::LOGVARIABLE);
    // A --log path wins; the lookup runs only without one. The path has to be settled before
    // planHelper and the Sim take the settings.
    if (options.settings.logPath.empty())
        options.settings.logPath = platform::lookUpConsoleLog(options.settings.namedLog).path;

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

    // Planned before game.start, so a helper that cannot be planned ends the run before the log is
    // written.
    const bool withHelper = !options.helperPath.empty();
    sim::HelperLaunch launch;
    if (withHelper && !sim::planHelper(options.helperPath, options.scriptPath, options.settings,
                                       launch, error))
        return fail(error);

    sim::GameConsole console;
    // Set before the console goes to the Sim, so the first listing is made with these values. They
    // go in command-line order: with A=1 A=2 the 2 is set last.
    for (const auto& [name, value] : options.variables)
        console.variables().set(name, value);

    const sim::Output screen(stdout, withHelper ? "[game]   " : "");
    sim::Sim game(options.settings, console, screen);
    if (!game.start(error))
        return fail(error);
    screen.line("vostrel-sim: console log " + options.settings.logPath + ", command file " +
                options.settings.cfgPath +
                (game.watchingReads() ? "" : " (reads of the log not seen: pulses hold by time)"));

    // Started once the log is there: the helper ends at once without it.
    sim::HelperRun helper(sim::Output(stdout, "[helper] "));
    if (withHelper) {
        if (!helper.start(launch, error))
            return fail(error);
        // The check holds a reference to helper, so the game must not run steps once helper is
        // gone.
        game.stopWhen([&helper] { return helper.ended(); });
    }
    int status = runSteps(game, steps, options, screen);
    // finish stands before the status test so that it is called even after a failed step. A status
    // that is already a failure is kept: exitBadInput from a bad piped step stays 2.
    if (withHelper && !helper.finish(options.settings.waitMs, !game.stopReasonSoFar().empty(), screen,
                                     stderr) && status == sim::exitDone)
        status = sim::exitStepFailed;
    // The files are compared only when all else went well, so a run that already failed keeps its
    // own status and adds no mismatches.
    if (status == sim::exitDone)
        status = checkFiles(game);
    return status;
}
