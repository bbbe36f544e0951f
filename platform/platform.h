// Everything that differs between POSIX and Windows. The rest of the
// program is portable standard C++ on top of these few calls, one header a
// concern; each header's calls live in <concern>_posix.cpp and
// <concern>_windows.cpp alike (and <concern>_browser.cpp for the page,
// where neither side's fits). A concern whose rules are the same everywhere
// keeps them in <concern>.cpp (logplace.cpp); a side's own helpers, shared
// by its files, are declared in <concern>_<side>.h. A concern only one system
// has keeps that side's file alone (userpath.h, the user's PATH setting on
// Windows, for the installer's helper).
#pragma once

#include "platform/console.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/logplace.h"
#include "platform/namewatch.h"
#include "platform/watch.h"
