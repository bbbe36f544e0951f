#include "link/linereader.h"

LineReader::LineReader(std::FILE* file) : handle(file)
{
    // Our own buffer replaces the stream's, so a seek always rereads.
    std::setvbuf(handle, nullptr, _IONBF, 0);
}

void LineReader::seek(long long position)
{
    std::clearerr(handle);
    std::fseek(handle, static_cast<long>(position), SEEK_SET);
    bufferStart = position;
    at = length = 0;
}

bool LineReader::fill()
{
    std::size_t got = std::fread(data, 1, sizeof data, handle);
    if (got == 0) {
        // A read error counts as the end of the file, and a later read may
        // find what has been appended since.
        std::clearerr(handle);
        return false;
    }
    bufferStart += static_cast<long long>(length);
    at = 0;
    length = got;
    return true;
}

int LineReader::peek()
{
    if (at == length && !fill())
        return EOF;
    return static_cast<unsigned char>(data[at]);
}

int LineReader::get()
{
    int ch = peek();
    if (ch != EOF)
        ++at;
    return ch;
}

LineReader::Piece LineReader::next(char (&buffer)[LINEBUFFER])
{
    int count = 0;
    while (count < LINEBUFFER - 1) {
        int ch = get();
        if (ch == EOF)
            break;
        if (ch == '\r' && peek() == '\n')
            ch = get();
        buffer[count++] = static_cast<char>(ch);
        if (ch == '\n') {
            buffer[count] = '\0';
            return Piece::Line;
        }
    }
    buffer[count] = '\0';
    if (count == 0)
        return Piece::End;
    if (count == LINEBUFFER - 1 && peek() != EOF)
        return Piece::Line;
    return Piece::Partial;
}
