// A script as the editor holds it, unsaved edits and all, and the
// translation between the editor's positions and places in its bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

// How a position's character counts: UTF-16 code units, the protocol's
// default, or bytes of UTF-8 when the client offers that.
enum class Encoding { Utf16, Utf8 };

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
    explicit Document(std::string text) : content(std::move(text)) { indexLines(); }

    const std::string& text() const { return content; }
    int lineCount() const { return static_cast<int>(lineStarts.size()); }

    // The line's text without its line end (a line feed, or CR LF); empty
    // past the last line.
    std::string_view line(int number) const;

    // The byte offset of a position; a line past the end gives the end of
    // the text, a character past the line's end that end.
    std::size_t offsetOf(Position position, Encoding encoding) const;
    // The position of a byte in a line, in the given line's characters.
    Position positionAt(int line, std::size_t column, Encoding encoding) const;
    // The range of a part of a line, given in bytes from the line's start.
    Range rangeOf(int line, std::size_t column, std::size_t length, Encoding encoding) const;

    // Replaces the text between two positions, as an incremental change does.
    void replace(Range range, std::string_view text, Encoding encoding);

private:
    void indexLines();

    std::string content;
    std::vector<std::size_t> lineStarts;
};

}  // namespace lsp
