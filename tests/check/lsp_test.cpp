// The language server's framing and its documents' positions, below the
// protocol test: every way a stream can be cut, and the editor's columns
// against the script's bytes; and what it publishes of a script's findings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/check/encoding.h"
#include "tools/check/lsp/bounds.h"
#include "tools/check/lsp/document.h"
#include "tools/check/lsp/framing.h"
#include "tools/check/lsp/places.h"
#include "tools/check/lsp/server.h"

namespace {

using lsp::Document;
using lsp::Encoding;
using lsp::MessageReader;

// Feeds byte streams to the message reader in pieces of a chosen size, and drives a text document
// through position lookups and edits. readAll turns a string into the reader's input callback and
// gathers messages and faults until the reader reports the end; the framing tests compare that
// list with what they expect. The document tests set columns, counted in UTF-16 units or in bytes,
// against byte offsets worked out by hand.
struct Read {
    MessageReader::Result result;
    std::string text;  // the body, or a word of the problem
};

// Every result the reader gives for the stream, handed over chunk bytes at a time.
std::vector<Read> readAll(const std::string& stream, std::size_t chunk)
{
    // Captured by reference, so each call goes on where the last one stopped. At the end of the
    // stream the count is 0, which tells the reader that nothing more comes.
    std::size_t at = 0;
    MessageReader reader([&](char* buffer, std::size_t size) {
        std::size_t count = std::min({size, chunk, stream.size() - at});
        stream.copy(buffer, count, at);
        at += count;
        return count;
    });
    std::vector<Read> reads;
    std::string body;
    std::string problem;
    for (;;) {
        MessageReader::Result result = reader.next(body, problem);
        if (result == MessageReader::Result::End)
            return reads;
        reads.push_back({result, result == MessageReader::Result::Message ? body : problem});
    }
}

const auto MESSAGE = MessageReader::Result::Message;
const auto FAULT = MessageReader::Result::Fault;

struct FramingCase {
    const char* name;
    std::string stream;
    std::vector<Read> expected;  // for a fault, a part of the problem
};

TEST(LspFraming, ReadsWhatComesAndPassesOverWhatIsWrong)
{
    // Put behind a faulty message, it shows that the reader finds the next header again. With a
    // length of 3 the body is {"a and the four bytes ":1} are left in front of this message, which
    // must still be read with no fault between.
    const std::string next = lsp::framed("{\"b\":2}");
    const std::vector<FramingCase> cases = {
        {"two messages", lsp::framed("{\"a\":1}") + next, {{MESSAGE, "{\"a\":1}"}, {MESSAGE, "{\"b\":2}"}}},
        {"fields in any case, with a type and blank lines between",
         "\r\ncontent-length:7\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{\"a\":1}\r\n" + next,
         {{MESSAGE, "{\"a\":1}"}, {MESSAGE, "{\"b\":2}"}}},
        {"line feeds only", "Content-Length: 7\n\n{\"a\":1}" + next, {{MESSAGE, "{\"a\":1}"}, {MESSAGE, "{\"b\":2}"}}},
        {"no length", "Content-Type: x\r\n\r\n" + next, {{FAULT, "without Content-Length"}, {MESSAGE, "{\"b\":2}"}}},
        {"a length that is no number", "Content-Length: -3\r\n\r\n" + next,
         {{FAULT, "not a number"}, {MESSAGE, "{\"b\":2}"}}},
        {"a line that is no field", "hello\r\nContent-Length: 2\r\n\r\n{}" + next,
         {{FAULT, "not \"Name: value\""}, {MESSAGE, "{\"b\":2}"}}},
        {"a body longer than its length", "Content-Length: 3\r\n\r\n{\"a\":1}" + next,
         {{MESSAGE, "{\"a"}, {MESSAGE, "{\"b\":2}"}}},
        {"an endless header line", std::string(10000, 'x') + "\r\n\r\n" + next,
         {{FAULT, "longer than"}, {MESSAGE, "{\"b\":2}"}}},
        {"a body cut by the end", "Content-Length: 50\r\n\r\n{\"a\"", {{FAULT, "ended 4 bytes into a body of 50"}}},
        {"a header cut by the end", "Content-Length: 50\r\n", {{FAULT, "inside a message header"}}},
        {"a body too large to keep", "Content-Length: 999999999999\r\n\r\n{}", {{FAULT, "ended 2 bytes"}}},
    };
    for (const FramingCase& test : cases) {
        // One byte a call cuts the stream at every place; 1 << 20 is longer than each stream here,
        // so the chunk then makes no cut.
        for (std::size_t chunk : {std::size_t(1), std::size_t(5), std::size_t(1) << 20}) {
            std::vector<Read> reads = readAll(test.stream, chunk);
            // Has to end the test on failure, as the loop below uses one index for both lists.
            ASSERT_EQ(reads.size(), test.expected.size()) << test.name << ", " << chunk;
            for (std::size_t k = 0; k < reads.size(); ++k) {
                EXPECT_EQ(reads[k].result, test.expected[k].result) << test.name << " " << k;
                if (reads[k].result == MESSAGE)
                    EXPECT_EQ(reads[k].text, test.expected[k].text) << test.name << " " << k;
                else
                    EXPECT_NE(reads[k].text.find(test.expected[k].text), std::string::npos)
                        << test.name << ": " << reads[k].text;
            }
        }
    }
}

TEST(LspFraming, ABodyOfMegabytesComesWhole)
{
    std::string body = "\"" + std::string(10 << 20, 'x') + "\"";
    std::vector<Read> reads = readAll(lsp::framed(body), 65536);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].text, body);
}

