#include "tools/check/pieces.h"

#include <cstring>

#include "engine/reader.h"

bool Pieces::next()
{
    if (!readScriptLine(reader, buffer, start))
        return false;
    if (atLineStart) {
        ++lineNumber;
        pieceOfLine = 0;
    }
    ++pieceOfLine;
    ++pieceIndex;
    atLineStart = endsLine(reader.tell() - start);
    return true;
}

// The reader stops short of 99 characters only at a line feed or at the
// end of the file, and a dropped carriage return makes 100. A full piece of
// 99 ends its line when its last character is the line feed; a NUL byte in
// it can hide that, which shifts only later numbers.
bool Pieces::endsLine(long long consumed) const
{
    if (consumed != LINEBUFFER - 1)
        return true;
    std::size_t length = std::strlen(buffer);
    return length > 0 && buffer[length - 1] == '\n';
}
