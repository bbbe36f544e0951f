// Where the console log is: the file the game writes as C:\helper.log, or
// the one VOSTREL_LOG names. Looked up anew each time the helper asks,
// since a game restarted may make its log under another name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terms.h"

namespace platform {

// The name the game's C:\helper.log has in a C: drive folder.
inline constexpr std::string_view LOGNAME = "helper.log";
// The path the game writes its log at, and where the Windows build looks.
inline constexpr const char* FIXEDLOG = "C:\\helper.log";
// The environment variable that names the log, looked at before all else.
inline constexpr const char* LOGVARIABLE = "VOSTREL_LOG";

// How the console log's place was found, for a program that explains it.
struct LogLocation {
    enum class Rule {
        Variable,      // VOSTREL_LOG names it
        Fixed,         // Windows: C:\helper.log
        VirtualStore,  // Windows: only the copy Windows made of C:\helper.log is there
        WinePrefix,    // the C: drive of the prefix WINEPREFIX names
        ProtonPrefix,  // WINEPREFIX unset: $STEAM_COMPAT_DATA_PATH/pfx, a Proton game's
        HomeWine,      // neither set: ~/.wine
    };
    // Which file of the C: drive folder it is (the three prefix rules).
    enum class Name {
        Exact,        // helper.log itself, or no file of the name yet
        OtherCase,    // the one name equal to helper.log in another letter case
        WrittenLast,  // of several such names, the one written last
    };
    Rule rule = Rule::Fixed;
    std::string path;  // the file to open
    // Under a Wine prefix: the prefix, its C: drive folder, and whether
    // dosdevices/c: links there (else it is the prefix's drive_c).
    std::string prefix;
    std::string drive;
    bool driveLinked = false;
    Name name = Name::Exact;
    // Files whose folders decide the answer: a name made, removed or
    // renamed in one of them may move the log.
    std::vector<std::string> watched;
};

// The order of that look-up in words, for every help text that tells it:
// a line a step, from the help's second column (20 blanks in).
#define LOG_LOOKUP_STEPS \
    POSIX_OR_WINDOWS( \
        "                    - the file that $VOSTREL_LOG names, when it is set\n" \
        "                    - Windows: C:\\helper.log; when it is not there but\n" \
        "                      %LOCALAPPDATA%\\VirtualStore\\helper.log is, that one\n" \
        "                    - Linux: C:\\helper.log of the Wine prefix $WINEPREFIX\n" \
        "                      (when unset, a Proton game's prefix\n" \
        "                      $STEAM_COMPAT_DATA_PATH/pfx; else $HOME/.wine):\n" \
        "                      in the folder its dosdevices/c: links to (else\n" \
        "                      drive_c), helper.log, else that name in any\n" \
        "                      letter case (written last)\n", \
        "                    - the file that %VOSTREL_LOG% names, when it is set\n" \
        "                    - C:\\helper.log; when it is not there but\n" \
        "                      %LOCALAPPDATA%\\VirtualStore\\helper.log is, that one\n")

// Looks the console log up as the helper does: the file VOSTREL_LOG names
// when it is set and not empty, else the platform's place.
LogLocation lookUpConsoleLog();
// The same with VOSTREL_LOG's value given, for a program that reads it
// once for more than this (empty: not set).
LogLocation lookUpConsoleLog(const std::string& named);
// The platform's place alone.
LogLocation lookUpDefaultLog();
// Linux: the log in the C: drive of a Wine prefix, by Wine's rules (the
// drive where dosdevices/c: links, else drive_c; helper.log in any letter
// case). The Windows build gives drive_c/helper.log.
LogLocation lookUpLogInPrefix(const std::string& prefix);

// For a program that starts the helper: whether the helper's own look-up,
// with VOSTREL_LOG unset, can be made to find the log at path. True with
// what to add to its environment for that: on Windows nothing (path must
// be the place it looks), on Linux the Wine prefix whose C: drive holds it.
bool reachDefaultLog(const std::string& path,
                     std::vector<std::pair<std::string, std::string>>& environment);
// Where that look-up looks, in words for a message.
const char* defaultLogWords();

inline std::string consoleLogPath()
{
    return lookUpConsoleLog().path;
}

// Where a Windows game under Wine writes C:\helper.log when the prefix's
// C: drive is its drive_c.
inline std::string consoleLogIn(const std::string& winePrefix)
{
    return winePrefix + "/drive_c/" + std::string(LOGNAME);
}

// ---- the parts that are the same everywhere -------------------------------

// Whether a name is helper.log in any letter case. The name holds ASCII
// letters only, and no other character folds to them.
bool isLogNameInAnyCase(std::string_view name);

// A name found in a C: drive folder and when its file was last written,
// in any unit that orders the times.
struct DriveEntry {
    std::string name;
    long long written = 0;
};

// Which entry Wine opens for C:\helper.log: helper.log itself when it is
// there; otherwise of the names equal to it in another letter case the one
// written last, and of those written at the same moment the first in byte
// order (upper case before lower). -1 when none is. Sets why.
int chooseLogEntry(const std::vector<DriveEntry>& entries, LogLocation::Name& why);

// The value of an environment variable as UTF-8 text; empty when it is not
// set.
std::string environmentText(const char* name);

// Windows: %LOCALAPPDATA%\VirtualStore\helper.log, where Windows puts the
// C:\helper.log of an old program without the rights to write in C:\.
// Empty elsewhere, or when LOCALAPPDATA is not set.
std::string virtualStoreLog();

}  // namespace platform
