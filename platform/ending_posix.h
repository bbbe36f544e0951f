// What the POSIX side's files share about an asked-for end.
#pragma once

namespace platform {

// A descriptor that is readable once an end has been asked for, for a
// poll() that must wake for it; -1 before watchForEnd().
int endNotice();

}  // namespace platform
