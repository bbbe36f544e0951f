// Scripts that are not 8-bit text: Notepad's "Unicode" is UTF-16, which
// the helper reads as bytes, a NUL after every ASCII letter.
#pragma once

#include <cstdio>
#include <string_view>

// What the checker and the doctor say of such a script.
inline constexpr std::string_view UTF16SCRIPT =
    "saved as UTF-16: save it as UTF-8 (in Notepad: Save as, Encoding UTF-8)";

// Whether bytes from the start of a file are UTF-16, little or big endian,
// by its byte-order mark or, without one, by the NUL bytes that ASCII
// letters bring in one half of each pair.
bool looksLikeUtf16(std::string_view head);

// The same for an open file, its position left as it is.
bool savedAsUtf16(std::FILE* file);
