// The console: where every report line goes. Standard output in the
// program, a string in the tests and the page. Text is written as data,
// never as a format, and reaches a pipe at once; a control byte in it is
// shown in caret notation (showControls in text/controls.h), never obeyed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Where a copy of every line goes as well: the report file of a run
// beside the game, which no terminal shows.
class ConsoleCopy {
public:
    virtual ~ConsoleCopy() = default;
    virtual void write(std::string_view text) = 0;
};

class Console {
public:
    explicit Console(std::FILE* out) : out(out) {}
    explicit Console(std::string* capture) : capture(capture) {}

    void print(std::string_view text);
    // From here on every line also goes to copy (none: no more).
    void copyTo(ConsoleCopy* to) { copy = to; }

private:
    std::FILE* out = nullptr;
    std::string* capture = nullptr;
    ConsoleCopy* copy = nullptr;
};
