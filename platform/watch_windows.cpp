// Windows side of the file watch: directory change notifications, with
// looks at the file itself where a writer's changes go untold or, under
// Wine, where the file is written every frame, and a high-resolution timer
// for short sleeps. watch_posix.cpp waits on inotify.
#include "platform/ending.h"
#include "platform/ending_windows.h"
#include "platform/files.h"
#include "platform/keyboard_windows.h"
#include "platform/text_windows.h"
#include "platform/watch.h"
#include "platform/wine_windows.h"

#include <windows.h>

#include <chrono>
#include <utility>

namespace platform {

namespace {

// Change notifications come for the log's directory. For a file the writer
// keeps open a file system may send them only when the writer closes it or
// its cache is flushed, so the wait also looks at the file itself, through
// its path. Once a look has found a change that no notification told of
// within CONFIRMMS, it looks BUSYMS after each change it saw, then ever
// less often while the file stays quiet, and every QUIETMS however quiet
// the file is. Until then the file is left to the notifications, to a look
// every TRUSTEDMS and to the caller's own timeout, so that where they work
// (under Wine, and for a writer that closes the file) an idle wait costs
// next to nothing, and a game that writes its log every frame costs a
// wake-up a frame and no looks.
constexpr int BUSYMS = 1;
constexpr int QUIETMS = 16;
// A dump written in many small writes is over once its notifications
// have stopped for this long.
constexpr int BURSTMS = 2;
constexpr int CONFIRMMS = 50;
// Until then a look at a quiet file, to find out whether a change came
// that no notification told of, is taken only this often.
constexpr int TRUSTEDMS = 1000;

// Under Wine every wait on a handle, and every asking for the next
// notification, is a call to its server: beside a game that writes its log
// every frame, the server spends as much on the notifications as the
// helper spends on its wakes (at 100 frames a second 1.8% of a core, the
// bare loop on the notification 3.2% with it). A look at the file through
// a handle held for it, between plain sleeps, is no call to the server:
// once BUSYWAKES notifications in a row have come less than BUSYGAPMS
// apart, the watch lets go of its notification and looks every LOOKMS,
// until the file has not changed for QUIETLOOKSMS. At 20 ms apart the
// notifications cost more than the looks; at 3 ms a change is seen
// within a third of a frame at 100 frames a second.
constexpr int BUSYWAKES = 20;
constexpr int BUSYGAPMS = 20;
constexpr int LOOKMS = 3;
constexpr int QUIETLOOKSMS = 250;

// A plain wait ends only at the system's timer tick, by default every
// 15.6 ms; a shorter one needs a timer of its own.
constexpr int TICKMS = 16;

// Not in every SDK's headers; Windows 10 1803 and later know it.
constexpr DWORD HIGHRESOLUTIONTIMER = 0x00000002;

using Clock = std::chrono::steady_clock;

HANDLE watchDirectoryOf(const std::string& path)
{
    return FindFirstChangeNotificationW(
        widePath(directoryOf(path)).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
}

// The size and last write of the file held, and whether it was deleted
// while held; false when they cannot be told. (Under Wine the one question
// that tells both size and times asks the server for the file's name.)
struct HandleLook {
    long long size = -1;
    long long written = 0;
    bool deleted = false;
    bool operator==(const HandleLook&) const = default;
};

bool lookThrough(HANDLE file, HandleLook& look)
{
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    look.size = standard.EndOfFile.QuadPart;
    look.written = basic.LastWriteTime.QuadPart;
    look.deleted = standard.DeletePending;
    return true;
}

}  // namespace

struct FileWatch::State {
    std::string path;
    HANDLE change = INVALID_HANDLE_VALUE;  // none: only the looks at the file
    // Keeps an interval shorter than a tick short where the system has it.
    HANDLE timer = nullptr;
    FileStamp seen;
    int interval = BUSYMS;
    // A notification has told of a change since the last look: the next
    // look takes the file as it finds it, since the caller reads the file
    // after the wake-up anyway.
    bool stale = false;
    // Notifications have been seen to miss a change: look often for good.
    bool lookOften = false;
    // A look found a change at this time, and no notification has told of
    // it yet.
    bool unconfirmed = false;
    Clock::time_point foundAt;
    Clock::time_point lookedAt;
    // Under Wine, beside a writer that writes every frame: the file held
    // for the looks, with no notification meanwhile.
    bool wine = underWine();
    HANDLE looks = INVALID_HANDLE_VALUE;
    HANDLE namesOnly = INVALID_HANDLE_VALUE;
    HandleLook lastLook;
    Clock::time_point changedAt;
    int busyWakes = 0;
    Clock::time_point notifiedAt;

