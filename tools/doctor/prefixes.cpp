// Where else a game under Wine may be writing the console log: the Wine
// prefixes that players and launchers keep.
#include <algorithm>
#include <cstdint>
#include <set>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/doctor/prefixes.h"

#include "platform/files.h"
#include "platform/text.h"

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

// However many prefixes and libraries a home folder holds, and however
// large a libraryfolders.vdf grows, the search ends soon and in little
// memory: it looks at no more than these, and says when it stopped early.
constexpr std::size_t MAXPREFIXES = 2000;
constexpr std::size_t MAXLIBRARIES = 100;
// A Steam client writes a few kilobytes; what lies beyond this is not read.
constexpr std::size_t MAXVDFBYTES = 1 << 20;

// The folders taken so far, each once by its real folder: the same Steam
// library reached by two links, or listed a thousand times, is searched
// once. A folder that leads nowhere (a link loop, a link to nothing) is
// passed over.
class Taken {
public:
    explicit Taken(std::size_t most) : most(most) {}

    bool full() const { return count == most; }
    bool cutShort() const { return stopped; }
    // Whether the folder is one not taken yet; counts it when it is.
    bool take(const fs::path& folder)
    {
        if (!spelled.insert(folder.string()).second)
            return false;
        std::error_code error;
        fs::path real = fs::canonical(folder, error);
        if (error || seen.contains(real.string()))
            return false;
        if (full()) {
            stopped = true;
            return false;
        }
        seen.insert(real.string());
        ++count;
        return true;
    }

private:
    std::size_t most;
    std::size_t count = 0;
    bool stopped = false;
    std::set<std::string> spelled;
    std::set<std::string> seen;
};

// The directories in one place, in name order so that the findings come in
// the same order every time. Listing stops once there are more than the
// search can still take, so a folder of a million entries costs no more.
std::vector<fs::path> directoriesIn(const fs::path& where, std::size_t most = MAXPREFIXES)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(where, error), end; !error && entry != end && found.size() <= most;
         entry.increment(error)) {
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

// At most MAXVDFBYTES of the file; cut says whether there was more. A
// FIFO or a device in its place is not waited on: it reads as empty.
std::string readBounded(const fs::path& path, bool& cut)
{
    std::string text;
    cut = false;
    std::FILE* file = platform::openRegular(platform::utf8(path));
    if (file == nullptr)
        return text;
    text.resize(MAXVDFBYTES + 1);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    cut = text.size() > MAXVDFBYTES;
    if (cut)
        text.resize(MAXVDFBYTES);
    return text;
}

// The search: every prefix to look in, in the order the note lists the
// places, and whether some were left out.
struct Search {
    explicit Search(Report& report) : report(report) {}

    Report& report;
    Taken prefixes{MAXPREFIXES};
    Taken libraries{MAXLIBRARIES};
    std::vector<fs::path> found;

    void addPrefix(const fs::path& prefix)
    {
        if (prefixes.take(prefix))
            found.push_back(prefix);
    }

    void addPrefixesIn(const fs::path& where)
    {
        for (const fs::path& prefix : directoriesIn(where))
            addPrefix(prefix);
    }

    void addSteamLibrary(const fs::path& library)
    {
        if (!libraries.take(library))
            return;
        for (const fs::path& game : directoriesIn(library / "steamapps" / "compatdata"))
            addPrefix(game / "pfx");
    }

    // Every library's folder: the value of each "path" key, and in the
    // older form the value of each numbered key that is a path.
    void addSteamLibraries(const fs::path& steam)
    {
        const fs::path list = steam / "steamapps" / "libraryfolders.vdf";
        bool cut = false;
        const std::string text = readBounded(list, cut);
        if (cut)
            report.note("only the first MB of " + shown(list) + " was read: a Steam client writes a few kB");
        std::string key, value;
        for (std::size_t at = 0; nextQuoted(text, at, key) && !libraries.full();) {
            std::size_t after = text.find_first_not_of(" \t", at);
            if (after == std::string::npos || text[after] != '"')
                continue;
            at = after;
            if (!nextQuoted(text, at, value))
                break;
            bool numbered = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
            if (key == "path" || (numbered && value.starts_with('/')))
                addSteamLibrary(value);
        }
    }

    // The places players and launchers keep Wine prefixes: ~/.wine and its
    // siblings, Steam's prefix for each game in each library, Bottles'
    // bottles, Heroic's prefixes, and one folder per game in ~/Games.
    void run(const fs::path& home)
    {
        for (const fs::path& entry : directoriesIn(home, SIZE_MAX)) {
            if (shown(entry.filename()).starts_with(".wine"))
                addPrefix(entry);
        }
        for (const char* steam : STEAMROOTS) {
            addSteamLibrary(home / steam);
            addSteamLibraries(home / steam);
        }
        for (const char* bottles : BOTTLES)
            addPrefixesIn(home / bottles);
        for (const char* heroic : {"Games/Heroic/Prefixes", "Games/Heroic/Prefixes/default"})
            addPrefixesIn(home / heroic);
        addPrefixesIn(home / "Games");
    }
};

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
    Search search(report);
    search.run(home);
    std::error_code error;
    std::set<std::string> logs = {fs::weakly_canonical(where.path, error).string()};
    std::size_t shownLogs = 0;
    for (const fs::path& prefix : search.found) {
        fs::path log = platform::lookUpLogInPrefix(prefix.string()).path;
        if (!fs::is_regular_file(log, error) || !logs.insert(fs::canonical(log, error).string()).second)
            continue;
        ++shownLogs;
        report.note("another Wine prefix holds a console log, last changed " + sinceLastChange(log) +
                    " ago: " + shown(log) + "; to use it: WINEPREFIX=" + shellWord(shown(prefix)) +
                    " vostrel-helper");
    }
    if (shownLogs == 0)
        report.note(std::string("no other Wine prefix holds a C:\\helper.log (looked in ") + SEARCHED + ")");
    if (search.prefixes.cutShort() || search.libraries.cutShort())
        report.note("the search for other Wine prefixes stopped early: it looks in at most " +
                    std::to_string(MAXPREFIXES) + " prefixes and " + std::to_string(MAXLIBRARIES) +
                    " Steam libraries, and this home folder holds more");
}
