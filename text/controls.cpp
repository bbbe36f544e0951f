#include "text/controls.h"

#include <cstdio>

namespace {

// A C1 control in UTF-8 is C2 followed by 80 to 9F.
bool isC1At(std::string_view text, std::size_t at)
{
    if (at + 1 >= text.size() || static_cast<unsigned char>(text[at]) != 0xC2)
        return false;
    unsigned char next = static_cast<unsigned char>(text[at + 1]);
    return next >= 0x80 && next <= 0x9F;
}

// ^@ to ^_ for 0x00 to 0x1F, ^? for 0x7F.
std::string caret(unsigned char byte)
{
    return {'^', byte == 0x7F ? '?' : static_cast<char>(byte + 0x40)};
}

}  // namespace

std::size_t findControlByte(std::string_view text)
{
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (isControlByte(static_cast<unsigned char>(text[k])))
            return k;
    }
    return std::string_view::npos;
}

std::string controlByteName(unsigned char byte)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return std::string(hex) + " (" + caret(byte) + ")";
}

std::string showControls(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        unsigned char byte = static_cast<unsigned char>(text[k]);
        if (isC1At(text, k)) {
            // U+0080 + x is what ESC followed by 0x40 + x says in 7 bits.
            unsigned char second = static_cast<unsigned char>(text[++k]);
            shown += "^[";
            shown += static_cast<char>(second - 0x80 + 0x40);
        } else if (isControlByte(byte) && byte != '\n') {
            shown += caret(byte);
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}
