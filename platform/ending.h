// Being asked to end from outside: on POSIX the signals TERM, INT and HUP,
// on Windows Ctrl+C, Ctrl+Break and the console window's close button.
// The helper then ends as after q, every file closed. ending_posix.cpp
// catches the signals; ending_windows.cpp takes the console's events.
#pragma once

namespace platform {

// How long an asked-for end may take before the process is ended by force:
// a script that jumps back for ever never leaves its pass.
inline constexpr int ENDGRACESECONDS = 5;

// Which requests end the run.
enum class EndOn {
    Any,          // TERM, INT, HUP (POSIX); every console event (Windows)
    Termination,  // TERM alone: beside a game, which takes the terminal's
                  // INT and HUP itself, the helper ends when the game does
};

// From here on a request ends the run instead of the process, and a write
// to an output whose reader has gone is dropped instead of ending the
// process (SIGPIPE). Waits on the log and the keyboard wake for it.
void watchForEnd(EndOn which);

// Whether an end has been asked for.
bool endRequested();

// Asks for the end as a request from outside would, without its grace
// period: for the end of the game the helper runs beside.
void requestEnd();

// Takes back an end asked for: for tests, which run many helpers.
void forgetEndRequest();

}  // namespace platform
