// Whole-file reads and writes on the files shared with the helper.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sim {

// Empties the file in place (creating it when missing) and writes the whole
// content with one write, so a reader sees the file empty or whole, never a
// mix of old and new lines. Never replaces the file by rename: the helper
// keeps it open.
bool rewriteFile(const std::string& path, std::string_view content);

// Reads the whole file. False when it cannot be opened (it may not exist yet).
bool readFile(const std::string& path, std::string& content);

// When and how the file was last changed, to tell a rewrite with identical
// content from no change at all.
struct Stamp {
    bool exists = false;
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp stampOf(const std::string& path);

// A path for std::filesystem, decoded on Windows as every file the helper
// opens is: the library there would read its bytes one character each.
std::filesystem::path systemPath(const std::string& path);
// The other way, for opening and for messages: the path's name in UTF-8.
std::string utf8(const std::filesystem::path& path);

// Creates the directory that will hold the file when it is missing (only the
// last level: a missing Wine prefix above it is reported, not made up).
bool ensureParentDirectory(const std::string& path, std::string& error);

}  // namespace sim
