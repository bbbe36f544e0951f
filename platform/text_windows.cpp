// Windows side of the program's text: bytes in UTF-8 or in the ANSI code
// page, decoded for the wide API, and wide text back to UTF-8; paths for
// std::filesystem and compared as Windows compares names. text_posix.cpp
// takes paths as bytes.
#include "platform/text.h"
#include "platform/text_windows.h"

#include <windows.h>

#include <cctype>
#include <climits>

namespace platform {

namespace {

// A UTF-8 sequence as its lead byte says: its length (0 for a byte that
// leads none) and the range of the byte after the lead. The ranges rule out
// overlong forms, surrogates and code points past U+10FFFF.
struct Lead {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

Lead leadOf(unsigned char byte)
{
    if (byte < 0x80)
        return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Strict UTF-8. A legacy script's accented letters (cp1252 bytes) never
// pass for it, so they are not misread.
bool validUtf8(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Lead lead = leadOf(static_cast<unsigned char>(bytes[at]));
        if (lead.length == 0 || bytes.size() - at < lead.length)
            return false;
        for (std::size_t k = 1; k < lead.length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[at + k]);
            const unsigned char low = k == 1 ? lead.low : 0x80;
            const unsigned char high = k == 1 ? lead.high : 0xBF;
            if (next < low || next > high)
                return false;
        }
        at += lead.length;
    }
    return true;
}

}  // namespace

bool decodeWith(std::string_view bytes, UINT codePage, DWORD flags, std::wstring& wide)
{
    wide.clear();
    if (bytes.empty())
        return true;
    if (bytes.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (needed <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(needed));
    return MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), needed) == needed;
}

bool decodeText(std::string_view bytes, unsigned codePage, std::wstring& wide)
{
    const bool decoded = validUtf8(bytes) ? decodeWith(bytes, CP_UTF8, 0, wide)
                                          : decodeWith(bytes, codePage, MB_ERR_INVALID_CHARS, wide);
    if (!decoded)
        wide.clear();
    return decoded;
}

std::wstring widePath(const std::string& path)
{
    std::wstring wide;
    decodeText(path, CP_ACP, wide);
    return wide;
}

std::string utf8Text(std::wstring_view wide)
{
    std::string text;
    if (wide.empty() || wide.size() > INT_MAX)
        return text;
    const int size = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return text;
    text.resize(static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), needed, nullptr, nullptr);
    return text;
}

// One argument quoted so that the child's C library reads it back as it
// is: backslashes count only before a quote.
void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::string directoryOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return ".";
    // "C:\helper.log" lies in "C:\", not in "C:", the drive's current directory.
    return path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
}

std::filesystem::path systemPath(const std::string& path)
{
    return std::filesystem::path(widePath(path));
}

namespace {

std::string spelled(const std::string& path)
{
    std::string text = absoluteText(path);
    for (char& c : text)
        c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool samePath(const std::string& one, const std::string& other)
{
    return spelled(one) == spelled(other);
}

}  // namespace platform
