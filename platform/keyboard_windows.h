// Windows only, within platform/: what the idle wait in watch_windows.cpp
// needs of the keyboard, the event that is set while a key waits.
#pragma once

#include "platform/keyboard.h"

#include <windows.h>

namespace platform {

struct Channel;  // shared with the thread that reads standard input

struct Keyboard::State {
    Channel* channel = nullptr;  // null when there is no input
    bool asked = false;          // keyWaiting() has been called
};

// The keyboard's event while a key may still come: after the end of the
// input nothing can, and the wait must not watch it. Null without one.
HANDLE keyEvent(Channel* channel);
// Whether a byte waits, told without a wait on the event (under Wine every
// such wait is a call to its server). False without a channel.
bool keyArrived(Channel* channel);

}  // namespace platform
