// Adds the installed folder to the user's PATH, or takes it off, for the
// installer and the uninstaller, which cannot: their strings hold 1024
// characters, and a longer PATH would come back cut short.
//
//   vostrel-pathentry add|remove FOLDER
//
// Exit status: 0 when PATH was changed, 1 when there was nothing to change
// (the folder was there already, or was not there to remove), 2 on an
// error (PATH is then left as it was).
//
// What it asks of Windows is in platform/userpath.h; the list's editing,
// in pathlist.h, is portable and tested natively.
#include <string>
#include <vector>

#include "pathlist.h"
#include "platform/userpath.h"

namespace {

constexpr int changed = 0, unchanged = 1, failed = 2;

// Changes the PATH when the folder's entry is to come or go, and tells
// which of the three it came to.
int edit(bool add, const std::wstring& folder)
{
    platform::UserPath path;
    std::wstring old;
    if (!path.isOpen() || !path.read(old))
        return failed;
    std::wstring text = add ? vostrel::withFolder(old, folder, platform::sameFolderName)
                            : vostrel::withoutFolder(old, folder, platform::sameFolderName);
    if (text == old)
        return unchanged;
    return path.write(text) ? changed : failed;
}

// The setting is closed first: the programs are told once the change is
// complete.
int change(bool add, const std::wstring& folder)
{
    int result = edit(add, folder);
    if (result == changed)
        platform::announceEnvironmentChange();
    return result;
}

}  // namespace

int main()
{
    std::vector<std::wstring> arguments = platform::wideArguments();
    if (arguments.size() != 3)
        return failed;
    const std::wstring& verb = arguments[1];
    const std::wstring& folder = arguments[2];
    if (folder.empty() || (verb != L"add" && verb != L"remove"))
        return failed;
    return change(verb == L"add", folder);
}
