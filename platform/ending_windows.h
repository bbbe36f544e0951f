// What the Windows side's files share about an asked-for end.
#pragma once

#include <windows.h>

namespace platform {

// An event set once an end has been asked for, for a wait that must wake
// for it; none before watchForEnd().
HANDLE endNotice();

}  // namespace platform
