// The page's side of the disk: its memory file system has no links and
// nothing of the player's around it, so the folder rule's text is all
// there is to apply; the files open as files_posix.cpp opens them.
#include "platform/disk.h"

#include "platform/files.h"
#include "platform/pathrule.h"

namespace platform {

namespace {

Opened openStream(const std::string& path, WriteMode mode)
{
    Opened opened;
    if (std::FILE* file = openShared(path, mode == WriteMode::Add ? "ab" : "wb"))
        opened.file = std::make_unique<StreamFile>(file);
    return opened;
}

class PageDisk : public Disk {
public:
    Opened openCommandFile(const std::string& path, WriteMode mode) override { return openStream(path, mode); }

    Opened openScriptFile(const std::string& path, WriteMode mode) override
    {
        if (auto refusal = pathRefusal(path)) {
            Opened opened;
            opened.refusal = *refusal;
            return opened;
        }
        if (path.empty())
            return {};
        return openStream(path, mode);
    }

    std::FILE* openScript(const std::string& path) override { return openRegular(path); }
};

}  // namespace

// The page names no further folder.
bool checkFurtherFolder(const std::string&, std::string& reason)
{
    reason = "the page has no other folder";
    return false;
}

std::unique_ptr<Disk> systemDisk(std::vector<std::string>)
{
    return std::make_unique<PageDisk>();
}

}  // namespace platform
