// The Windows side's own: the program's text, bytes in UTF-8 or in the ANSI
// code page, as the wide API takes it, and back (text_windows.cpp). text.h
// holds what both sides provide.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Decodes bytes as UTF-8 when they are valid UTF-8, otherwise in the given
// code page. Returns false, and leaves wide empty, when the code page has
// no characters for them either.
bool decodeText(std::string_view bytes, unsigned codePage, std::wstring& wide);

// Decodes bytes in the given code page alone, with MultiByteToWideChar's
// flags (MB_ERR_INVALID_CHARS refuses bytes it has no characters for).
bool decodeWith(std::string_view bytes, unsigned codePage, unsigned long flags, std::wstring& wide);

// A path for the wide API, decoded as decodeText does with the ANSI code
// page. Empty when it cannot be decoded: no file opens by that name.
std::wstring widePath(const std::string& path);

// Wide text as UTF-8.
std::string utf8Text(std::wstring_view wide);

// One argument added to a command line, quoted so that a program's C
// library reads it back as it is: backslashes count only before a quote.
void appendQuoted(std::wstring& line, const std::wstring& argument);

// The folder that holds the file a path names, as the watches ask the
// system about it: "." for a bare name.
std::string directoryOf(const std::string& path);

}  // namespace platform
