// The line reader finds pieces many bytes at a time and passes over pieces
// that cannot match without reading them. Its pieces must stay exactly those
// of the plain rule, taken one character at a time, wherever they fall
// against its 64 KB buffer: this checks it against that rule on generated
// files full of the awkward cases.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "link/linereader.h"
#include "tests/unit/fixture.h"

namespace {

struct Piece {
    LineReader::Piece kind;
    std::string text;  // up to a NUL, as the caller sees it
    long long start;
    long long end;

    bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& piece)
{
    return out << static_cast<int>(piece.kind) << " [" << piece.start << ", " << piece.end << ") \""
               << piece.text << "\"";
}

// The rule itself: up to 99 characters, through the first line feed; a
// carriage return right before a line feed dropped; a full piece is a Line
// only when more follows.
Piece rulePiece(const std::string& file, long long position)
{
    std::string text;
    std::size_t at = static_cast<std::size_t>(position);
    while (text.size() < 99 && at < file.size()) {
        char ch = file[at++];
        if (ch == '\r' && at < file.size() && file[at] == '\n')
            ch = file[at++];
        text += ch;
        if (ch == '\n')
            return {LineReader::Piece::Line, text.c_str(), position, static_cast<long long>(at)};
    }
    LineReader::Piece kind = text.empty()                              ? LineReader::Piece::End
                             : (text.size() == 99 && at < file.size()) ? LineReader::Piece::Line
                                                                       : LineReader::Piece::Partial;
    return {kind, text.c_str(), position, static_cast<long long>(at)};
}

// Every piece the rule gives, and with a prefix given, only those a scan
// for the prefix gets to see.
std::vector<Piece> rulePieces(const std::string& file, const std::string& prefix = "")
{
    std::vector<Piece> pieces;
    for (long long at = 0;;) {
        Piece piece = rulePiece(file, at);
        if (prefix.empty() || piece.kind != LineReader::Piece::Line || piece.text.starts_with(prefix))
            pieces.push_back(piece);
        if (piece.kind != LineReader::Piece::Line)
            return pieces;
        at = piece.end;
    }
}

std::vector<Piece> readerPieces(const std::string& path, const std::string& prefix = "")
{
    std::FILE* file = platform::openShared(path, "rb");
    EXPECT_NE(file, nullptr);
    auto reader = std::make_unique<LineReader>(file);
    std::vector<Piece> pieces;
    char buffer[LINEBUFFER];
    for (;;) {
        long long start = -1;
        LineReader::Piece kind =
            prefix.empty() ? reader->next(buffer, start) : reader->nextBeginningWith(prefix, buffer, start);
        pieces.push_back({kind, buffer, start, reader->tell()});
        if (kind != LineReader::Piece::Line)
            break;
    }
    std::fclose(file);
    return pieces;
}

// Lines of every length around the piece size and now and then far past
// it, made of the characters that matter: the one scanned for, CR, NUL,
// blanks and others.
std::string generated(std::mt19937& random, std::size_t size)
{
    static const char characters[] = {'j', 'j', 'x', 'y', ' ', '\r', '\0', ':', '5'};
    std::uniform_int_distribution<int> kind(0, 9), character(0, sizeof characters - 1);
    std::uniform_int_distribution<int> nearPiece(95, 102), shortLine(0, 40), longLine(100, 700);
    std::string file;
    while (file.size() < size) {
        int k = kind(random);
        int length = k < 4 ? shortLine(random) : k < 8 ? nearPiece(random) : longLine(random);
        for (int n = 0; n < length; ++n)
            file += characters[character(random)];
        file += kind(random) < 3 ? "\r\n" : "\n";
    }
    file.resize(size);
    return file;
}

}  // namespace

TEST(LineReader, PiecesAreThoseOfTheRuleWhereverTheBufferEnds)
{
    fixture::TempDir dir;
    std::string path = dir.file("log");
    std::mt19937 random(20240531);
    // Small files end inside the first buffer; the large ones cross several
    // buffer ends at every kind of place.
    for (std::size_t size : {0, 1, 98, 99, 100, 101, 5000, 200000, 200000, 300001}) {
        for (int round = 0; round < 3; ++round) {
            std::string file = generated(random, size);
            fixture::writeFile(path, file);
            ASSERT_EQ(readerPieces(path), rulePieces(file)) << size << " bytes, round " << round;
            for (const char* prefix : {"j", "jx5"})
                ASSERT_EQ(readerPieces(path, prefix), rulePieces(file, prefix)) << size << " bytes, round " << round << ", " << prefix;
        }
    }
}

