#include "tools/check/pieces.h"

#include <cstring>

#include "engine/reader.h"

bool PieceCursor::next()
{
    std::size_t stripped = 0;
    if (!readScriptLine(reader, buffer, start, stripped))
        return false;
    if (atLineStart) {
        ++lineNumber;
        pieceOfLine = 0;
        lineStart = start;
    }
    textColumn = static_cast<int>(start - lineStart + static_cast<long long>(stripped));
    ++pieceOfLine;
    ++pieceIndex;
    atLineStart = endsLine(reader.tell() - start);
    return true;
}

// The reader stops short of 99 characters only at a line feed or at the
// end of the file, and a dropped carriage return makes 100. A full piece of
// 99 ends its line when its last character is the line feed; a NUL byte in
// it can hide that, which shifts only later numbers.
bool PieceCursor::endsLine(long long consumed) const
{
    if (consumed != LINEBUFFER - 1)
        return true;
    std::size_t length = std::strlen(buffer);
    return length > 0 && buffer[length - 1] == '\n';
}

// A NUL byte ends the text early, as it ends it for the helper.
int PieceCursor::endColumn() const
{
    std::size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n')
        --length;
    return textColumn + static_cast<int>(length);
}
