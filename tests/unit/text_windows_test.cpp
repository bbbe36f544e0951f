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
        {"", 1252, true, L""},
        {"plain.txt", 1252, true, L"plain.txt"},
        {"\xd0\xb6\xd1\x83\xd1\x80", 1252, true, L"\x0436\x0443\x0440"},
        {"\xe6\x97\xa5\xe5\xbf\x97", 932, true, L"\x65e5\x5fd7"},
        {"\xf0\x9f\x98\x80", 1252, true, L"\xd83d\xde00"},
        {"\xe0\xa0\x80\xf4\x8f\xbf\xbf", 1252, true, L"\x0800\xdbff\xdfff"},
        {"caf\xe9", 1252, true, L"caf\x00e9"},
        {"caf\xe9", 1251, true, L"caf\x0439"},
        // Not UTF-8 though they look close: an overlong "/", a surrogate,
        // a sequence cut short, a byte past U+10FFFF.
        {"\xc0\xaf", 1252, true, L"\x00c0\x00af"},
        {"\xed\xa0\x80", 1252, true, L"\x00ed\x00a0\x20ac"},
        {"\xd0", 1252, true, L"\x00d0"},
        {"\xf4\x90\x80\x80", 1252, true, L"\x00f4\x0090\x20ac\x20ac"},
        // Shift-JIS: a valid pair, and a lead byte with nothing after it,
        // which is neither UTF-8 nor Shift-JIS.
        {"\x82\xa0", 932, true, L"\x3042"},
        {"a\x81", 932, false, L""},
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
