// Whole-file reads and writes on the files shared with the helper.
#pragma once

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

// Creates the directory that will hold the file when it is missing (only the
// last level: a missing Wine prefix above it is reported, not made up).
bool ensureParentDirectory(const std::string& path, std::string& error);

}  // namespace sim