// After the first message, whether a whole second one is read already: only
// then may the server wait before it answers, or it would wait for input
// its client holds back until the answer comes.
TEST(LspFraming, TellsWhetherAWholeMessageIsReadAlready)
{
    const std::string first = lsp::framed("{\"a\":1}");
    const std::vector<std::pair<std::string, bool>> cases = {
        {first, false},
        {first + lsp::framed("{}"), true},
        {first + "\r\n", false},
        {first + "Content-Length: 9\r\n\r\n{\"b\"", false},
        {first + "content-length:2\n\n{}", true},
        {first + "Content-Length: 2\r\n", false},
        {first + "Content-Type: x\r\n\r\n{}", false},
    };
    for (const auto& [text, holds] : cases) {
        // A lambda may not capture a structured binding before clang 16.
        const std::string& stream = text;
        std::size_t at = 0;
        MessageReader reader([&](char* buffer, std::size_t size) {
            std::size_t count = std::min(size, stream.size() - at);
            stream.copy(buffer, count, at);
            at += count;
            return count;
        });
        std::string body;
        std::string problem;
        ASSERT_EQ(reader.next(body, problem), MESSAGE) << stream;
        EXPECT_EQ(reader.holdsMessage(), holds) << stream;
    }
}

TEST(LspDocument, PositionsCountUtf16UnitsOrBytes)
{
    // ü is two bytes and one unit, 😀 four bytes and two units.
    Document document("ab\r\nü😀x\nlast");
    EXPECT_EQ(document.lineCount(), 3);
    EXPECT_EQ(document.line(0), "ab");
    EXPECT_EQ(document.line(1), "ü😀x");
    EXPECT_EQ(document.line(2), "last");
    struct Case {
        lsp::Position position;
        Encoding encoding;
        std::size_t offset;
    };
    for (const Case& test : std::vector<Case>{
             {{1, 0}, Encoding::Utf16, 4},  {{1, 1}, Encoding::Utf16, 6},   {{1, 3}, Encoding::Utf16, 10},
             {{1, 4}, Encoding::Utf16, 11}, {{1, 99}, Encoding::Utf16, 11}, {{1, 6}, Encoding::Utf8, 10},
             {{0, 5}, Encoding::Utf8, 2},   {{7, 0}, Encoding::Utf16, 16},  {{2, 4}, Encoding::Utf16, 16},
         }) {
        EXPECT_EQ(document.offsetOf(test.position, test.encoding), test.offset)
            << test.position.line << ":" << test.position.character;
    }
    EXPECT_EQ(document.positionOf(6, Encoding::Utf16).character, 1);
    EXPECT_EQ(document.positionOf(10, Encoding::Utf16).character, 3);
    EXPECT_EQ(document.positionOf(10, Encoding::Utf8).character, 6);
}

