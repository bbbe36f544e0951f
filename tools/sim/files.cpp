/*
 * Reads and writes whole files through the platform's shared open, and makes the directory a file
 * needs.
 */
#include "tools/sim/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "platform/text.h"

namespace sim {

bool rewriteFile(const std::string& path, std::string_view content)
{
    std::FILE* file = platform::openShared(path, "wb");
    if (file == nullptr)
        return false;
    // Unbuffered, the one fwrite below is one write of the whole content
    // rather than pieces of the stream's buffer size.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // With no content there is nothing to write: the "wb" open has already emptied the file.
    const bool written =
        content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose stands first so that the file is closed even after a failed write.
    return std::fclose(file) == 0 && written;
}

bool readFile(const std::string& path, std::string& content)
{
    std::FILE* file = platform::openShared(path, "rb");
    if (file == nullptr)
        return false;
    // Cleared only once the file is open, so a failed open leaves the caller's text alone.
    content.clear();
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    // A read of 0 bytes means the end or an error; this must be asked before the stream is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

bool ensureParentDirectory(const std::string& path, std::string& error)
{
    // A bare file name has no parent, so there is nothing to create.
    const std::filesystem::path parent = platform::systemPath(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code code;
    if (std::filesystem::is_directory(parent, code))
        return true;
    if (std::filesystem::create_directory(parent, code))
        return true;
    error = "cannot create the directory " + platform::utf8(parent) + ": " +
            (code ? code.message() : std::string("it is not a directory"));
    return false;
}

}  // namespace sim
