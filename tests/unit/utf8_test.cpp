// Strict UTF-8, as the Windows build tells a UTF-8 name from a legacy one
// and the page turns the editor's characters into bytes and back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/utf8.h"

TEST(Utf8, OnlySoundSequencesPass)
{
    struct Case {
        std::string_view bytes;
        bool utf8;
    };
    const Case cases[] = {
        {.bytes = "", .utf8 = true},
        {.bytes = "plain ascii", .utf8 = true},
        {.bytes = "M\xC3\xBCller \xD0\x98\xD0\xB3\xD1\x80\xD1\x8B", .utf8 = true},
        {.bytes = "\xE2\x82\xAC \xF0\x9F\x8E\xAE \xF4\x8F\xBF\xBF", .utf8 = true},
        {.bytes = "M\xFCller", .utf8 = false},             // cp1252
        {.bytes = "\xC0\xAF", .utf8 = false},              // overlong
        {.bytes = "\xE0\x80\xAF", .utf8 = false},          // overlong
        {.bytes = "\xED\xA0\x80", .utf8 = false},          // a surrogate
        {.bytes = "\xF4\x90\x80\x80", .utf8 = false},      // past U+10FFFF
        {.bytes = "\xE2\x82", .utf8 = false},              // cut short
        {.bytes = "\x80", .utf8 = false},                  // a stray continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUtf8(c.bytes), c.utf8) << testing::PrintToString(std::string(c.bytes));
}

// A character's code point, and its bytes made again from it; what starts
// no sound sequence gives none.
TEST(Utf8, CodePointsOfSoundCharactersAndTheirBytesAgain)
{
    struct Case {
        std::string_view bytes;
        std::size_t length;
        char32_t code;
    };
    const Case cases[] = {
        {.bytes = "A", .length = 1, .code = U'A'},
        {.bytes = "\x7F", .length = 1, .code = 0x7F},
        {.bytes = "\xC3\xBC", .length = 2, .code = U'\u00FC'},
        {.bytes = "\xE2\x82\xAC", .length = 3, .code = U'\u20AC'},
        {.bytes = "\xEF\xBF\xBF", .length = 3, .code = 0xFFFF},
        {.bytes = "\xF0\x9F\x8E\xAE", .length = 4, .code = U'\U0001F3AE'},
        {.bytes = "\xF4\x8F\xBF\xBF", .length = 4, .code = 0x10FFFF},
        {.bytes = "\xF4\x8F\xBF\x80", .length = 4, .code = 0x10FFC0},
        {.bytes = "\xFC", .length = 0, .code = 0},               // cp1252
        {.bytes = "\xE0\x80\xAF", .length = 0, .code = 0},       // overlong
        {.bytes = "\xED\xA0\x80", .length = 0, .code = 0},       // a surrogate
        {.bytes = "\xF4\x90\x80\x80", .length = 0, .code = 0},   // past U+10FFFF
        {.bytes = "\xE2\x82", .length = 0, .code = 0},           // cut short
    };
    for (const Case& c : cases) {
        const std::string shown = testing::PrintToString(std::string(c.bytes));
        const CodePoint got = codePointAt(c.bytes, 0);
        EXPECT_EQ(got.length, c.length) << shown;
        EXPECT_EQ(got.code, c.code) << shown;
        if (c.length == 0)
            continue;
        std::string again = "x";
        appendUtf8(again, got.code);
        EXPECT_EQ(again, "x" + std::string(c.bytes)) << shown;
    }
}
