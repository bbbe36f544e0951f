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
    int status = isSideOfGame(argc, argv) ? runBesideGame(argc, argv, &ended)
                                          : runHelper(argc, argv, &ended);
    // The player who pressed q (or closed the window) saw the end coming,
    // as one whose game has ended; one who double-clicked the helper and
    // got an error would see its window vanish.
    if (!ended)
        platform::holdOwnConsole();
    return status;
}
