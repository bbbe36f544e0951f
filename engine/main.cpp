#include "engine/loop.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    platform::Arguments arguments(argc, argv);
    return runHelper(arguments.count(), arguments.values());
}
