#include "engine/cli.h"

#include <cstdio>
#include <string_view>

#include "platform/terms.h"

bool isHelpOption(std::string_view option)
{
    // The Windows way of asking; no file can be named so there.
    if (platform::SLASHHELP && option == "/?")
        return true;
    return option == "--help" || option == "-h";
}

bool answerStandardOption(int argc, char** argv, const char* program, const char* usage)
{
    // argc counts the program name too, so this also guarantees that argv[1] exists.
    if (argc != 2)
        return false;
    const std::string_view option = argv[1];
    if (isHelpOption(option)) {
        std::fputs(usage, stdout);
    } else if (option == "--version") {
        std::printf("%s %s\n", program, VOSTREL_VERSION);
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}
