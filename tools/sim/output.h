// Where the sim's report lines go. Each line is written whole with one call
// and flushed at once, so lines that two threads write to one stream (the
// game's and the helper's, side by side) never cut into each other.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

class Output {
public:
    // Every line is put on `stream` after `mark` ("[game]   " beside the
    // helper's lines, nothing on its own).
    Output(std::FILE* stream, std::string mark = {}) : stream(stream), mark(std::move(mark)) {}

    void line(std::string_view text) const;

private:
    std::FILE* stream;
    std::string mark;
};

// One line, whole: text and line end in one write.
void writeLine(std::FILE* stream, std::string_view text);

}  // namespace sim
