// A disk whose files are strings in memory, for the tests: the same folder
// rule as the system's disk, links and folders as the test lays them out,
// and nothing on the real disk but the script, which it reads from there.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/disk.h"

namespace platform {

class MemoryDisk : public Disk {
public:
    // The files by path, a script's paths without their "./" steps and with
    // / for \ (the command file by the path it is given).
    std::map<std::string, std::string> files;
    // The subfolders a script's path may go through ("logs", "logs/old").
    std::set<std::string> folders;
    // Names that are links leading out of the folder, in either place.
    std::set<std::string> links;
    // How many more bytes fit, as on a disk that fills up.
    std::size_t room = static_cast<std::size_t>(-1);

    Opened openCommandFile(const std::string& path, WriteMode mode) override;
    Opened openScriptFile(const std::string& path, WriteMode mode) override;
    std::FILE* openScript(const std::string& path) override;

    // The path a script's path is kept under.
    static std::string keyOf(const std::string& path);

private:
    Opened open(const std::string& key, WriteMode mode);
};

}  // namespace platform