// The editor ends a line at LF, CR LF and a lone CR; the helper at LF
// alone, dropping a CR just before it.
TEST(LspDocument, EditorLinesAndScriptLinesOfTheSameBytes)
{
    Document document("a\rb\r\nc\n\rd");
    EXPECT_EQ(document.lineCount(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(document.line(k), (std::vector<std::string_view>{"a", "b", "c", "", "d"})[k]) << k;
    EXPECT_EQ(document.scriptLineCount(), 3);
    EXPECT_EQ(document.scriptLine(0), "a\rb");
    EXPECT_EQ(document.scriptLine(1), "c");
    EXPECT_EQ(document.scriptLine(2), "\rd");
    // An offset, its position, and the offset that position gives back:
    // a line end's bytes give the end of the line.
    struct Case {
        std::size_t offset;
        lsp::Position position;
        std::size_t back;
    };
    for (const Case& test : std::vector<Case>{{0, {0, 0}, 0}, {1, {0, 1}, 1}, {2, {1, 0}, 2}, {3, {1, 1}, 3},
                                              {4, {1, 1}, 3}, {5, {2, 0}, 5}, {7, {3, 0}, 7}, {8, {4, 0}, 8},
                                              {99, {4, 1}, 9}}) {
        lsp::Position at = document.positionOf(test.offset, Encoding::Utf16);
        EXPECT_EQ(at.line, test.position.line) << test.offset;
        EXPECT_EQ(at.character, test.position.character) << test.offset;
        EXPECT_EQ(document.offsetOf(test.position, Encoding::Utf16), test.back) << test.offset;
    }
    EXPECT_EQ(document.scriptLineAt(3), 0);
    EXPECT_EQ(document.scriptLineAt(5), 1);
    EXPECT_EQ(document.scriptLineAt(8), 2);
    // An edit at the start of the line after a lone CR lands there.
    document.replace({{1, 0}, {1, 1}}, "B", Encoding::Utf16);
    EXPECT_EQ(document.text(), "a\rB\r\nc\n\rd");
}

TEST(LspDocument, AByteThatStartsNoSoundSequenceIsOneUnit)
{
    // As the page's editor shows such bytes: one character each, whatever
    // sequence they seem to begin.
    struct Case {
        std::string line;
        std::size_t column;  // bytes
        int units;
    };
    for (const Case& test : std::vector<Case>{
             {"a\xFC" "b", 3, 3},         // a lone cp1252 \xFC, which would lead six bytes
             {"\xC3\xA9\x80x", 4, 3},    // a stray continuation byte after an \xC3\xA9
             {"\xE2\x90x", 3, 3},         // a cut sequence of three
             {"\xF0\x9F\x98\x80x", 5, 3}, // a sound one of four: two units
             {"\xF0\x9F\x98x", 4, 4},     // cut: each byte its own
             {"\xED\xA0\x80", 3, 3},     // an encoded surrogate is no sound sequence
         }) {
        Document document(test.line);
        EXPECT_EQ(document.positionOf(test.column, Encoding::Utf16).character, test.units) << test.line;
        EXPECT_EQ(document.offsetOf({0, test.units}, Encoding::Utf16), test.column) << test.line;
    }
}

// A finding's range takes in a character its span cuts, and only a
// character: a byte of none after a line's last character stays on its own
// line, as the page's editor has it.
TEST(LspPlaces, ASpanRangeTakesInTheCharactersItCuts)
{
    struct Case {
        std::string text;
        Span span;
        lsp::Range range;  // in UTF-16
    };
    for (const Case& test : std::vector<Case>{
             {"on\xF4\x8F\xBD\x81\n\x80\n", {2, 0, 2, 1}, {{1, 0}, {1, 1}}},
             {"ab\xC3\xBCyy\n", {1, 3, 1, 6}, {{0, 2}, {0, 5}}},
             {"ab\xC3\xBCyy\n", {1, 0, 1, 3}, {{0, 0}, {0, 3}}},
             {"a\x80\x80" "b\n", {1, 2, 1, 3}, {{0, 2}, {0, 3}}},
         }) {
        lsp::Document document(test.text);
        lsp::json range = lsp::spanRange(document, test.span, Encoding::Utf16);
        EXPECT_EQ(range["start"]["line"], test.range.start.line) << test.text;
        EXPECT_EQ(range["start"]["character"], test.range.start.character) << test.text;
        EXPECT_EQ(range["end"]["line"], test.range.end.line) << test.text;
        EXPECT_EQ(range["end"]["character"], test.range.end.character) << test.text;
    }
}

TEST(LspDocument, ACharacterIsASoundSequenceOrAByteOfItsOwn)
{
    // "é" (C3 A9), then a line of a stray continuation byte: it stays on
    // its own line, as one character.
    Document document("\xC3\xA9\n\x80x");
    EXPECT_EQ(document.characterStart(1), 0u);
    EXPECT_EQ(document.characterEnd(1), 2u);
    EXPECT_EQ(document.characterStart(3), 3u);
    EXPECT_EQ(document.characterEnd(3), 3u);
    EXPECT_EQ(document.characterStart(4), 4u);
}

TEST(LspDocument, LinesEndAtALineFeedAloneForAnEditorThatShowsCarriageReturns)
{
    Document document("a\rb\r\nc", lsp::LineEnds::LineFeed);
    EXPECT_EQ(document.lineCount(), 2);
    EXPECT_EQ(document.line(0), "a\rb\r");
    EXPECT_EQ(document.positionOf(4, Encoding::Utf16).character, 4);
    EXPECT_EQ(document.offsetOf({1, 0}, Encoding::Utf16), 5u);
    EXPECT_EQ(Document("a\rb\r\nc").lineCount(), 3);
}

// The server as the page runs it: messages in, messages out, as JSON.
struct Served {
    std::vector<lsp::json> sent;
    lsp::Server server{lsp::Server::Unwritten{[this](const lsp::json& message) { sent.push_back(message); }},
                       [](const std::string&) {}};

    Served()
    {
        server.receiveMessage({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", lsp::json::object()}}}});
    }

    lsp::json diagnosticsOf(const std::string& text)
    {
        sent.clear();
        server.receiveMessage({{"jsonrpc", "2.0"},
                               {"method", "textDocument/didOpen"},
                               {"params", {{"textDocument", {{"uri", "file:///s.vsq"}, {"languageId", "vsq"}, {"version", 1}, {"text", text}}}}}});
        return sent.at(0)["params"]["diagnostics"];
    }
};

TEST(LspServer, TellsOfAtMostABoundOfFindingsAndHowManyMore)
{
    Served served;
    std::string text;
    for (int k = 0; k < 1500; ++k)
        text += "bogus\n";
    lsp::json diagnostics = served.diagnosticsOf(text + "send fine\n");
    ASSERT_EQ(diagnostics.size(), lsp::MAXDIAGNOSTICS + 1);
    const lsp::json& note = diagnostics.back();
    EXPECT_EQ(note["severity"], 3);
    EXPECT_EQ(note["message"], "500 more findings than the 1000 shown: vostrel-check lists them all");
    EXPECT_EQ(note["data"]["leftOut"], (lsp::json{{"errors", 500}, {"warnings", 0}, {"notes", 0}}));
    EXPECT_EQ(served.diagnosticsOf("bogus\n").size(), 1u);
}

TEST(LspServer, AScriptSavedAsUtf16IsToldSoOnItsFirstLine)
{
    Served served;
    lsp::json diagnostics = served.diagnosticsOf(std::string("\xFF\xFEs\0e\0n\0d\0 \0x\0\n\0", 16));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 0);
    EXPECT_EQ(diagnostics[0]["message"], std::string(UTF16SCRIPT));
}

TEST(LspDocument, ChangesReplaceAcrossLines)
{
    Document document("one\ntwo 😀\nthree\n");
    document.replace({{0, 1}, {1, 4}}, "ne\nnew", Encoding::Utf16);
    EXPECT_EQ(document.text(), "one\nnew😀\nthree\n");
    document.replace({{1, 3}, {1, 5}}, "", Encoding::Utf16);
    EXPECT_EQ(document.text(), "one\nnew\nthree\n");
    document.replace({{3, 0}, {3, 0}}, "four", Encoding::Utf8);
    EXPECT_EQ(document.text(), "one\nnew\nthree\nfour");
    EXPECT_EQ(document.line(3), "four");
    // An end before its start changes nothing but inserts.
    document.replace({{1, 2}, {0, 0}}, "!", Encoding::Utf8);
    EXPECT_EQ(document.line(1), "ne!w");
}

}  // namespace
