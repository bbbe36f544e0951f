// Paths as the system's file names take them. The program keeps every path
// as UTF-8 text (or, on Windows, in the ANSI code page: a script saved by
// an old editor); text_posix.cpp hands the bytes over as they are,
// text_windows.cpp decodes them for the wide API.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A path for std::filesystem, decoded on Windows as every file the helper
// opens is: the library there would take its bytes for characters one by
// one.
std::filesystem::path systemPath(const std::string& path);

// The other way, for opening and for messages: the path's name in UTF-8.
inline std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A path given from here, as a program that runs elsewhere must be given it.
inline std::string absoluteText(const std::string& path)
{
    return utf8(std::filesystem::absolute(systemPath(path)).lexically_normal());
}

// Whether two paths name one file as the system compares names: both taken
// from here, and on Windows in any letter case and with either slash.
bool samePath(const std::string& one, const std::string& other);

}  // namespace platform
