// The POSIX disk's own: the walk it opens a file by where the kernel has no
// openat2(), declared for its tests.
#pragma once

#include <string>

namespace platform {

// Opens rel beneath the directory dirfd one step at a time, following no
// link at all: a step that is one is refused, with the reason. Returns the
// descriptor, or -1.
int openByWalk(int dirfd, const std::string& rel, int flags, std::string& refusal);

}  // namespace platform
