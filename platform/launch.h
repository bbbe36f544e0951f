// A run beside the game: the helper put in front of the game's command, as
// a launcher's wrapper tool. The launcher starts the game first and as it
// was asked to, starts the helper's side as a process of its own, waits for
// the game and passes its end on. launch_posix.cpp forks and forwards
// signals; launch_windows.cpp creates processes, with a job object that
// takes the helper's side down with the launcher.
#pragma once

#include <string>
#include <vector>

namespace platform {

// How the game ended.
struct GameEnd {
    bool signalled = false;  // POSIX: killed by signal `code`
    int code = 0;            // its exit status (Windows: its exit code)
};

// The launcher's exit status for the game's end: the game's own, or for a
// game killed by a signal 128 + N, as a shell reports it.
int passedOn(const GameEnd& end);

class Game {
public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Starts the game with this process's environment, working folder,
    // standard streams and signal settings, as if the helper were not in
    // front of it. command holds the words after "--"; on Windows the
    // game's command line is the rest of this program's own after "--",
    // as it was typed, for the game to split as it splits it. False with
    // the reason, and the exit status a shell gives a command it cannot
    // start: 127 when there is no such program, 126 otherwise.
    bool start(const std::vector<std::string>& command, std::string& error, int& status);

    // What the helper's side is given to follow the game by.
    std::string id() const;

    // Waits for the game to end. Meanwhile TERM, INT and HUP sent to this
    // process are passed on to the game (not those a terminal sent the
    // whole group, which the game has had too).
    GameEnd wait();

private:
    struct State;
    State* state;
};

// The helper's side: a process of its own that never outlives the
// launcher, not even one killed with SIGKILL (Linux: it ends with its
// parent; Windows: the job object that holds it ends with the launcher's
// handle).
class HelperSide {
public:
    HelperSide();
    ~HelperSide();
    HelperSide(const HelperSide&) = delete;
    HelperSide& operator=(const HelperSide&) = delete;

    // Runs side(arguments) there: on POSIX in a child forked from here, on
    // Windows in this program started again with the arguments (argv[0]
    // first), whose main() hands them to the same function. False with the
    // reason when it could not be started.
    bool start(const std::vector<std::string>& arguments, int (*side)(int, char**), std::string& error);

    // Asks the side to end as after q, waits at most ms for it, and then
    // ends it by force. Leaves the terminal as the side found it.
    void end(int ms);

private:
    struct State;
    State* state;
};

// In the helper's side, the id Game::id() gave: from here on the end of the
// game asks for the end of the run (requestEnd in platform/ending.h). On
// POSIX the launcher asks for it, so there is nothing to watch. False when
// the game cannot be followed (no longer there).
bool endWithGame(const std::string& gameId);

}  // namespace platform
