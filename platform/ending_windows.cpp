// Windows side of an asked-for end: Ctrl+C, Ctrl+Break and the console
// window's close button set a flag and an event that the waits wake for.
// The system runs the handler on a thread of its own and, for the close
// button, ends the process when it returns, so it holds on while the main
// thread closes every file. ending_posix.cpp catches signals.
#include "platform/ending.h"
#include "platform/ending_windows.h"

namespace platform {

namespace {

volatile LONG asked = 0;
HANDLE notice = nullptr;

void ask()
{
    InterlockedExchange(&asked, 1);
    if (notice != nullptr)
        SetEvent(notice);
}

// The main thread ends the process when it has closed every file; this
// thread ends with it. One that has not by the end of the grace period is
// ended here (or, after the close button, by the system).
BOOL WINAPI onConsoleEvent(DWORD event)
{
    ask();
    Sleep(ENDGRACESECONDS * 1000);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        TerminateProcess(GetCurrentProcess(), 1);
    return TRUE;
}

}  // namespace

// The console's events are the player's own at the helper's window, in
// either mode: they end the helper alone, never the game.
void watchForEnd(EndOn)
{
    if (notice == nullptr)
        notice = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool endRequested()
{
    return InterlockedCompareExchange(&asked, 0, 0) != 0;
}

void requestEnd()
{
    ask();
}

void forgetEndRequest()
{
    InterlockedExchange(&asked, 0);
    if (notice != nullptr)
        ResetEvent(notice);
}

HANDLE endNotice()
{
    return notice;
}

}  // namespace platform
