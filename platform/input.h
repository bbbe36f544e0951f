// Standard input taken without ever blocking, for a program that goes on
// working while it waits for lines typed or piped in. input_posix.cpp polls;
// input_windows.cpp looks into a pipe first and takes a console's keys one
// by one.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Whether standard input is a terminal (on Windows, a console).
bool inputIsTerminal();

// What standard input has given so far.
struct TakenInput {
    std::string pending;  // what has come and is not yet taken away
    std::string typing;   // a line still being typed where keys come one by one
    bool atEnd = false;   // nothing more will come
};

// Adds what standard input has ready to pending, without waiting: the
// bytes of a pipe or file, or at a console each line once it is typed whole,
// its keys shown as a terminal in line mode would. Sets atEnd at the end of
// input (Ctrl-Z at a console).
void takeInput(TakenInput& input);

// Reads what standard input has, at most size bytes, waiting only while
// nothing has come: for a program whose peer waits for the answer to what
// it sent, where a full buffer would never come. Returns 0 at the end of
// the input or on an error.
std::size_t readInput(char* buffer, std::size_t size);

}  // namespace platform
