#include "engine/report.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/platform.h"
#include "platform/text.h"
#include "text/controls.h"

std::string oldReportPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool extension = dot != std::string::npos && dot > 0 &&
                           (slash == std::string::npos || dot > slash + 1);
    if (!extension)
        return path + ".old";
    return path.substr(0, dot) + ".old" + path.substr(dot);
}

ReportFile::ReportFile(std::string path, long long bound) : where(std::move(path)), half(bound / 2) {}

ReportFile::~ReportFile()
{
    if (file != nullptr)
        std::fclose(file);
}

// The old report is the helper's own file, never one the game holds: it
// may be replaced.
bool ReportFile::turnOver()
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    std::error_code error;
    const std::filesystem::path current = platform::systemPath(where);
    const std::filesystem::path old = platform::systemPath(oldReportPath(where));
    if (std::filesystem::exists(current, error)) {
        std::filesystem::remove(old, error);
        std::filesystem::rename(current, old, error);
    }
    file = platform::openShared(where, "wb");
    size = 0;
    return file != nullptr;
}

bool ReportFile::begin()
{
    std::error_code error;
    if (std::filesystem::file_size(platform::systemPath(where), error) > 0 && !error)
        return turnOver();
    file = platform::openShared(where, "wb");
    size = 0;
    return file != nullptr;
}

// A word of the command line or a script's name may hold a control byte;
// the report shows it as the console does, for whoever reads it on a
// terminal.
void ReportFile::write(std::string_view raw)
{
    if (file == nullptr)
        return;
    const std::string shown = showControls(raw);
    std::string_view text = shown;
    if (size > 0 && size + static_cast<long long>(text.size()) > half && !turnOver())
        return;
    // A report cut short by a full disk must not stop the helper.
    if (std::fwrite(text.data(), 1, text.size(), file) == text.size())
        size += static_cast<long long>(text.size());
    std::fflush(file);
}
