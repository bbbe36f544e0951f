// The helper's line reader, with the number of the script line each piece
// comes from: the checker reports lines, the helper runs pieces.
#pragma once

#include <cstdio>
#include <string_view>

#include "link/linereader.h"

class Pieces {
public:
    explicit Pieces(std::FILE* file) : reader(file) {}
    explicit Pieces(std::string_view bytes) : reader(bytes) {}

    // The next piece, stripped as the helper strips it; false at the end.
    bool next();

    const char* line() const { return buffer; }
    int number() const { return lineNumber; }
    int piece() const { return pieceOfLine; }  // 1 for the first piece of a line
    int index() const { return pieceIndex; }   // place in the script, counted in pieces from 0
    long long offset() const { return start; }

private:
    bool endsLine(long long consumed) const;

    LineReader reader;
    char buffer[LINEBUFFER] = {};
    int lineNumber = 0;
    int pieceOfLine = 0;
    int pieceIndex = -1;
    bool atLineStart = true;
    long long start = 0;
};
