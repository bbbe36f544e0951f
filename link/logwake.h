// When the helper reads the console log, and how it sleeps between: the
// one place that decides whether a refresh reads the log, how long the idle
// wait lasts, and what a refresh that finds the log half written waits for.
#pragma once

#include <cstdio>

#include "platform/platform.h"

class LogWake {
public:
    // Without a watch every refresh reads the log, and no wait sleeps.
    explicit LogWake(platform::FileWatch* watch) : watch(watch) {}

    // Called as a refresh begins, with the log it would read: whether it
    // must read it. Not when the wait before ran out with a watch that
    // tells every change, the log has not been made anew, and it is still
    // of the size and last write it had when it was last looked at: what it
    // would read is then what it read.
    bool mustRead(std::FILE* log, bool reopened);
    // The refresh found the log without a line it needs, or with a line
    // half written: sleeps until the game may have written the rest, at
    // most a short interval. The watch decides what that is: a writer that
    // closes the log after each dump has written it whole when it closes
    // it, and one that writes in bursts has written it once the burst is
    // over.
    void awaitMore();
    // Sleeps until the log has changed, a key arrives on the keyboard (when
    // given), or a short interval has passed: 100 ms, or a second once a
    // refresh found the log unchanged or while the watch awaits a writer's
    // closes (it wakes the wait itself when one is late). Returns at once
    // after a refresh that had to wait, since that one saw the log change
    // under it.
    void awaitChange(const platform::Keyboard* keyboard);

private:
    bool stillAsLookedAt(std::FILE* log);
    bool lookAt(std::FILE* log);

    platform::FileWatch* watch;
    bool waitedThisRefresh = false;
    // How the last idle wait ended: a change (or a key) woke it; its time
    // ran out with nothing changed, as far as the watch tells; or neither
    // (no wait, or a watch that cannot tell).
    enum class Woken { Otherwise, ByChange, Quietly };
    Woken lastWait = Woken::Otherwise;
    // The last refresh found the log as the one before had read it.
    bool seenUnchanged = false;
    // The log when a refresh last looked at it; none: not known.
    platform::HeldFileStamp lastLook;
    bool lastLookKnown = false;
};