TEST(LineReader, PassesOverPiecesUpToTheOneThatCanMatch)
{
    fixture::TempDir dir;
    std::string path = dir.file("log");
    const std::string x99(99, 'x');
    struct Case {
        const char* what;
        std::string file;
        long long start;  // of the first piece that begins with "joy"
    };
    const Case cases[] = {
        {"at the start", "joy\n", 0},
        {"after a line", "abc\njoy\n", 4},
        {"not inside a line", "a joy\n]joy\njo\njob\njoy\n", 18},
        {"at the 100th character of a long line", x99 + "joy\n", 99},
        {"not at the 99th", std::string(98, 'x') + "joy\njoy\n", 102},
        {"after a CR LF", "abc\r\njoy\n", 5},
        {"a CR LF as the 99th character ends the piece", std::string(98, 'x') + "\r\njoy\n", 100},
    };
    for (const Case& c : cases) {
        fixture::writeFile(path, c.file);
        std::vector<Piece> pieces = readerPieces(path, "joy");
        ASSERT_FALSE(pieces.empty()) << c.what;
        EXPECT_EQ(pieces.front().start, c.start) << c.what;
        EXPECT_EQ(pieces.front().text.substr(0, 3), "joy") << c.what;
    }
}

// A byte-order mark at the very start is no part of the first piece, and
// the first line's pieces of 99 count from after it. Anywhere else, or cut
// short, its bytes are characters like any other.
TEST(LineReader, PassesOverAMarkAtTheStart)
{
    fixture::TempDir dir;
    std::string path = dir.file("log");
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string file;
        std::size_t skipped;
    };
    const Case cases[] = {
        {"before a line", mark + "joy\r\njoy\n", 3},
        {"before a long line", mark + std::string(99, 'x') + "joy\n", 3},
        {"alone", mark, 3},
        {"cut short", "\xEF\xBB", 0},
        {"after a line", "a\n" + mark + "joy\n", 0},
    };
    for (const Case& c : cases) {
        fixture::writeFile(path, c.file);
        for (const char* prefix : {"", "joy"}) {
            std::vector<Piece> expected = rulePieces(c.file.substr(c.skipped), prefix);
            for (Piece& piece : expected) {
                piece.start += static_cast<long long>(c.skipped);
                piece.end += static_cast<long long>(c.skipped);
            }
            EXPECT_EQ(readerPieces(path, prefix), expected) << c.what << ", prefix \"" << prefix << "\"";
        }
    }
}

// Every read from the start looks for the mark again: the label scan and
// each pass seek to 0, and a file opened anew is read from its start.
TEST(LineReader, PassesOverTheMarkOnEveryReadFromTheStart)
{
    fixture::TempDir dir;
    std::string first = dir.file("first"), second = dir.file("second");
    fixture::writeFile(first, "\xEF\xBB\xBFset #1 2\n");
    fixture::writeFile(second, "\xEF\xBB\xBFsend x\n");
    std::FILE* file = platform::openShared(first, "rb");
    ASSERT_NE(file, nullptr);
    auto reader = std::make_unique<LineReader>(file);
    char buffer[LINEBUFFER];
    long long start = -1;
    for (int round = 0; round < 2; ++round) {
        reader->seek(0);
        ASSERT_EQ(reader->next(buffer, start), LineReader::Piece::Line);
        EXPECT_STREQ(buffer, "set #1 2\n");
        EXPECT_EQ(start, 3);
    }
    std::FILE* fresh = platform::openShared(second, "rb");
    ASSERT_NE(fresh, nullptr);
    reader->replaceFile(fresh);
    ASSERT_EQ(reader->next(buffer), LineReader::Piece::Line);
    EXPECT_STREQ(buffer, "send x\n");
    std::fclose(file);
    std::fclose(fresh);
}
