#include "link/logwake.h"

namespace {

// The longest the helper sleeps without a notification: some file systems
// (network shares, some FUSE mounts) send none at all.
constexpr int FALLBACKMS = 100;
// Once a wait has run out and the log was seen unchanged, the watch, which
// tells every change, is all the helper waits on; the timeout is left only
// for what no watch tells, such as a log that turns up in another of its
// places, and for a look at the log's stamp. So too while the watch awaits
// a writer's closes: it wakes the wait itself when one is late, and a
// timeout of its own would be a timer set and cancelled every frame.
constexpr int QUIETFALLBACKMS = 1000;

}  // namespace

// Only a wait that ran out can leave the log unread: a change the watch
// took just now came after that wait, and otherwise the log's stamp tells,
// held against the one of the last look. A refresh woken by a change reads
// without a look, since more changes follow one as a rule (a game that
// writes its log every frame): its stamp is needed only once the log falls
// quiet, and an older one costs that first quiet refresh one read more.
// Every other refresh looks before it reads.
bool LogWake::mustRead(std::FILE* log, bool reopened)
{
    waitedThisRefresh = false;
    Woken woken = reopened ? Woken::Otherwise : lastWait;
    lastWait = Woken::Otherwise;
    seenUnchanged = woken == Woken::Quietly && stillAsLookedAt(log);
    if (woken == Woken::Otherwise)
        lookAt(log);
    return !seenUnchanged;
}

bool LogWake::stillAsLookedAt(std::FILE* log)
{
    platform::HeldFileStamp before = lastLook;
    bool knownBefore = lastLookKnown;
    bool changedSince = lookAt(log);
    return !changedSince && knownBefore && lastLookKnown && lastLook == before;
}

// The stamp is taken before the read, for the next quiet refresh to hold
// against, and the watch's changes so far taken as seen, so that a change
// made while the log is read still wakes the next wait. Returns whether
// the watch took a change made since its last wait.
bool LogWake::lookAt(std::FILE* log)
{
    bool changed = watch != nullptr && watch->markSeen();
    lastLookKnown = log != nullptr && platform::stampHeld(log, lastLook);
    return changed;
}

void LogWake::awaitMore()
{
    waitedThisRefresh = true;
    if (watch != nullptr)
        watch->waitForRest(FALLBACKMS);
}

void LogWake::awaitChange(const platform::Keyboard* keyboard)
{
    lastWait = Woken::Otherwise;
    if (watch == nullptr || waitedThisRefresh)
        return;
    bool quiet = seenUnchanged || watch->awaitsCloses();
    if (watch->wait(quiet ? QUIETFALLBACKMS : FALLBACKMS, keyboard))
        lastWait = Woken::ByChange;
    else if (watch->notifies())
        lastWait = Woken::Quietly;
}