    // Whether the file changed since the last look.
    bool looked()
    {
        lookedAt = Clock::now();
        FileStamp now = stampOf(path);
        bool changed = !stale && !(now == seen);
        seen = now;
        stale = false;
        if (changed && !lookOften && !unconfirmed) {
            unconfirmed = true;
            foundAt = Clock::now();
        }
        return changed;
    }

    bool busy()
    {
        interval = lookOften ? BUSYMS : QUIETMS;
        return true;
    }

    // The next notification is asked for before the caller reads the file:
    // Wine drops a change made between a notification and the asking, so a
    // write while the caller reads would otherwise wait for its timeout.
    // Every change is then either before the read or told by the next one.
    void notified()
    {
        FindNextChangeNotification(change);
        stale = true;
        unconfirmed = false;
        countBusy();
    }

    void countBusy()
    {
        Clock::time_point now = Clock::now();
        busyWakes = now - notifiedAt < std::chrono::milliseconds(BUSYGAPMS) ? busyWakes + 1 : 1;
        notifiedAt = now;
        if (wine && !lookOften && busyWakes >= BUSYWAKES)
            startLooking();
    }

    // Held with no access to its data and sharing everything, the file
    // stays the writer's to rewrite, rename or delete.
    void startLooking()
    {
        HANDLE file = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        if (!lookThrough(file, lastLook)) {
            CloseHandle(file);
            return;
        }
        looks = file;
        changedAt = Clock::now();
        FindCloseChangeNotification(change);
        change = INVALID_HANDLE_VALUE;
        // Wine's server watches a directory for what all the notifications
        // on it asked, and works that out anew only when one asks: the
        // helper's own watch of the names there would keep the writes
        // coming to it. A notification of names alone asks anew.
        namesOnly = FindFirstChangeNotificationW(widePath(directoryOf(path)).c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME);
    }

