// The Windows side's text: bytes decoded for the wide API as UTF-8 when
// they are valid UTF-8, otherwise in the code page, and wide text back.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_windows.h"

namespace {

TEST(Names, BytesAreUtf8WhenTheyCanBeOtherwiseTheCodePage)
{
    struct Case {
        std::string bytes;
        unsigned codePage;
        bool decoded;
        std::wstring wide;
    };
    const Case cases[] = {
        {.bytes = "", .codePage = 1252, .decoded = true, .wide = L""},
        {.bytes = "plain.txt", .codePage = 1252, .decoded = true, .wide = L"plain.txt"},
        {.bytes = "\xd0\xb6\xd1\x83\xd1\x80", .codePage = 1252, .decoded = true, .wide = L"\x0436\x0443\x0440"},
        {.bytes = "\xe6\x97\xa5\xe5\xbf\x97", .codePage = 932, .decoded = true, .wide = L"\x65e5\x5fd7"},
        {.bytes = "\xf0\x9f\x98\x80", .codePage = 1252, .decoded = true, .wide = L"\xd83d\xde00"},
        {.bytes = "\xe0\xa0\x80\xf4\x8f\xbf\xbf", .codePage = 1252, .decoded = true,
         .wide = L"\x0800\xdbff\xdfff"},
        {.bytes = "caf\xe9", .codePage = 1252, .decoded = true, .wide = L"caf\x00e9"},
        {.bytes = "caf\xe9", .codePage = 1251, .decoded = true, .wide = L"caf\x0439"},
        // Not UTF-8 though they look close: an overlong "/", a surrogate,
        // a sequence cut short, a byte past U+10FFFF.
        {.bytes = "\xc0\xaf", .codePage = 1252, .decoded = true, .wide = L"\x00c0\x00af"},
        {.bytes = "\xed\xa0\x80", .codePage = 1252, .decoded = true, .wide = L"\x00ed\x00a0\x20ac"},
        {.bytes = "\xd0", .codePage = 1252, .decoded = true, .wide = L"\x00d0"},
        {.bytes = "\xf4\x90\x80\x80", .codePage = 1252, .decoded = true, .wide = L"\x00f4\x0090\x20ac\x20ac"},
        // Shift-JIS: a valid pair, and a lead byte with nothing after it,
        // which is neither UTF-8 nor Shift-JIS.
        {.bytes = "\x82\xa0", .codePage = 932, .decoded = true, .wide = L"\x3042"},
        {.bytes = "a\x81", .codePage = 932, .decoded = false, .wide = L""},
    };
    for (const Case& c : cases) {
        std::wstring wide = L"left over";
        EXPECT_EQ(platform::decodeText(c.bytes, c.codePage, wide), c.decoded) << c.bytes;
        EXPECT_EQ(wide, c.wide) << c.bytes;
    }
}

TEST(Names, WideTextComesBackAsUtf8)
{
    EXPECT_EQ(platform::utf8Text(L""), "");
    EXPECT_EQ(platform::utf8Text(L"\x0436.vsq"), "\xd0\xb6.vsq");
    EXPECT_EQ(platform::utf8Text(L"\xd83d\xde00"), "\xf0\x9f\x98\x80");
}

}  // namespace
