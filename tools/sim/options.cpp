/*
 * Turns the command line into an Options and holds the usage text that describes it. parseOptions
 * walks the arguments once: a help option sets a flag, NAME=VALUE goes through readVariable, and
 * anything else must be an option with a value, attached or in the next argument. The first
 * mistake stops the walk with a message in error; options then holds whatever was read up to
 * there, so callers must drop it. Paths are only stored here, not opened.
 */
#include "tools/sim/options.h"

#include <string_view>

#include "engine/cli.h"
#include "platform/logplace.h"
#include "platform/terms.h"
#include "tools/sim/variables.h"

namespace sim {

// The macros in the middle must expand to string literals, so that the compiler joins everything
// into one. The default numbers are typed by hand and repeat those in Settings (100, 8, 2000 and
// 5000), so a change there needs one here.
const char* const usageText =
    "usage: vostrel-sim [options] [NAME=VALUE ...]\n"
    "       vostrel-sim --helper PATH [--script FILE] --scenario FILE [options]\n"
    "Plays the game's side of the helper's files: keeps console variables, lists\n"
    "them in the console log, executes the command file, and runs steps. With\n"
    "--helper it runs the helper too and shows both sides' lines as they come.\n"
    "\n"
    "  NAME=VALUE        a console variable and its value at start (joyadvanced and\n"
    "                    joyadvaxisx, -y, -z, -r, -u, -v exist and start at 0)\n"
    "  --log PATH        the console log; by default the one the helper reads,\n"
    "                    looked for in order:\n"
    LOG_LOOKUP_STEPS
    "  --cfg PATH        the command file (default: writescript.cfg)\n"
    "  --scenario FILE   run the steps of FILE; without it, steps are read from\n"
    "                    standard input (typed at a terminal, or piped in)\n"
    "  --hold MS         a value given to joyadvanced is kept at least MS ms before\n"
    "                    the next one replaces it (default 100)\n"
    "  --hold-reads N    ... and, where reads of the log are seen, until the log\n"
    "                    was read N times after it was written (default 8)\n"
    "  --hold-max MS     ... but at most MS ms (default 2000)\n"
    "  --timeout MS      limit of a wait step that gives none, and of the wait for\n"
    "                    the helper to quit (default 5000)\n"
    "  --helper PATH     start the helper at PATH in the command file's directory,\n"
    "                    reading this console log; at the end of the steps it is\n"
    "                    sent q and must quit\n"
    "  --script FILE     the helper's script (default: its readscript.vsq)\n"
    POSIX_OR_WINDOWS(
        "  --help            this text\n",
        "  --help, /?        this text\n")
    "  --version         the version\n"
    "\n"
    "Steps, one a line ('#' starts a comment line):\n"
    "  set NAME VALUE    give a console variable a value (a new name is created)\n"
    "  pulse             the trigger: joyadvanced 0, then 1 once the helper has\n"
    "                    read the 0\n"
    "  wait NAME VALUE [MS]  wait until NAME has VALUE, at most MS ms\n"
    "  expect NAME VALUE NAME must have VALUE now\n"
    "  sleep MS          let the game run for MS ms\n"
    "  file PATH TEXT    when the run is over, PATH holds exactly TEXT (\\r \\n \\t\n"
    "                    \\\\ \\xHH stand for bytes)\n"
    "  show              print the console variables\n"
    "  help              list the steps\n"
    "  quit              end\n"
    "\n"
    "Exit status: 0 at quit or the end of the steps, 1 when a step failed (or the\n"
    "helper ended early, crashed or did not quit), 2 for a bad command line or\n"
    POSIX_OR_WINDOWS(
        "scenario, a console log that cannot be written or a helper that cannot start.\n"
        "More in vostrel-sim(1).\n",
        "scenario, a console log that cannot be written or a helper that cannot start.\n");

namespace {

bool readVariable(std::string_view text, Options& options, std::string& error)
{
    // The first = divides the text: gun=-5 is split at 3 into gun and -5. The caller has made sure
    // there is one; without it equals + 1 would wrap to 0 and the whole text would serve as both
    // name and value.
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    std::int32_t value = 0;
    if (!checkName(name, error))
        return false;
    if (!parseInteger(text.substr(equals + 1), value)) {
        error = "not a 32-bit integer in \"" + std::string(text) + "\"";
        return false;
    }
    // Appended, not merged: a name given twice stays in the list twice, in the order given.
    options.variables.emplace_back(std::string(name), value);
    return true;
}

}  // namespace

bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error)
{
    for (int at = 1; at < argc; ++at) {
        std::string_view argument = argv[at];
        if (isHelpOption(argument)) {
            options.help = true;
            continue;
        }
        // What does not begin with two dashes can only be NAME=VALUE, so a single-dash word
        // without = ends here as unexpected.
        if (!argument.starts_with("--")) {
            if (argument.find('=') == std::string_view::npos) {
                error = "unexpected argument \"" + std::string(argument) + "\"";
                return false;
            }
            if (!readVariable(argument, options, error))
                return false;
            continue;
        }

        // --name VALUE or --name=VALUE
        std::string_view name = argument;
        std::string_view value;
        // Only the first = separates, so a path may contain one: --log=a=b gives --log and a=b.
        // With --log= the value is empty but present, so the next argument is not taken for it.
        const std::size_t equals = argument.find('=');
        if (equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else if (at + 1 < argc) {
            // Moving at forward keeps the loop from reading the value again as an argument. It is
            // taken as it is, even when it begins with two dashes.
            value = argv[++at];
        } else {
            error = "option " + std::string(argument) + " needs a value";
            return false;
        }

        // Cleared only by the number options; a path is stored first and tested for emptiness
        // below.
        bool good = true;
        if (name == "--log")
            options.settings.logPath = std::string(value);
        else if (name == "--cfg")
            options.settings.cfgPath = std::string(value);
        else if (name == "--scenario")
            options.scenarioPath = std::string(value);
        else if (name == "--helper")
            options.helperPath = std::string(value);
        else if (name == "--script")
            options.scriptPath = std::string(value);
        else if (name == "--hold")
            good = parseCount(value, options.settings.holdMs);
        else if (name == "--hold-reads")
            good = parseCount(value, options.settings.holdReads);
        else if (name == "--hold-max")
            good = parseCount(value, options.settings.holdMaxMs);
        else if (name == "--timeout")
            good = parseCount(value, options.settings.waitMs);
        else {
            error = "unknown option " + std::string(name);
            return false;
        }
        if (!good) {
            error = "option " + std::string(name) + " needs a number, not \"" +
                    std::string(value) + "\"";
            return false;
        }
        // An empty path has to be refused because main takes an empty string as not given:
        // --scenario= would otherwise quietly read standard input.
        const bool path = name == "--log" || name == "--cfg" || name == "--scenario" ||
                          name == "--helper" || name == "--script";
        if (path && value.empty()) {
            error = "option " + std::string(name) + " needs a path";
            return false;
        }
    }
    // Tested after the loop so that --script may stand before --helper.
    if (!options.scriptPath.empty() && options.helperPath.empty()) {
        error = "option --script needs --helper";
        return false;
    }
    return true;
}

}  // namespace sim
