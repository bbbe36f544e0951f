// Where the helper looks for the console log, what is there, and where else
// a game under Wine may be writing it.
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/loop.h"
#include "tools/doctor/doctor.h"

namespace fs = std::filesystem;

namespace {

const std::string OPEN_ERROR = "the helper prints " + quotedMessage(LOGOPENERROR) + " and ends";

// The directories in one place, in name order so that the findings come in
// the same order every time.
std::vector<fs::path> directoriesIn(const fs::path& where)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(where, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kind;
        if (entry->is_directory(kind))
            found.push_back(entry->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The places players and launchers keep Wine prefixes: ~/.wine and its
// siblings, Steam's prefix for each game, and one folder per game in ~/Games.
std::vector<fs::path> winePrefixes(const fs::path& home)
{
    std::vector<fs::path> prefixes;
    for (const fs::path& entry : directoriesIn(home)) {
        if (shown(entry.filename()).starts_with(".wine"))
            prefixes.push_back(entry);
    }
    for (const char* steam : {".steam/steam/steamapps/compatdata", ".local/share/Steam/steamapps/compatdata"}) {
        for (const fs::path& game : directoriesIn(home / steam))
            prefixes.push_back(game / "pfx");
    }
    for (const fs::path& game : directoriesIn(home / "Games"))
        prefixes.push_back(game);
    return prefixes;
}

bool sameFile(const fs::path& one, const fs::path& other)
{
    std::error_code error;
    return fs::equivalent(one, other, error);
}

// Quoted for a POSIX shell when it holds anything a shell would act on.
std::string shellWord(const std::string& word)
{
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./-+,:@%=~";
    if (!word.empty() && word.find_first_not_of(plain) == std::string::npos)
        return word;
    std::string quoted = "'";
    for (char ch : word)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

void reportOtherPrefixes(Report& report, const platform::LogLocation& where)
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        report.note("HOME is not set, so no other Wine prefix was looked for");
        return;
    }
    std::vector<fs::path> logs;
    for (const fs::path& prefix : winePrefixes(home)) {
        fs::path log = platform::consoleLogIn(prefix.string());
        std::error_code error;
        if (!fs::is_regular_file(log, error) || sameFile(log, where.path))
            continue;
        if (std::any_of(logs.begin(), logs.end(), [&](const fs::path& seen) { return sameFile(seen, log); }))
            continue;
        logs.push_back(log);
        report.note("another Wine prefix holds a console log, last changed " + sinceLastChange(log) +
                    " ago: " + shown(log) + "; to use it: WINEPREFIX=" + shellWord(shown(prefix)) +
                    " vostrel-helper");
    }
    if (logs.empty())
        report.note("no other Wine prefix holds a drive_c/helper.log (looked in ~/.wine*, "
                    "~/.steam/steam/steamapps/compatdata/*/pfx, ~/.local/share/Steam/steamapps/compatdata/*/pfx "
                    "and ~/Games/*)");
}

}  // namespace

void explainLocation(Report& report, const platform::LogLocation& where)
{
    std::string looks = "the helper looks for the console log at " + where.path + ": ";
    switch (where.rule) {
    case platform::LogLocation::Rule::Fixed:
        report.note(looks + "the path is fixed on Windows");
        break;
    case platform::LogLocation::Rule::WinePrefix:
        report.note(looks + "the C: drive of the Wine prefix that WINEPREFIX names");
        break;
    case platform::LogLocation::Rule::HomeWine:
        report.note(looks + "the C: drive of ~/.wine, since WINEPREFIX is not set");
        break;
    }
}

// A FIFO or a device at the path is never opened: reading one could wait
// for ever.
std::FILE* openLog(Report& report, const platform::LogLocation& where)
{
    std::error_code error;
    fs::file_status status = fs::status(where.path, error);
    if (!fs::exists(status)) {
        report.problem("there is no console log at " + where.path + ": " + OPEN_ERROR +
                       "; the game must write its console output there");
        if (where.rule != platform::LogLocation::Rule::Fixed)
            reportOtherPrefixes(report, where);
        return nullptr;
    }
    if (fs::is_directory(status)) {
        report.problem(where.path + " is a directory, not the console log: " + OPEN_ERROR);
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        report.problem(where.path + " is not a regular file: the console log must be a file the game writes");
        return nullptr;
    }
    std::FILE* log = platform::openRegular(where.path);
    if (log == nullptr) {
        report.problem("the console log " + where.path + " cannot be opened for reading: " + OPEN_ERROR);
        return nullptr;
    }
    std::string age = sinceLastChange(where.path);
    report.ok("the console log is a regular file of " + counted(platform::fileSize(log), "byte") +
              (age.empty() ? "" : ", last changed " + age + " ago"));
    return log;
}
