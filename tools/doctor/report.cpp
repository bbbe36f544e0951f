#include <chrono>
#include <system_error>

#include "tools/doctor/doctor.h"

int Report::verdict()
{
    if (problems == 0) {
        console.print("verdict: no problem found: the helper runs the script when the game lists joyadvanced "
                      "with another value after 0\n");
        return 0;
    }
    console.print("verdict: " + counted(problems, "problem") + " found: mend the first one first\n");
    return 1;
}

std::string counted(long long count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string quotedMessage(std::string_view message)
{
    if (message.ends_with('\n'))
        message.remove_suffix(1);
    return "\"" + std::string(message) + "\"";
}

namespace {

std::string roughly(long long seconds)
{
    if (seconds < 120)
        return std::to_string(seconds) + " s";
    if (seconds < 120 * 60)
        return std::to_string(seconds / 60) + " min";
    if (seconds < 48 * 3600)
        return std::to_string(seconds / 3600) + " h";
    return counted(seconds / 86400, "day");
}

}  // namespace

// Both times come from the file system's own clock, so no conversion to the
// calendar can shift them.
std::string sinceLastChange(const std::filesystem::path& path)
{
    std::error_code error;
    auto written = std::filesystem::last_write_time(path, error);
    if (error)
        return "";
    auto age = std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                                 written);
    return roughly(age.count() < 0 ? 0 : age.count());
}

std::string shown(const std::filesystem::path& path)
{
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (...) {
        return "?";
    }
}
