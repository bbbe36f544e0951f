// A script as the editor holds it, unsaved edits and all, and the
// translation between the editor's positions and places in its bytes.
//
// Two readings of the same bytes meet here. The editor's lines, which
// positions count, end at a line feed, at CR LF and at a lone carriage
// return, as the protocol has it. The helper's lines, which the checker
// and every feature read, end at a line feed only, and a carriage return
// is dropped only just before one: "a\rb\n" is one script line, "a\rb",
// and two editor lines. A place in a script line is a byte offset in the
// text, and positionOf turns that into the editor's line and character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

// How a position's character counts: UTF-16 code units, the protocol's
// default, or bytes of UTF-8 when the client offers that. A byte that
// starts no sound UTF-8 sequence is one unit, as an editor shows it.
enum class Encoding { Utf16, Utf8 };

// Where the editor's lines end: as the protocol has it, or at a line feed
// alone, for an editor that shows a carriage return as a character of its
// line (the playground's, which keeps a script's bytes as they are).
enum class LineEnds { Protocol, LineFeed };

struct Position {
    int line = 0;  // from 0, where the checker counts from 1
    int character = 0;
};

struct Range {
    Position start;
    Position end;
};

class Document {
public:
    explicit Document(std::string text, LineEnds ends = LineEnds::Protocol) : content(std::move(text)), ends(ends)
    {
        indexLines();
    }

    const std::string& text() const { return content; }

    // The editor's lines.
    int lineCount() const { return static_cast<int>(lineStarts.size()); }
    // The line's text without its line end; empty past the last line.
    std::string_view line(int number) const;
    // The byte offset of a position; a line past the end gives the end of
    // the text, a character past the line's end that end.
    std::size_t offsetOf(Position position, Encoding encoding) const;
    // The position of a byte offset; one inside a line end gives that
    // line's end.
    Position positionOf(std::size_t offset, Encoding encoding) const;

    // Where the character that holds the byte at offset starts, and where
    // it ends when offset is inside it: a character is a sound UTF-8
    // sequence, or a byte of its own, as positions count them.
    std::size_t characterStart(std::size_t offset) const;
    std::size_t characterEnd(std::size_t offset) const;

    // The helper's lines, numbered from 0.
    int scriptLineCount() const { return static_cast<int>(scriptStarts.size()); }
    // The line as the helper reads it, without its line feed and the
    // carriage return before it; empty past the last line.
    std::string_view scriptLine(int number) const;
    std::size_t scriptLineStart(int number) const;
    // The script line that holds the byte offset.
    int scriptLineAt(std::size_t offset) const;

    // Replaces the text between two positions, as an incremental change does.
    void replace(Range range, std::string_view text, Encoding encoding);

private:
    void indexLines();
    std::size_t lineEnd(std::size_t number) const;

    std::string content;
    LineEnds ends;
    std::vector<std::size_t> lineStarts;
    std::vector<std::size_t> scriptStarts;
};

}  // namespace lsp
