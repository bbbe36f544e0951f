#include <chrono>
#include <system_error>

#include "tools/doctor/report.h"

int Report::verdict()
{
    if (problems == 0) {
        line("verdict: ", "no problem found: the helper runs the script when the game lists joyadvanced "
                          "with another value after 0");
        return 0;
    }
    line("verdict: ", counted(problems, "problem") + " found: mend the first one first");
    return 1;
}

namespace {

// Characters, not bytes: a UTF-8 path takes one column a letter.
std::size_t columnsOf(std::string_view text)
{
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped: "é" is C3 A9, and only C3
    // counts.
    for (char ch : text)
        count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return count;
}

}  // namespace

std::string wrapped(std::string_view kind, std::string_view text, int columns)
{
    const std::size_t indent = kind.size();
    // A line as wide as the console would leave the cursor on the next line
    // and show an empty one after it.
    const std::size_t room = columns > 0 ? static_cast<std::size_t>(columns) - 1 : 0;
    if (room == 0 || indent + columnsOf(text) <= room || indent * 2 >= room)
        return std::string(kind) + std::string(text) + "\n";
    std::string out(kind);
    std::size_t used = indent;
    bool lineEmpty = true;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t width = columnsOf(word);
        if (!lineEmpty && used + 1 + width > room) {
            out += '\n';
            out.append(indent, ' ');
            used = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++used;
        }
        out += word;
        used += width;
        lineEmpty = false;
    }
    return out + "\n";
}

std::string counted(long long count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string quotedMessage(std::string_view message)
{
    if (message.ends_with('\n'))
        message.remove_suffix(1);
    std::string quoted = "\"";
    quoted += message;
    quoted += '"';
    return quoted;
}

namespace {

std::string roughly(long long seconds)
{
    // Each unit lasts until two of the next are full, and division rounds down: 119 gives "119 s",
    // 120 "2 min", 7199 "119 min".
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
    // A file stamped in the future counts as changed 0 s ago.
    return roughly(age.count() < 0 ? 0 : age.count());
}

std::string shown(const std::filesystem::path& path)
{
    // The conversion to UTF-8 can throw; a "?" lets the report go on.
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (...) {
        return "?";
    }
}
