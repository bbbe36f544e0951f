// Everything that differs between POSIX and Windows. The rest of the
// program is portable standard C++ on top of these few calls, one header a
// concern; each header's calls live in <concern>_posix.cpp and
// <concern>_windows.cpp alike.
#pragma once

#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/logplace.h"
#include "platform/namewatch.h"
#include "platform/watch.h"
