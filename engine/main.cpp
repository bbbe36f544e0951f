#include "engine/loop.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    platform::Arguments arguments(argc, argv);
    bool quit = false;
    int status = runHelper(arguments.count(), arguments.values(), &quit);
    // The player who pressed q (or closed the window) saw the end coming;
    // one who double-clicked the helper and got an error would see its
    // window vanish.
    if (!quit)
        platform::holdOwnConsole();
    return status;
}
