// Windows side of the program's text: bytes in UTF-8 or in the ANSI code
// page, decoded for the wide API, and wide text back to UTF-8; paths for
// std::filesystem and compared as Windows compares names. text_posix.cpp
// takes paths as bytes.
#include "platform/text.h"
#include "platform/text_windows.h"

#include <windows.h>

#include <climits>

#include "text/ascii.h"
#include "text/utf8.h"

namespace platform {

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
    const bool decoded = isUtf8(bytes) ? decodeWith(bytes, CP_UTF8, 0, wide)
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
        c = c == '/' ? '\\' : asciiLower(c);
    return text;
}

}  // namespace

bool samePath(const std::string& one, const std::string& other)
{
    return spelled(one) == spelled(other);
}

}  // namespace platform
