// POSIX side of the name watch, which the browser's build takes too: there
// a look at a path is one stat(), which costs less than any watch, so the
// answer is always "look". namewatch_windows.cpp watches the folders, since
// a look there costs an open.
#include "platform/namewatch.h"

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
