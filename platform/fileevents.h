// Seeing other processes use a file: its reads and its writes. On Linux
// fileevents_posix.cpp watches the file's directory with inotify (so the
// file may be missing, removed or made anew); elsewhere nothing is seen
// (fileevents_windows.cpp) and callers fall back to time limits and
// modification stamps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class FileEvents {
public:
    FileEvents();
    ~FileEvents();
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    // Events are seen on this system, and every watch is still in place.
    bool available() const;

    enum class Kind { Reads, Writes };
    // Starts counting one kind of event of one file. Returns its id, or -1.
    int watch(const std::string& path, Kind kind);

    // Takes in the events that are waiting, without blocking.
    void drain();
    // Waits at most maxMs milliseconds for an event, then takes them in.
    void wait(int maxMs);

    // Counts since the watch began. Back-to-back events of one kind may be
    // merged by the system, so a count is never more than what happened:
    // n reads counted means at least n reads took place.
    std::uint64_t reads(int id) const
    {
        return id >= 0 && id < static_cast<int>(targets.size()) ? targets[id].reads : 0;
    }
    // Writes and truncations; a removal, creation or rename counts as two.
    std::uint64_t writes(int id) const
    {
        return id >= 0 && id < static_cast<int>(targets.size()) ? targets[id].writes : 0;
    }

private:
    struct Target {
        int wd = -1;
        std::string name;
        std::uint64_t reads = 0;
        std::uint64_t writes = 0;
    };

    int fd = -1;
    bool lost = false;
    std::vector<Target> targets;
};

}  // namespace platform
