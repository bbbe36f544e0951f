// The page's side of the disk: the files a script writes are held in
// memory (memorydisk.h), where the page reads them; the script itself is
// read from the page's memory file system.
#include "platform/disk.h"
#include "platform/memorydisk.h"

namespace platform {

// The page names no further folder.
bool checkFurtherFolder(const std::string&, std::string& reason)
{
    reason = "the page has no other folder";
    return false;
}

std::unique_ptr<Disk> systemDisk(std::vector<std::string>)
{
    return std::make_unique<MemoryDisk>();
}

}  // namespace platform
