// No name watch, for POSIX and the browser: there a look at a path is one
// stat(), which costs less than any watch, so the answer is always "look".
// watch_windows.cpp has the real one, since a look there costs an open.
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

}  // namespace platform
