// What the system's two disks (disk_posix.cpp, disk_windows.cpp) share:
// how a script's path is led to a folder, and the names a further folder
// is known by. Each side opens the file beneath the folder its own way.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk.h"
#include "platform/files.h"
#include "platform/text.h"

namespace platform {

constexpr const char* NOFOLDER = "it is no folder";

class FolderDisk : public Disk {
public:
    // Each further folder is known by its name as the player gave it and
    // by its whole path from here: a script may name it either way.
    explicit FolderDisk(const std::vector<std::string>& furtherFolders)
    {
        for (const std::string& folder : furtherFolders) {
            folders.push_back(folder);
            folders.push_back(absoluteText(folder));
        }
    }

    Opened openScriptFile(const std::string& path, WriteMode mode) final
    {
        std::string folder, rest;
        if (auto refusal = placeOfPath(folders, path, folder, rest)) {
            Opened opened;
            opened.refusal = *refusal;
            return opened;
        }
        if (rest.empty())
            return {};
        return openBeneath(folder, rest, mode);
    }

    std::FILE* openScript(const std::string& path) final { return openRegular(path); }

protected:
    // The file at rest, a path the rule has passed, beneath the folder
    // (empty: the helper's own), never outside it.
    virtual Opened openBeneath(const std::string& folder, const std::string& rest, WriteMode mode) = 0;

private:
    std::vector<std::string> folders;
};

}  // namespace platform
