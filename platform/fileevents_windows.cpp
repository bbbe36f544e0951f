// Windows side of the file events: none are seen, so callers go by time
// limits and modification stamps. fileevents_posix.cpp uses inotify.
#include "platform/fileevents.h"

#include <chrono>
#include <thread>

namespace platform {

FileEvents::FileEvents() = default;
FileEvents::~FileEvents() = default;

bool FileEvents::available() const
{
    return false;
}

int FileEvents::watch(const std::string&, Kind)
{
    return -1;
}

void FileEvents::drain() {}

void FileEvents::wait(int maxMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(maxMs > 0 ? maxMs : 0));
}

}  // namespace platform
