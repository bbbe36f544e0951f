// Strict UTF-8, as the Windows build tells a UTF-8 name from a legacy one.
#include <gtest/gtest.h>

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
