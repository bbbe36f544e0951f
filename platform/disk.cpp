// What both systems' disks share: the stream a file is written through,
// and how a path names a further folder.
#include "platform/disk.h"

#include "platform/files.h"
#include "platform/pathrule.h"
#include "text/ascii.h"

namespace platform {

StreamFile::~StreamFile()
{
    close();
}

bool StreamFile::appendAndClose(std::string_view bytes)
{
    std::FILE* held = file;
    file = nullptr;
    return held != nullptr && appendWhole(held, bytes);
}

bool StreamFile::close()
{
    std::FILE* held = file;
    file = nullptr;
    return held != nullptr && std::fclose(held) == 0;
}

namespace {

bool isSeparator(char ch)
{
    return ch == '/' || ch == '\\';
}

bool sameCharacter(char a, char b)
{
    return (isSeparator(a) && isSeparator(b)) || asciiLower(a) == asciiLower(b);
}

// The folder's name without the separators it may end with.
std::string_view trimmed(std::string_view folder)
{
    while (folder.size() > 1 && isSeparator(folder.back()))
        folder.remove_suffix(1);
    return folder;
}

// Where the rest of the path begins when it starts with the folder and a
// separator; 0 when it does not.
std::size_t restAfter(std::string_view folder, std::string_view path)
{
    folder = trimmed(folder);
    if (folder.empty() || path.size() <= folder.size() || !isSeparator(path[folder.size()]))
        return 0;
    for (std::size_t k = 0; k < folder.size(); ++k) {
        if (!sameCharacter(folder[k], path[k]))
            return 0;
    }
    std::size_t at = folder.size();
    while (at < path.size() && isSeparator(path[at]))
        ++at;
    return at;
}

bool splitFurtherFolder(const std::vector<std::string>& folders, std::string_view path, std::string& folder,
                        std::string& rest)
{
    for (const std::string& candidate : folders) {
        if (std::size_t at = restAfter(candidate, path)) {
            folder = candidate;
            rest = path.substr(at);
            return true;
        }
    }
    return false;
}

}  // namespace

// A further folder opens what its own name would refuse, as C:\logs\x.txt,
// but what lies beneath it is held to the rule.
std::optional<std::string> placeOfPath(const std::vector<std::string>& folders, const std::string& path,
                                       std::string& folder, std::string& rest)
{
    folder.clear();
    rest = path;
    std::optional<std::string> refusal = pathRefusal(path);
    if (refusal && !splitFurtherFolder(folders, path, folder, rest))
        return refusal;
    return pathRefusal(rest);
}

}  // namespace platform
