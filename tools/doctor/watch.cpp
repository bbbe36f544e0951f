// --watch: a log the helper can follow is rewritten in place, so that its
// listing comes first; a log that is only appended to keeps showing the
// helper its oldest values. A log that does not change at all is no fault
// by itself: a game may list its variables only when they change.
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "platform/text.h"
#include "tools/doctor/watch.h"

namespace fs = std::filesystem;

namespace {

// Bytes enough to tell a rewrite from an append in any log a game keeps.
constexpr std::size_t HEAD = 1 << 20;
constexpr auto SAMPLE = std::chrono::milliseconds(50);

struct Snapshot {
    bool present = false;
    long long size = 0;
    std::string head;  // the first bytes, as many as the first snapshot had
    fs::file_time_type written;
};

std::string readHead(std::FILE* file, std::size_t wanted)
{
    std::string bytes(wanted, '\0');
    std::size_t have = 0;
    while (have < wanted) {
        std::size_t got = platform::readAt(file, static_cast<long long>(have), bytes.data() + have, wanted - have);
        if (got == 0)
            break;
        have += got;
    }
    bytes.resize(have);
    return bytes;
}

// Opened anew each time, so a log removed and made again is the new one.
Snapshot take(const std::string& path, std::size_t headBytes)
{
    Snapshot snapshot;
    std::FILE* file = platform::openRegular(path);
    if (file == nullptr)
        return snapshot;
    snapshot.present = true;
    snapshot.size = platform::fileSize(file);
    snapshot.head = readHead(file, headBytes);
    std::fclose(file);
    std::error_code error;
    snapshot.written = fs::last_write_time(platform::systemPath(path), error);
    return snapshot;
}

struct Changes {
    bool rewritten = false;
    long long grownBy = 0;
    bool touched = false;  // written, with the same bytes
    bool goneAtEnd = false;
};

Changes watch(const std::string& path, int seconds)
{
    Changes changes;
    const Snapshot start = take(path, HEAD);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!changes.rewritten && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(SAMPLE);
        const Snapshot now = take(path, start.head.size());
        changes.goneAtEnd = !now.present;
        if (!now.present)
            continue;
        if (now.size < start.size || now.head != start.head || (start.size == 0 && now.size > 0))
            changes.rewritten = true;
        else if (now.size > start.size)
            changes.grownBy = now.size - start.size;
        else if (now.written != start.written)
            changes.touched = true;
    }
    return changes;
}

}  // namespace

void watchLog(Report& report, const std::string& path, int seconds)
{
    const std::string during = "during the " + std::to_string(seconds) + " s";
    report.note("watching the console log for " + std::to_string(seconds) + " s");
    Changes changes = watch(path, seconds);
    if (changes.rewritten)
        report.ok("the console log was rewritten " + during + ": its beginning changed");
    else if (changes.goneAtEnd)
        report.problem("the console log went away " + during + " and has not come back");
    else if (changes.grownBy > 0)
        report.problem("the console log was only appended to " + during + ": its earlier bytes stayed and it grew by " +
                       counted(changes.grownBy, "byte") +
                       "; the helper reads the first listing only, so it never sees a new value: the log must be "
                       "rewritten");
    else if (changes.touched)
        report.note("the console log was written " + during + ", with the same bytes as before");
    else
        report.note("the console log did not change " + during +
                    ": to see how the game writes it, make the game list its console variables (pull the "
                    "trigger) while the doctor watches");
}
