// A cursor over the script's pieces, read by the helper's line reader, that
// knows the script line each piece comes from: the checker reports lines,
// the helper runs pieces.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "link/linereader.h"

class PieceCursor {
public:
    explicit PieceCursor(std::FILE* file) : reader(file) {}
    explicit PieceCursor(std::string_view bytes) : reader(bytes) {}

    // The next piece, stripped as the helper strips it; false at the end.
    bool next();

    const char* line() const { return buffer; }
    int number() const { return lineNumber; }
    int piece() const { return pieceOfLine; }  // 1 for the first piece of a line
    int index() const { return pieceIndex; }   // place in the script, counted in pieces from 0
    long long offset() const { return start; }
    // The column of the line where the stripped piece starts, and where
    // its text ends (before its line feed), in the findings' columns.
    int column() const { return textColumn; }
    int endColumn() const;

private:
    bool endsLine(long long consumed) const;

    LineReader reader;
    char buffer[LINEBUFFER] = {};
    int lineNumber = 0;
    int pieceOfLine = 0;
    int pieceIndex = -1;
    bool atLineStart = true;
    long long start = 0;
    long long lineStart = 0;
    int textColumn = 0;
};
