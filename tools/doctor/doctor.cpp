#include <cstdlib>
#include <cstring>

#include "engine/cli.h"
#include "engine/helper.h"
#include "engine/loop.h"
#include "platform/logplace.h"
#include "platform/terms.h"
#include "text/controls.h"
#include "text/scan.h"
#include "tools/doctor/doctor.h"
#include "tools/doctor/listings.h"
#include "tools/doctor/location.h"
#include "tools/doctor/report.h"
#include "tools/doctor/setup.h"
#include "tools/doctor/watch.h"

namespace {

const char* const USAGE =
    "usage: vostrel-doctor [--watch SECONDS] [SCRIPT]\n"
    POSIX_OR_WINDOWS("", STANDARD_OPTIONS_USAGE("vostrel-doctor"))
    "Finds out why the helper does nothing. Checks where it looks for the console\n"
    "log, what its refresh reads there for #0 to #6 and the lines that nearly\n"
    "match, the script (SCRIPT, or readscript.vsq) and the command file\n"
    "writescript.cfg. Prints one finding per line (ok:, problem: or note:), then\n"
    "a verdict. Changes no file and sends nothing to the game.\n"
    "The console log is the one the helper reads, looked for in order:\n"
    LOG_LOOKUP_STEPS
    POSIX_OR_WINDOWS(
        "",
        "docs\\game-setup.md beside this program says what the game must do.\n")
    "  --watch SECONDS  also watch the log that long (1 to 3600): does it change,\n"
    "                   and is it rewritten or only appended to?\n"
    "Exit status: 0 when no problem was found, 1 otherwise, 2 on a usage error.\n";

// The usage text and the message in parseOptions spell this bound out, so all three must change
// together.
constexpr int MAXWATCH = 3600;

struct Options {
    int watchSeconds = 0;
    std::string script = DEFAULTSCRIPT;
};

// The length limit comes before the conversion, so at most four digits are converted and the value
// stays small. Digits must fill the whole text: "60" passes, "60s" stops at the s and fails, "0"
// and "3601" fall outside the range. A refused text may still have changed seconds.
bool readSeconds(const char* text, int& seconds)
{
    if (text == nullptr || *text == '\0' || std::strlen(text) > 4)
        return false;
    const char* at = text;
    seconds = static_cast<int>(readDigits(at));
    return *at == '\0' && seconds >= 1 && seconds <= MAXWATCH;
}

// Returns an empty text when the command line is good, else what is wrong.
std::string parseOptions(int argc, char** argv, Options& options)
{
    bool scriptGiven = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--watch") {
            if (!readSeconds(k + 1 < argc ? argv[k + 1] : nullptr, options.watchSeconds))
                return "--watch needs a number of seconds from 1 to 3600";
            // Steps over the number, which would otherwise be taken for the script's name.
            ++k;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + argument;
        } else if (scriptGiven) {
            return "one script at most";
        } else {
            // A lone "-" gets here too, as a file name.
            options.script = argument;
            scriptGiven = true;
        }
    }
    return "";
}

}  // namespace

int runDoctor(int argc, char** argv)
{
    if (answerStandardOption(argc, argv, "vostrel-doctor", USAGE))
        return 0;
    Options options;
    std::string wrong = parseOptions(argc, argv, options);
    if (!wrong.empty()) {
        // The option quoted back may hold bytes a terminal would obey.
        platform::writeOutput(stderr, showControls("vostrel-doctor: " + wrong + "\n") + USAGE);
        return 2;
    }
    Console console(stdout);
    Report report(console, platform::consoleColumns(stdout));
    const platform::LogLocation where = platform::lookUpConsoleLog();
    explainLocation(report, where);
    if (std::FILE* log = openLog(report, where)) {
        checkListings(report, log);
        std::fclose(log);
        if (options.watchSeconds > 0)
            watchLog(report, where.path, options.watchSeconds);
    } else if (options.watchSeconds > 0) {
        report.note("the console log was not watched, since it cannot be read");
    }
    checkHelperScript(report, options.script);
    checkCommandFile(report, COMMANDFILE);
    return report.verdict();
}
