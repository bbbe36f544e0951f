// The two options every program of the package answers the same way:
// --help (or -h, or on Windows /?) and --version, each as the only argument.
#pragma once

#include <string_view>

// --help, -h, and on Windows also /?.
bool isHelpOption(std::string_view option);

// When the command line is exactly one of those options, prints the usage
// text or "PROGRAM VERSION" on standard output and returns true: the
// program then ends with exit status 0. Returns false for anything else,
// which the program reads as it always has.
bool answerStandardOption(int argc, char** argv, const char* program, const char* usage);
