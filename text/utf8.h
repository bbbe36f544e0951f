// UTF-8 as editors and terminals show it: a sound sequence is one
// character, and a byte that starts none is a character of its own. Script
// and log bytes need not be UTF-8 at all, so nothing here rejects them.
// Depends on nothing, so every layer, platform/ too, uses it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the sound UTF-8 sequence of two or more bytes at `at`, or
// 0: no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t soundSequenceAt(std::string_view text, std::size_t at);

// The character at `at` when it is ASCII or a sound sequence: its length
// in bytes and its code point; length 0 when the byte there starts neither.
struct CodePoint {
    std::size_t length = 0;
    char32_t code = 0;
};
CodePoint codePointAt(std::string_view text, std::size_t at);

// Appends the UTF-8 bytes of a code point below U+110000.
void appendUtf8(std::string& out, char32_t code);

// Whether text is strict UTF-8: every byte ASCII or in a sound sequence. A
// legacy file's accented letters (cp1252 bytes) never pass for it.
bool isUtf8(std::string_view text);

// The bytes of the character that starts at `at`: its sound sequence, or 1.
std::size_t characterLength(std::string_view text, std::size_t at);

// Where the character that holds the byte at `at` starts: `at` itself
// unless a sound sequence before it reaches it.
std::size_t characterStart(std::string_view text, std::size_t at);
// Where that character ends, when `at` is inside one; `at` otherwise.
std::size_t characterEnd(std::string_view text, std::size_t at);
