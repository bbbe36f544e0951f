// Browser side of an asked-for end: a page has no signals and no console
// window; the page ends a run by itself. Only the flag is kept.
#include "platform/ending.h"

namespace platform {

namespace {

bool asked = false;

}  // namespace

void watchForEnd(EndOn) {}

bool endRequested()
{
    return asked;
}

void requestEnd()
{
    asked = true;
}

void forgetEndRequest()
{
    asked = false;
}

}  // namespace platform
