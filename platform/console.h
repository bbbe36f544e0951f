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

// How many characters wide the console or terminal is that the stream
// writes to; 0 when it writes to a pipe or a file, or the width cannot be
// told.
int consoleColumns(std::FILE* stream);

// Whether the stream writes to a terminal or a console window, where the
// player sees it; not to a pipe, a file or nothing.
bool showsOnConsole(std::FILE* stream);

// Makes standard input and output carry bytes unchanged, for a program that
// speaks a protocol through them: Windows would otherwise turn a line feed
// written into CR LF and drop a carriage return read, and every length in
// the messages would be wrong. Nothing to do on POSIX.
void useBinaryStandardStreams();

// What a program's console tells of how the program was started.
struct ConsoleFacts {
    unsigned long processes = 0;  // attached to the console, this one among them; 0: no console
    bool inputIsConsole = false;
    bool outputIsConsole = false;
    bool wine = false;         // running under Wine
    bool windowShown = false;  // the console has a window on screen
};

// Whether the console is the program's own, made for it as it started (as
// by a double-click in Explorer) and closed as it ends: no other process
// shares it, and the keys come from it and the output goes to it. From a
// Command Prompt or a script the shell shares it; through a pipe the keys
// or the output go elsewhere. Wine gives a program started at a Linux
// terminal a console of its own too, but one without a window: the
// terminal stays open after the program, as a Command Prompt does.
inline bool consoleIsOwn(const ConsoleFacts& facts)
{
    return facts.processes == 1 && facts.inputIsConsole && facts.outputIsConsole &&
           (!facts.wine || facts.windowShown);
}

// For a program that ends by itself (an error, or its work done): when its
// console is its own, shows "Press any key to close this window." after
// its last line and waits for a key, so that the player can read what it
// printed before the window closes. Otherwise, and on POSIX, nothing.
// settleMs gives a console that a launcher is letting go of (--game) that
// long to become the program's own.
void holdOwnConsole(int settleMs = 0);

}  // namespace platform
