// Browser side of the file watch. Nothing may wait or spin in a page: the
// log changes only between the cycles the page runs, so a wait returns at
// once, as a wait whose time has run out does. A look at a path costs as
// little as on POSIX, so the name watch is POSIX's (namewatch_posix.cpp).
#include "platform/watch.h"

namespace platform {

FileWatch::FileWatch(const std::string&) : state(nullptr) {}

FileWatch::~FileWatch() = default;

bool FileWatch::markSeen()
{
    return false;
}

bool FileWatch::wait(int, const Keyboard*)
{
    return false;
}

bool FileWatch::waitForRest(int)
{
    return false;
}

// The page's log changes between cycles without a word, so every cycle
// reads it.
bool FileWatch::notifies() const
{
    return false;
}

bool FileWatch::awaitsCloses() const
{
    return false;
}

void FileWatch::watchInstead(const std::string&) {}

}  // namespace platform
