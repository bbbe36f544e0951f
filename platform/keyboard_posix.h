// POSIX only, within platform/: what the idle wait in watch_posix.cpp needs
// of the keyboard, the byte read ahead and the end of input.
#pragma once

#include "platform/keyboard.h"

namespace platform {

struct Keyboard::State {
    bool ended = false;    // end of input seen: nothing is ever waiting again
    bool pending = false;  // a byte read ahead by keyWaiting()
    // The idle wait has just looked at standard input with the file it
    // watches, and found nothing: the next keyWaiting() need not look
    // again. A key pressed since is seen by the next wait, at once.
    bool noneAtWait = false;
    unsigned char byte = 0;
};

}  // namespace platform
