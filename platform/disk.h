// The files the engine opens, behind one seam that the Helper is given:
// the command file, the files a script names (open and each slot write)
// and the script itself. The system's disk (disk_posix.cpp,
// disk_windows.cpp) keeps a script's files inside the helper's folder and
// the further folders the player named; MemoryDisk (memorydisk.h) holds
// its files in memory for the tests.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file open for writing.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    // Appends the bytes and closes the file. They reach it whole or not at
    // all (appendWhole in files.h); returns whether all of them did.
    virtual bool appendAndClose(std::string_view bytes) = 0;
    // Closes the file; false when closing it failed.
    virtual bool close() = 0;
};

enum class WriteMode {
    Add,    // keeps what the file holds, creating it when it is missing
    Empty,  // empties it first
};

// What opening a file to write gave.
struct Opened {
    std::unique_ptr<OpenFile> file;  // none: not opened
    // Why it was not, when the rule refused it or it is a link; empty when
    // the system could not open it (no such folder, no right, a directory).
    std::string refusal;
};

// The command file is never opened through a link; this is the refusal
// then.
constexpr const char* COMMANDFILEISLINK = "it is a link";

// A script's file whose path, after its links, leaves the folder.
constexpr const char* LEADSOUT = "a link in it leads out of the folder";

// A file with a further name may be one outside the folder by that name,
// which no path tells: a file to write has a single name.
constexpr const char* HARDLINKED = "it is a hard link, which may be a file outside the folder";

class Disk {
public:
    virtual ~Disk() = default;

    // The command file, by its path: never through a link, which a script
    // pack unpacked into the folder could have put in its place.
    virtual Opened openCommandFile(const std::string& path, WriteMode mode) = 0;

    // A file a script names. The path's text must pass pathRefusal
    // (pathrule.h), or name a further folder and a path in it that passes;
    // the file opened must then lie inside that folder after every link,
    // junction and short name is followed, which is checked on the file
    // opened itself, so nothing outside is created or emptied.
    virtual Opened openScriptFile(const std::string& path, WriteMode mode) = 0;

    // The script, for reading, only when it is a regular file
    // (openRegular in files.h); nullptr otherwise.
    virtual std::FILE* openScript(const std::string& path) = 0;
};

// A further folder's name as the player gave it, checked at start-up.
// False, with the reason, when it is no folder or it is the top of a drive,
// which would open every folder at once.
bool checkFurtherFolder(const std::string& folder, std::string& reason);

// Where a script's path leads: the folder (empty for the helper's own, or
// the further one the path begins with, a slash and a backslash alike and
// letter case aside) and the path in it; or why the path is refused.
std::optional<std::string> placeOfPath(const std::vector<std::string>& folders, const std::string& path,
                                       std::string& folder, std::string& rest);

// The system's own disk: a script's files in the working folder, where
// the helper runs, and in the further folders given here.
std::unique_ptr<Disk> systemDisk(std::vector<std::string> furtherFolders = {});

// A file opened as the C library's stream, as both systems' disks give it.
class StreamFile : public OpenFile {
public:
    explicit StreamFile(std::FILE* file) : file(file) {}
    ~StreamFile() override;
    bool appendAndClose(std::string_view bytes) override;
    bool close() override;

private:
    std::FILE* file;
};

}  // namespace platform
