// Control bytes: found in what would be written, shown on the console.
#include <gtest/gtest.h>

#include <string>

#include "text/controls.h"

namespace {

// The expected value is the byte index of the first control byte, or npos if there is none. LF
// counts as one here, but tab does not.
TEST(ControlBytes, FoundWhereTheyWouldHideACommand)
{
    struct Case {
        std::string text;
        std::size_t at;
    };
    // "set joyadvaxisy 11" is 18 bytes long, so its CR is at 18. The NUL case passes a length
    // because a plain literal would end at the NUL.
    const Case cases[] = {
        {"set joyadvaxisy 11\rset joyadvaxisz 12", 18},
        {"\x1b[2K", 0},
        {"a\x7f", 1},
        {std::string("a\0b", 3), 1},
        {"a\nb", 1},
        {"x\x1f", 1},
        {"set a\t1", std::string::npos},
        {"Jürgen \xC2\x9B", std::string::npos},
        {"", std::string::npos},
        {"plain ; text", std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(findControlByte(c.text), c.at);
    }
}

TEST(ControlBytes, NamedByValueAndCaret)
{
    // The caret character is the byte with bit 0x40 flipped: 0x1B gives 0x5B, "[", and 0x7F gives
    // 0x3F, "?".
    EXPECT_EQ(controlByteName(0x1B), "0x1B (^[)");
    EXPECT_EQ(controlByteName('\r'), "0x0D (^M)");
    EXPECT_EQ(controlByteName(0x7F), "0x7F (^?)");
    EXPECT_EQ(controlByteName(0x00), "0x00 (^@)");
}

TEST(ControlBytes, ShownInCaretNotation)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    // C2 9B is U+009B in UTF-8 and is shown as its two-character form, ESC and "[". Its literal is
    // split before "2J" because a hex escape would take the 2 as another digit.
    const Case cases[] = {
        {"\x1b[4A\x1b[J", "^[[4A^[[J"},
        {"set a 1\rset b 2\n", "set a 1^Mset b 2\n"},
        {"tab\tstays\n", "tab\tstays\n"},
        {"del\x7f", "del^?"},
        {std::string("nul\0", 4), "nul^@"},
        {"\x07\x08", "^G^H"},
        {"csi \xC2\x9B" "2J", "csi ^[[2J"},
        {"nel \xC2\x85", "nel ^[E"},
        {"Jürgen \xC2\xA0 \xC2\xBF", "Jürgen \xC2\xA0 \xC2\xBF"},
        {"lone \x9B stays", "lone \x9B stays"},
        {"cut \xC2", "cut \xC2"},
        {"caret ^ stays", "caret ^ stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(showControls(c.text), c.shown);
    }
}

}  // namespace