    void stopLooking()
    {
        CloseHandle(looks);
        looks = INVALID_HANDLE_VALUE;
        if (namesOnly != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(namesOnly);
        namesOnly = INVALID_HANDLE_VALUE;
        busyWakes = 0;
        change = watchDirectoryOf(path);
        lookOften = change == INVALID_HANDLE_VALUE;
    }

    // Whether the file held changed since the last look. A file deleted,
    // or one that can no longer be looked at, ends the looks: held, a
    // deleted file would keep the writer from making it anew.
    bool lookedThroughHandle()
    {
        HandleLook now;
        if (!lookThrough(looks, now) || now.deleted) {
            stopLooking();
            return true;
        }
        bool changed = !(now == lastLook);
        lastLook = now;
        if (changed)
            changedAt = Clock::now();
        return changed;
    }

    // The wait of the looks: a plain sleep between two, and the key and an
    // end asked for told by their flags, so that nothing in it is a call
    // to Wine's server. Once the file has gone quiet the notification is
    // asked for again, and the caller looks once more, since a change just
    // before it would go untold.
    bool waitLooking(int maxMs, Channel* keys)
    {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(maxMs < 0 ? 0 : maxMs);
        for (;;) {
            if (endRequested() || keyArrived(keys) || lookedThroughHandle())
                return true;
            Clock::time_point now = Clock::now();
            if (now - changedAt >= std::chrono::milliseconds(QUIETLOOKSMS)) {
                stopLooking();
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
            if (left <= 0)
                return false;
            Sleep(static_cast<DWORD>(left < LOOKMS ? left : LOOKMS));
        }
    }

    // A change a look found has had its time for a notification to follow.
    // One that came is left for the wait to take: it may also tell of a
    // newer change.
    void judge()
    {
        if (!unconfirmed || Clock::now() - foundAt < std::chrono::milliseconds(CONFIRMMS))
            return;
        if (WaitForSingleObject(change, 0) != WAIT_OBJECT_0)
            lookOften = true;
        unconfirmed = false;
    }

    bool trusted() const { return interval >= QUIETMS && !lookOften; }

    // A quiet file where notifications can be trusted is looked at only
    // now and then.
    bool due() const { return !trusted() || Clock::now() - lookedAt >= std::chrono::milliseconds(TRUSTEDMS); }

    // How long to sleep before the next look, at most left: in a quiet file
    // where notifications can be trusted, the whole time.
    int pause(long long left) const
    {
        if (left <= 0)
            return 0;
        return static_cast<int>(trusted() || left < interval ? left : interval);
    }

    void backOff() { interval = interval * 2 < QUIETMS ? interval * 2 : QUIETMS; }

    // Sleeps for at most ms on the handles, leaving room for one more.
    // Returns what ended the sleep, WAIT_TIMEOUT for the time.
    DWORD sleep(HANDLE* handles, DWORD count, int ms)
    {
        if (timer != nullptr && ms > 0 && ms < TICKMS) {
            LARGE_INTEGER due;
            due.QuadPart = -10000LL * ms;  // relative, in units of 100 ns
            if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
                handles[count] = timer;
                DWORD woke = WaitForMultipleObjects(count + 1, handles, FALSE, static_cast<DWORD>(ms + TICKMS));
                CancelWaitableTimer(timer);
                return woke == WAIT_OBJECT_0 + count ? WAIT_TIMEOUT : woke;
            }
        }
        if (count == 0) {
            Sleep(static_cast<DWORD>(ms));
            return WAIT_TIMEOUT;
        }
        DWORD woke = WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(ms));
        if (woke == WAIT_FAILED)
            Sleep(static_cast<DWORD>(ms));
        return woke;
    }
};

FileWatch::FileWatch(const std::string& path) : state(new State)
{
    state->path = path;
    state->change = watchDirectoryOf(path);
    state->lookOften = state->change == INVALID_HANDLE_VALUE;
    state->timer = CreateWaitableTimerExW(nullptr, nullptr, HIGHRESOLUTIONTIMER, TIMER_ALL_ACCESS);
    state->seen = stampOf(state->path);
}

FileWatch::~FileWatch()
{
    if (state->change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(state->change);
    if (state->timer != nullptr)
        CloseHandle(state->timer);
    if (state->looks != INVALID_HANDLE_VALUE)
        CloseHandle(state->looks);
    if (state->namesOnly != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(state->namesOnly);
    delete state;
}

void FileWatch::watchInstead(const std::string& path)
{
    FileWatch fresh(path);
    std::swap(state, fresh.state);
}

// Nothing to do, so that a refresh costs no call to the system here: a
// notification or a look may still report a change made before this, a
// hint to look again that costs one cycle.
bool FileWatch::markSeen()
{
    return false;
}

// Once a change has come without its notification, the looks every 16 ms
// are all there is, and they see no change that leaves the size and the
// last write as they were.
bool FileWatch::notifies() const
{
    return state->looks != INVALID_HANDLE_VALUE || (state->change != INVALID_HANDLE_VALUE && !state->lookOften);
}

// No close is told here.
bool FileWatch::awaitsCloses() const
{
    return false;
}

// One wait on the notification, the key and the clock at once; before it
// and between its sleeps a look at the file, so that a change no
// notification tells of still ends the wait.
bool FileWatch::wait(int maxMs, const Keyboard* keyboard)
{
    if (state->looks != INVALID_HANDLE_VALUE)
        return state->waitLooking(maxMs, keyboard != nullptr ? keyboard->state->channel : nullptr);
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(maxMs < 0 ? 0 : maxMs);
    HANDLE handles[4];
    DWORD count = 0;
    bool notifications = state->change != INVALID_HANDLE_VALUE;
    if (notifications) {
        state->judge();
        handles[count++] = state->change;
    }
    // An end asked for wakes the wait as a key would.
    if (endRequested())
        return true;
    if (endNotice() != nullptr)
        handles[count++] = endNotice();
    HANDLE key = keyEvent(keyboard != nullptr ? keyboard->state->channel : nullptr);
    if (key != nullptr)
        handles[count++] = key;
    for (bool look = state->due() || maxMs <= 0;; look = true) {
        if (look && state->looked())
            return state->busy();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        int ms = state->pause(left);
        bool last = ms >= left;
        DWORD woke = state->sleep(handles, count, ms);
        if (notifications && woke == WAIT_OBJECT_0) {
            state->notified();
            return state->busy();
        }
        if (key != nullptr && woke == WAIT_OBJECT_0 + count - 1)
            return true;
        if (endRequested())
            return true;
        // A sleep meant to last to the end ends the wait, however near the
        // clock says the end still is.
        if (last)
            return false;
        state->backOff();
    }
}

// Every write of a dump written in many small writes may tell of itself:
// the wait goes on until none has come for BURSTMS, so that the caller
// reads the rest once.
bool FileWatch::waitForRest(int maxMs)
{
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(maxMs < 0 ? 0 : maxMs);
    for (bool changed = false;; changed = true) {
        if (endRequested())
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || !wait(static_cast<int>(changed && left > BURSTMS ? BURSTMS : left)))
            return changed;
    }
}

}  // namespace platform
