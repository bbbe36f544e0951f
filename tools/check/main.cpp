// vostrel-check SCRIPT...: checks each script, prints one report line per
// finding and a summary. Exit status 1 when any script has an error, 0
// when none has, 2 when there is no script to check.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "tools/check/checker.h"

namespace {

const char* const USAGE =
    "usage: vostrel-check SCRIPT...\n"
    "Checks each script for mistakes without running it and reports them as\n"
    "FILE:LINE: error: MESSAGE (or warning, or note), then how many there were.\n"
    "Exit status: 1 when a script has an error, 0 when none has.\n";

void print(std::FILE* out, const std::string& text)
{
    platform::writeOutput(out, text);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::Arguments arguments(argc, argv);
    argc = arguments.count();
    argv = arguments.values();
    if (argc < 2) {
        print(stderr, USAGE);
        return 2;
    }
    const std::string first = argv[1];
    if (argc == 2 && (first == "--help" || first == "-h")) {
        print(stdout, USAGE);
        return 0;
    }
    Tally tally;
    for (int k = 1; k < argc; ++k) {
        std::string report;
        checkFile(argv[k], report, tally);
        print(stdout, report);
    }
    print(stdout, summaryLine(tally));
    return tally.errors > 0 ? 1 : 0;
}
