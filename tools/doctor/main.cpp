// vostrel-doctor [--watch SECONDS] [SCRIPT]: says why the helper does
// nothing. Exit status 0 when no problem was found, 1 otherwise, 2 on a
// usage error.
#include "platform/platform.h"
#include "tools/doctor/doctor.h"

int main(int argc, char** argv)
{
    platform::Arguments arguments(argc, argv);
    int status = runDoctor(arguments.count(), arguments.values());
    // Double-clicked, its window would close before the findings are read.
    platform::holdOwnConsole();
    return status;
}
