// vostrel-doctor [--watch SECONDS] [SCRIPT]: says why the helper does
// nothing. Exit status 0 when no problem was found, 1 otherwise, 2 on a
// usage error.
#include "tools/doctor/doctor.h"

int main(int argc, char** argv)
{
    return runDoctor(argc, argv);
}
