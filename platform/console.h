// The command line and the program's own output. console_posix.cpp takes
// both as bytes; console_windows.cpp reads the wide command line and shows
// a console characters.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's command-line arguments, argv[0] first, as UTF-8 text on
// every platform. On Windows they come from the wide command line, so a
// file name in any language arrives whole, not as the ANSI code page can
// spell it; main()'s own argc and argv are what to fall back on.
std::vector<std::string> programArguments(int argc, char** argv);

// The same, laid out as main()'s argc and argv (a null pointer last), so a
// main() that takes them first can hand them on unchanged:
//     platform::Arguments arguments(argc, argv);
//     argc = arguments.count();
//     argv = arguments.values();
class Arguments {
public:
    Arguments(int argc, char** argv) : texts(programArguments(argc, argv))
    {
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    int count() const { return static_cast<int>(texts.size()); }
    char** values() { return pointers.data(); }

private:
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// Writes text to standard output or standard error and flushes it, so that
// a pipe has it at once. The bytes go out exactly as they are, except to a
// Windows console, which is shown the characters they stand for: each line
// read as UTF-8 when it is valid UTF-8, otherwise in the ANSI code page.
void writeOutput(std::FILE* stream, std::string_view text);

}  // namespace platform
