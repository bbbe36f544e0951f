/*
 * Reads, writes and steps over UTF-8 in text that may hold stray bytes. soundSequenceAt is the one
 * judge of multi-byte sequences; decoding, validation and the character bounds all rest on its
 * answer and treat ASCII or a stray byte themselves. Apart from characterStart and characterEnd,
 * the functions that take a position need it to be inside the text.
 */
#include "text/utf8.h"

namespace {

bool continues(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::size_t soundSequenceAt(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(at);
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // A sequence cut off by the end of the text is not sound; this test also keeps the reads below
    // in range.
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t n = 1; n < length; ++n) {
        if (!continues(byte(at + n)))
            return 0;
    }
    // The lead alone cannot rule these out: after E0 or F0 a low second byte is an overlong form,
    // after ED a high one is a surrogate, after F4 a high one passes U+10FFFF.
    unsigned char second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

CodePoint codePointAt(std::string_view text, std::size_t at)
{
    auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {1, lead};
    std::size_t length = soundSequenceAt(text, at);
    if (length == 0)
        return {};
    // The lead keeps 7 - length bits of the code; each further byte six.
    char32_t code = lead & (0x7F >> length);
    // For E2 82 AC the lead leaves 2, then 2 << 6 | 02 is 82, and 82 << 6 | 2C is U+20AC.
    for (std::size_t n = 1; n < length; ++n)
        code = (code << 6) | (static_cast<unsigned char>(text[at + n]) & 0x3F);
    return {length, code};
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : soundSequenceAt(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::size_t characterLength(std::string_view text, std::size_t at)
{
    std::size_t length = soundSequenceAt(text, at);
    return length == 0 ? 1 : length;
}

// A sequence reaches at most three bytes on past its lead.
std::size_t characterStart(std::string_view text, std::size_t at)
{
    if (at >= text.size() || !continues(static_cast<unsigned char>(text[at])))
        return at;
    // The nearest byte that is no continuation decides: in C3 A9 A9 the last byte is two past C3,
    // whose sequence is only two long, so it stands alone. Bounding back by at keeps the search
    // from passing the start of the text.
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        if (!continues(static_cast<unsigned char>(text[at - back])))
            return soundSequenceAt(text, at - back) > back ? at - back : at;
    }
    return at;
}

// A position already on a character's first byte comes back unchanged, not moved to that
// character's end.
std::size_t characterEnd(std::string_view text, std::size_t at)
{
    std::size_t start = characterStart(text, at);
    return start < at ? start + characterLength(text, start) : at;
}
