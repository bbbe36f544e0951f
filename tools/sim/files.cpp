#include "tools/sim/files.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/platform.h"
#ifdef _WIN32
#include "platform/text_windows.h"
#endif

namespace sim {

bool rewriteFile(const std::string& path, std::string_view content)
{
    std::FILE* file = platform::openShared(path, "wb");
    if (file == nullptr)
        return false;
    // Unbuffered, the one fwrite below is one write of the whole content
    // rather than pieces of the stream's buffer size.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const bool written =
        content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

bool readFile(const std::string& path, std::string& content)
{
    std::FILE* file = platform::openShared(path, "rb");
    if (file == nullptr)
        return false;
    content.clear();
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

#ifdef _WIN32
// The C library's stat, which std::filesystem uses here, tells whole seconds
// only, so two passes within one second would look alike; the system's own
// time of the last write counts in tenths of a microsecond.
Stamp stampOf(const std::string& path)
{
    Stamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(platform::widePath(path).c_str(), GetFileExInfoStandard, &data))
        return stamp;
    const std::chrono::duration<long long, std::ratio<1, 10000000>> ticks(
        (static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
    stamp.exists = true;
    stamp.time = std::filesystem::file_time_type(
        std::chrono::duration_cast<std::filesystem::file_time_type::duration>(ticks));
    stamp.size = (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return stamp;
}
#else
Stamp stampOf(const std::string& path)
{
    Stamp stamp;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return stamp;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return stamp;
    stamp.exists = true;
    stamp.time = time;
    stamp.size = size;
    return stamp;
}
#endif

std::filesystem::path systemPath(const std::string& path)
{
#ifdef _WIN32
    return std::filesystem::path(platform::widePath(path));
#else
    return std::filesystem::path(path);
#endif
}

std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool ensureParentDirectory(const std::string& path, std::string& error)
{
    const std::filesystem::path parent = systemPath(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code code;
    if (std::filesystem::is_directory(parent, code))
        return true;
    if (std::filesystem::create_directory(parent, code))
        return true;
    error = "cannot create the directory " + utf8(parent) + ": " +
            (code ? code.message() : std::string("it is not a directory"));
    return false;
}

}  // namespace sim
