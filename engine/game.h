// A run beside the game, for the launchers' wrapper tools:
//     vostrel-helper --game [OPTIONS] [SCRIPT] -- COMMAND [ARGUMENT...]
// The launcher starts the game first and as it was asked, the helper
// beside it in a process of its own, and ends with the game's status.
#pragma once

#include <string>
#include <vector>

#include "engine/loop.h"

// The option that puts the helper in front of the game's command, and the
// one the launcher hands its own side (never typed by a player).
constexpr const char* GAMEOPTION = "--game";
constexpr const char* SIDEOPTION = "--beside-game";

// How long the side's window may take to become its own, when a failure
// keeps it open for the player to read.
constexpr int SIDESETTLEMS = 2000;

// A --game command line, from its first word after the option (and, for
// the side, the game's id).
struct GameLine {
    std::vector<std::string> helper;   // the words before --
    std::vector<std::string> command;  // the game's command, after --
};
// False when there is no -- or no command after it.
bool splitGameLine(int argc, char** argv, int first, GameLine& line);

// What the words before -- ask of the helper.
struct SideOptions {
    std::string script = DEFAULTSCRIPT;
    std::string report;   // --report FILE; empty: REPORTFILE, and only without a terminal
    std::string dir;      // --dir FOLDER: the helper's folder, else the game's working folder
    std::vector<std::string> writeFolders;  // each --write-folder FOLDER
    std::string problem;  // what is wrong with them; empty when nothing is
};
SideOptions readSideOptions(const std::vector<std::string>& words);

// Where the report goes, from the launcher's working folder; empty when
// there is none (a terminal shows the lines, and none was asked for).
std::string reportPath(const SideOptions& options, bool onConsole);

// Whether the command line asks for the launcher, or is the launcher's
// own call of its side.
bool isGameLaunch(int argc, char** argv);
bool isSideOfGame(int argc, char** argv);

// The launcher: returns the game's exit status (128 + N for a game killed
// by signal N), or a shell's 127 or 126 when the game cannot be started,
// 2 for a command line without the game's command.
int launchGame(int argc, char** argv);

// The helper's side: argv is the launcher's own with --game replaced by
// SIDEOPTION and the game's id. Returns the exit status as runHelper does;
// ended is set when the run ended as it should (q, or with the game), not
// by a failure.
int runBesideGame(int argc, char** argv, bool* ended = nullptr);
