#include "engine/cli.h"

#include <cstdio>
#include <string_view>

#ifndef VOSTREL_VERSION
#define VOSTREL_VERSION "unknown"
#endif

bool answerStandardOption(int argc, char** argv, const char* program, const char* usage)
{
    if (argc != 2)
        return false;
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h") {
        std::fputs(usage, stdout);
    } else if (option == "--version") {
        std::printf("%s %s\n", program, VOSTREL_VERSION);
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}
