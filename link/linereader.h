// Reads a text file in the pieces the helper works with: a line up to and
// including its line feed, but never more than 99 characters, with a
// carriage return directly before a line feed dropped. Used for the script
// and the console log alike. A UTF-8 byte-order mark at the very start of
// the file is no part of its first line: wherever the file is read from its
// start, the first piece begins after it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

constexpr int LINEBUFFER = 100;  // 99 characters and the terminator

// The UTF-8 byte-order mark, which some editors put first in a file they save.
constexpr std::string_view BYTEORDERMARK = "\xEF\xBB\xBF";

class LineReader {
public:
    enum class Piece {
        Line,     // ends with a line feed, or more characters follow it
        Partial,  // ran into the end of the file: the writer may not be done
        End,      // not a single character could be read
    };

    explicit LineReader(std::FILE* file) : handle(file) {}
    // Reads bytes held in memory as it would a file holding them, as for a
    // script an editor has not saved yet. The bytes must outlive the reader.
    explicit LineReader(std::string_view bytes) : handle(nullptr), held(bytes), holdsBytes(true) {}

    // Fills buffer with the next piece, terminated. A NUL byte in the file
    // is kept, so a piece may read shorter than it is.
    Piece next(char (&buffer)[LINEBUFFER]);
    // The same, with where the piece begins: after the mark, for the first.
    Piece next(char (&buffer)[LINEBUFFER], long long& start);

    // The same as calling next() until it gives a piece that begins with
    // prefix, or one that is not a whole Line, but without copying or even
    // looking at most of the pieces passed over: a long log holds few lines
    // that can match a given variable. start receives where the returned
    // piece begins. prefix holds no line feed or carriage return.
    Piece nextBeginningWith(std::string_view prefix, char (&buffer)[LINEBUFFER], long long& start);

    long long tell() const { return bufferStart + static_cast<long long>(at); }
    // Every seek fetches the file anew, so what another process has written
    // since is seen.
    void seek(long long position);

    std::FILE* file() const { return handle; }
    // Reads another file from here on, from its start; none reads as an
    // empty file. The reader never closes a file.
    void replaceFile(std::FILE* file);

private:
    void skipMark();
    std::size_t readFrom(long long position);
    bool fill();
    int peek();
    int get();
    Piece nextInBuffer(char (&buffer)[LINEBUFFER]);
    Piece nextByBytes(char (&buffer)[LINEBUFFER]);
    void skipToCandidate(std::string_view prefix);
    bool cannotBegin(std::size_t position, std::string_view prefix) const;
    std::size_t lineStart(std::size_t anchor, std::size_t position) const;

    std::FILE* handle;
    std::string_view held;
    bool holdsBytes = false;
    long long bufferStart = 0;  // where data[0] is in the file
    std::size_t at = 0;
    std::size_t length = 0;
    char data[1 << 16];
};

// The file a path names now, opened in place of the one the reader holds
// when that is another file: one made anew, or renamed over it. The reader
// keeps its file while the path names none, or one that cannot be opened as
// a regular file. The path is looked up only when `names`, watching it,
// says it may name another file. Returns whether it changed files; the old
// one is closed.
bool followPath(LineReader& reader, const std::string& path, platform::NameWatch& names);
// The same, opening the file the path names through `open` (as the
// engine's file seam opens the script) rather than openRegular().
using FileOpener = std::function<std::FILE*(const std::string&)>;
bool followPath(LineReader& reader, const std::string& path, platform::NameWatch& names, const FileOpener& open);
// The same for a file whose path is itself looked up, only when `names`
// says it may have changed.
bool followPath(LineReader& reader, const std::function<std::string()>& lookUp, platform::NameWatch& names);
