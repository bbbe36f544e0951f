#include "engine/game.h"
#include "engine/loop.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    platform::Arguments arguments(argc, argv);
    argc = arguments.count();
    argv = arguments.values();
    if (isGameLaunch(argc, argv))
        return launchGame(argc, argv);
    bool ended = false;
    const bool side = isSideOfGame(argc, argv);
    int status = side ? runBesideGame(argc, argv, &ended) : runHelper(argc, argv, &ended);
    // The player who pressed q (or closed the window) saw the end coming,
    // as one whose game has ended; one who double-clicked the helper and
    // got an error would see its window vanish. Beside the game the
    // launcher is letting go of the window as the side starts.
    if (!ended)
        platform::holdOwnConsole(side ? SIDESETTLEMS : 0);
    return status;
}
