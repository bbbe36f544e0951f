// Words that differ between the systems, for the programs' help texts: the
// Windows build's speak of /?, .\ and %NAME%, the others' of $NAME and
// manual pages. A macro, so that a help text stays one string literal.
#pragma once

#ifdef _WIN32
#define POSIX_OR_WINDOWS(posix, windows) windows
#else
#define POSIX_OR_WINDOWS(posix, windows) posix
#endif

namespace platform {

// Windows programs are also asked for help with /?.
inline constexpr bool SLASHHELP = POSIX_OR_WINDOWS(false, true);

}  // namespace platform
