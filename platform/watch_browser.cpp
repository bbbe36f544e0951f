// Browser side of the watches. Nothing may wait or spin in a page: the log
// changes only between the cycles the page runs, so a wait returns at once,
// as a wait whose time has run out does. A look at a path costs as little
// as on POSIX, so it is always worth one.
#include "platform/watch.h"

namespace platform {

NameWatch::NameWatch(const std::string&) : state(nullptr) {}

NameWatch::NameWatch(const std::vector<std::string>&) : state(nullptr) {}

NameWatch::~NameWatch() = default;

bool NameWatch::mayHaveChanged()
{
    return true;
}

void NameWatch::lookAgain() {}

FileWatch::FileWatch(const std::string&) : state(nullptr) {}

FileWatch::~FileWatch() = default;

void FileWatch::markSeen() {}

bool FileWatch::wait(int, const Keyboard*)
{
    return false;
}

void FileWatch::watchInstead(const std::string&) {}

}  // namespace platform
