// Where else a game under Wine may be writing the console log: the Wine
// prefixes that players and launchers keep.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/doctor/doctor.h"

namespace fs = std::filesystem;

namespace {

// The places, as the note that lists them names them.
const char* const SEARCHED =
    "~/.wine*, ~/.steam/steam/steamapps/compatdata/*/pfx, ~/.local/share/Steam/steamapps/compatdata/*/pfx, "
    "~/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/*/pfx, "
    "steamapps/compatdata/*/pfx in every Steam library that libraryfolders.vdf lists, "
    "~/.local/share/bottles/bottles/*, ~/.var/app/com.usebottles.bottles/data/bottles/bottles/*, "
    "~/Games/Heroic/Prefixes/*, ~/Games/Heroic/Prefixes/default/* and ~/Games/*";

const char* const STEAMROOTS[] = {
    ".steam/steam",
    ".local/share/Steam",
    ".var/app/com.valvesoftware.Steam/.local/share/Steam",
};

const char* const BOTTLES[] = {
    ".local/share/bottles/bottles",
    ".var/app/com.usebottles.bottles/data/bottles/bottles",
};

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

// The next quoted word of a libraryfolders.vdf from at on, its escapes
// undone; false at the end.
bool nextQuoted(std::string_view text, std::size_t& at, std::string& word)
{
    at = text.find('"', at);
    if (at == std::string_view::npos)
        return false;
    word.clear();
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size())
            ++at;
        word += text[at];
    }
    ++at;
    return true;
}

// Every library's folder: the value of each "path" key, and in the older
// form the value of each numbered key that is a path.
std::vector<fs::path> steamLibraries(const fs::path& steam)
{
    std::ifstream in(steam / "steamapps" / "libraryfolders.vdf", std::ios::binary);
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::vector<fs::path> libraries;
    std::string key, value;
    for (std::size_t at = 0; nextQuoted(text, at, key);) {
        std::size_t after = text.find_first_not_of(" \t", at);
        if (after == std::string::npos || text[after] != '"')
            continue;
        at = after;
        if (!nextQuoted(text, at, value))
            break;
        bool numbered = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
        if (key == "path" || (numbered && value.starts_with('/')))
            libraries.push_back(value);
    }
    return libraries;
}

void addSteamPrefixes(const fs::path& library, std::vector<fs::path>& prefixes)
{
    for (const fs::path& game : directoriesIn(library / "steamapps" / "compatdata"))
        prefixes.push_back(game / "pfx");
}

// The places players and launchers keep Wine prefixes: ~/.wine and its
// siblings, Steam's prefix for each game in each library, Bottles' bottles,
// Heroic's prefixes, and one folder per game in ~/Games.
std::vector<fs::path> winePrefixes(const fs::path& home)
{
    std::vector<fs::path> prefixes;
    for (const fs::path& entry : directoriesIn(home)) {
        if (shown(entry.filename()).starts_with(".wine"))
            prefixes.push_back(entry);
    }
    for (const char* steam : STEAMROOTS) {
        addSteamPrefixes(home / steam, prefixes);
        for (const fs::path& library : steamLibraries(home / steam))
            addSteamPrefixes(library, prefixes);
    }
    for (const char* bottles : BOTTLES) {
        for (const fs::path& bottle : directoriesIn(home / bottles))
            prefixes.push_back(bottle);
    }
    for (const char* heroic : {"Games/Heroic/Prefixes", "Games/Heroic/Prefixes/default"}) {
        for (const fs::path& prefix : directoriesIn(home / heroic))
            prefixes.push_back(prefix);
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

}  // namespace

void reportOtherPrefixes(Report& report, const platform::LogLocation& where)
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        report.note("HOME is not set, so no other Wine prefix was looked for");
        return;
    }
    std::vector<fs::path> logs;
    for (const fs::path& prefix : winePrefixes(home)) {
        fs::path log = platform::lookUpLogInPrefix(prefix.string()).path;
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
        report.note(std::string("no other Wine prefix holds a C:\\helper.log (looked in ") + SEARCHED + ")");
}
