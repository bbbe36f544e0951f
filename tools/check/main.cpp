// vostrel-check SCRIPT...: checks each script, prints one report line per
// finding and a summary. Exit status 1 when any script has an error, 0
// when none has, 2 when there is no script to check.
// vostrel-check --lsp: the same checks for an editor, as a language server
// on standard input and output.
// vostrel-check --words: the language's statements, for editors' support
// and its tests.
#include <cstdio>
#include <string>

#include "engine/cli.h"
#include "engine/syntax.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/terms.h"
#include "text/controls.h"
#include "tools/check/checker.h"
#include "tools/check/lsp/server.h"

namespace {

const char* const USAGE =
    "usage: vostrel-check SCRIPT...\n"
    "       vostrel-check --lsp\n"
    "       vostrel-check --words\n"
    STANDARD_OPTIONS_USAGE("vostrel-check")
    "Checks each script for mistakes without running it and reports them as\n"
    "FILE:LINE: error: MESSAGE (or warning, or note), then what the script can\n"
    "write (the files it opens, the first words of its commands for the game),\n"
    "then how many findings there were.\n"
    "With --lsp it is a language server for editors instead, with the same\n"
    "findings as you type, on standard input and output. --words lists the\n"
    "statements, one a line: the word, how it is written and its help, apart\n"
    "by tabs.\n"
    "Opens no file but the scripts. A script named like one of the options is\n"
    POSIX_OR_WINDOWS(
        "given with its folder: ./--help.\n"
        "\n"
        "Exit status: 1 when a script has an error, 0 when none has, 2 when no\n"
        "script is named. More in vostrel-check(1).\n",
        "given with its folder: .\\--help. A script may also be dropped on\n"
        "vostrel-check.exe.\n"
        "\n"
        "Exit status: 1 when a script has an error, 0 when none has, 2 when no\n"
        "script is named. The language is in docs\\language.md beside this program.\n");

// Script names and the findings' quotes of script text may hold bytes a
// terminal would obey.
void print(std::FILE* out, const std::string& text)
{
    platform::writeOutput(out, showControls(text));
}

// An editor starts the server; a client library may add --stdio, which is
// what it is anyway.
bool asksForServer(int argc, char** argv)
{
    return argc >= 2 && std::string(argv[1]) == "--lsp" &&
           (argc == 2 || (argc == 3 && std::string(argv[2]) == "--stdio"));
}

int runServer()
{
    platform::useBinaryStandardStreams();
    return lsp::serve(platform::readInput, stdout, stderr);
}

bool asksForWords(int argc, char** argv)
{
    return argc == 2 && std::string(argv[1]) == "--words";
}

// The slot writes' word is a digit: "1-9", as the help tells it.
int printWords()
{
    std::string words;
    for (const StatementWord& statement : statementWords())
        words += std::string(*statement.word == '\0' ? "1-9" : statement.word) + "\t" + statement.usage + "\t" +
                 statement.help + "\n";
    print(stdout, words);
    return 0;
}

int checkScripts(int argc, char** argv)
{
    if (answerStandardOption(argc, argv, "vostrel-check", USAGE))
        return 0;
    if (argc < 2) {
        print(stderr, USAGE);
        return 2;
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

}  // namespace

int main(int argc, char** argv)
{
    platform::Arguments arguments(argc, argv);
    if (asksForServer(arguments.count(), arguments.values()))
        return runServer();
    if (asksForWords(arguments.count(), arguments.values()))
        return printWords();
    int status = checkScripts(arguments.count(), arguments.values());
    // Double-clicked, or given a script dropped on it, its window would
    // close before the findings are read.
    platform::holdOwnConsole();
    return status;
}
