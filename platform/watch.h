// Sleeping until a file changes. watch_posix.cpp waits on inotify;
// watch_windows.cpp on directory notifications and its own looks.
#pragma once

#include "platform/keyboard.h"

#include <string>

namespace platform {

// Lets the helper sleep while nothing it reads can have changed: it watches
// one file by its path, so that a file removed and made anew is still seen.
// On POSIX a name made, removed or renamed in its directory that is the
// file's own in another letter case wakes it as well: Wine, which finds a
// name in any case, may take that file for it. There a writer that closes
// the file after writing it (as an engine's condump does) wakes the wait
// once, with its close, however many writes it made; one that keeps the
// file open wakes it with every write.
//
// Every platform provides these calls with this contract:
// - markSeen() takes every change made so far as seen. The helper calls it
//   just before it reads the file through, so that a change made while it
//   reads still wakes the next wait(). It returns true when it took a
//   change that came after the last wait() (never where changes are only
//   told by wait() itself).
// - wait() sleeps until the file changes, until a key is waiting on the
//   keyboard (when one is given and its input has not ended: after the end
//   of a pipe or file nothing can arrive, so it must not wake the wait), or
//   until maxMs milliseconds have passed. It returns at once for a change
//   made after the last markSeen() or wait() that no wait() has reported
//   yet, and for a key already waiting. It returns true when a change or a
//   key woke it, false when the time ran out.
// A notification may be only a hint: where the system may withhold it for a
// while (Windows, for a file the writer keeps open) wait() also looks at the
// file's size and last write itself, within milliseconds of a change it saw
// and, once a change has come without a notification, every 16 ms however
// quiet the file is; there true may also mean "look again". Where no
// notifications are to be had, wait() only sleeps (on Windows, it looks).
// Where notifies() holds, a wait whose time ran out means the file did not
// change: the caller need not read it again. Elsewhere the caller reads
// the file again after every wait, so nothing is ever missed.
// - waitForRest() is the wait for a writer that has begun to write the
//   file and may not be done: it sleeps until the writer may have written
//   it whole, or until maxMs have passed, and returns what wait() would.
//   On Linux a writer that has been seen to close the file after writing
//   wakes wait() only with its close (see watch_posix.cpp), so the two are
//   the same; on Windows, which tells of no close, it waits until the
//   notifications have stopped for a moment, so that a dump written in
//   many small writes is read again once, not after every write.
// - notifies() tells whether every change of the file wakes wait() by
//   itself: the system's notifications are set up for the file and its
//   directory (and on Windows have never been seen to miss a change). On
//   Linux it does not hold while only a writer's closes wake the wait: an
//   append through a handle kept open would go untold for a while.
// - awaitsCloses() tells whether only a writer's closes wake wait() now (on
//   Linux, once the writer has been seen to close). wait() then also wakes
//   by itself once the writer has not closed for a second (half a second
//   to a second after its last close), and the caller that waits with a
//   timeout of a second or more sleeps between two closes with no timer or
//   clock of its own.
class FileWatch {
public:
    explicit FileWatch(const std::string& path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool markSeen();
    bool wait(int maxMs, const Keyboard* keyboard = nullptr);
    bool waitForRest(int maxMs);
    bool notifies() const;
    bool awaitsCloses() const;
    // Watches the file at another path from here on: the one the caller
    // follows has moved there. The caller reads the file anew after this.
    void watchInstead(const std::string& path);

private:
    struct State;
    State* state;
};

}  // namespace platform
