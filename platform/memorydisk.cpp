#include "platform/memorydisk.h"

#include "platform/files.h"
#include "platform/pathrule.h"

namespace platform {

namespace {

// Appends to its string in memory, whole or not at all.
class MemoryFile : public OpenFile {
public:
    MemoryFile(std::string& bytes, std::size_t& room) : bytes(bytes), room(room) {}
    bool appendAndClose(std::string_view more) override
    {
        if (!open || more.size() > room) {
            close();
            return false;
        }
        bytes.append(more);
        room -= more.size();
        return close();
    }
    bool close() override
    {
        bool was = open;
        open = false;
        return was;
    }

private:
    std::string& bytes;
    std::size_t& room;
    bool open = true;
};

Opened refused(std::string reason)
{
    Opened opened;
    opened.refusal = std::move(reason);
    return opened;
}

// "x/" and "x/." name the folder x, never a file, as the system has it.
bool namesAFolder(const std::string& path)
{
    std::size_t last = path.find_last_of("/\\");
    std::string name = last == std::string::npos ? path : path.substr(last + 1);
    return name.empty() || name == ".";
}

std::string folderOf(const std::string& key)
{
    std::size_t slash = key.rfind('/');
    return slash == std::string::npos ? "" : key.substr(0, slash);
}

}  // namespace

std::string MemoryDisk::keyOf(const std::string& path)
{
    std::string key;
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = path.find_first_of("/\\", begin);
        std::string step = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!step.empty() && step != ".")
            key += (key.empty() ? "" : "/") + step;
        if (end == std::string::npos)
            return key;
        begin = end + 1;
    }
}

Opened MemoryDisk::open(const std::string& key, WriteMode mode)
{
    Opened opened;
    std::string& bytes = files[key];
    if (mode == WriteMode::Empty)
        bytes.clear();
    opened.file = std::make_unique<MemoryFile>(bytes, room);
    return opened;
}

Opened MemoryDisk::openCommandFile(const std::string& path, WriteMode mode)
{
    if (links.count(path) != 0)
        return refused(COMMANDFILEISLINK);
    return open(path, mode);
}

Opened MemoryDisk::openScriptFile(const std::string& path, WriteMode mode)
{
    if (auto refusal = pathRefusal(path))
        return refused(*refusal);
    const std::string key = keyOf(path);
    for (std::string at = key; !at.empty(); at = folderOf(at)) {
        if (links.count(at) != 0)
            return refused(LEADSOUT);
    }
    const std::string folder = folderOf(key);
    if (namesAFolder(path) || (!folder.empty() && folders.count(folder) == 0) || folders.count(key) != 0)
        return {};
    return open(key, mode);
}

std::FILE* MemoryDisk::openScript(const std::string& path)
{
    return openRegular(path);
}

}  // namespace platform
