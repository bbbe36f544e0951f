// Windows side of the name watch: a change notification for the file
// names of each folder, since a look at a path costs an open here.
#include "platform/namewatch.h"
#include "platform/text_windows.h"

#include <windows.h>

#include <vector>

namespace platform {

struct NameWatch::State {
    std::vector<HANDLE> changes;
    bool unwatched = false;  // a folder sends no notifications: every answer is yes
    bool asked = false;

    // A folder that is not there has no names to change; the file the
    // caller looks for cannot be in it yet, and a caller that finds no file
    // looks again each time anyway.
    void watch(const std::string& path)
    {
        std::wstring folder = widePath(directoryOf(path));
        HANDLE change = FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
        if (change != INVALID_HANDLE_VALUE)
            changes.push_back(change);
        else if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
            unwatched = true;
    }
};

NameWatch::NameWatch(const std::string& path) : state(new State)
{
    state->watch(path);
    // One path whose folder cannot be watched, for whatever reason, is
    // looked up every time.
    state->unwatched = state->changes.empty();
}

NameWatch::NameWatch(const std::vector<std::string>& paths) : state(new State)
{
    for (const std::string& path : paths)
        state->watch(path);
}

NameWatch::~NameWatch()
{
    for (HANDLE change : state->changes)
        FindCloseChangeNotification(change);
    delete state;
}

// The system keeps a change made before the notification is asked for
// again, so asking at once leaves nothing out. One wait asks every folder;
// a folder whose change is left for the next question makes that one yes
// as well, which costs a look and loses nothing.
bool NameWatch::mayHaveChanged()
{
    if (state->unwatched || !state->asked) {
        state->asked = true;
        return true;
    }
    if (state->changes.empty())
        return false;
    DWORD count = static_cast<DWORD>(state->changes.size());
    DWORD woke = WaitForMultipleObjects(count, state->changes.data(), FALSE, 0);
    if (woke >= WAIT_OBJECT_0 + count)
        return woke == WAIT_FAILED;
    FindNextChangeNotification(state->changes[woke - WAIT_OBJECT_0]);
    return true;
}

void NameWatch::lookAgain()
{
    state->asked = false;
}

}  // namespace platform
