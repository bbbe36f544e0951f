// The two options every program of the package answers the same way:
// --help (or -h, or on Windows /?) and --version, each as the only argument.
#pragma once

#include <string_view>

#include "platform/terms.h"

// The usage line that offers those options, the same in every program's
// help: "       PROGRAM --help | -h | --version" (with /? on Windows).
// PROGRAM is a string literal, so that a help text stays one literal.
#define STANDARD_OPTIONS_USAGE(program) \
    "       " program " --help | -h" POSIX_OR_WINDOWS("", " | /?") " | --version\n"

// --help, -h, and on Windows also /?.
bool isHelpOption(std::string_view option);

// When the command line is exactly one of those options, prints the usage
// text or "PROGRAM VERSION" on standard output and returns true: the
// program then ends with exit status 0. Returns false for anything else,
// which the program reads as it always has.
bool answerStandardOption(int argc, char** argv, const char* program, const char* usage);
