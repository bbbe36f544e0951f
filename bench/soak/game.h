// The helper and the files it shares with the game, as the soak's game
// sees them: the helper's console lines, the console log it keeps and
// renews, and the command file it waits on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/harness/child.h"
#include "bench/harness/files.h"
#include "bench/soak/soak.h"
#include "tools/sim/variables.h"

namespace soak {

// Starts the helper in work on soak.vsq. Standard output goes to a file,
// never a pipe: under Wine a pipe write may be dropped on a loaded
// machine, and the soak counts the helper's lines.
harness::Child startHelper(const Settings& settings, const fs::path& work, const fs::path& prefix);

// Fails when the helper has ended by itself.
void checkRunning(harness::Child& helper);

// The helper's console lines, read from its output file as they come.
class HelperLines {
public:
    explicit HelperLines(const fs::path& path) : file(path) {}

    void take();

    long reopens = 0;
    long started = 0;      // banners
    long failures = 0;     // lines that report a failure
    std::string firstFailure;
    std::vector<long> labelPlaces;  // every "Label found: answer at P", in order

private:
    void see(std::string_view line);

    harness::HeldFile file;
    std::string pending;
};

// Every version of the log has the same size, so each is written in place
// with one write and a reader sees it whole.
std::string listing(const sim::Variables& variables);

// The log as the game keeps it, and how often the helper has read it: every
// read of the file the game writes now is counted through inotify. Reads in
// quick succession may be counted as one, never one as more.
class GameLog {
public:
    explicit GameLog(const fs::path& directory) : directory(directory) {}

    fs::path path() const { return directory / name; }

    void create(const std::string& bytes, const std::string& as);
    void write(const std::string& bytes);
    // Writes the same bytes again: a change the helper wakes for.
    void touch();

    // The game restarts and makes its log anew, in one of three ways.
    enum class Renewal { DeleteAndCreate, RenameOver, LetterCase };
    void renew(Renewal how);

    // Waits until the helper has begun reading the log after this call:
    // a refresh reads it at most seven times, so of eight reads seen after
    // now the eighth belongs to a refresh that began after now, and saw what
    // the log holds now. A helper asleep is woken by touching the log.
    bool awaitFreshRead(milliseconds patience);

private:
    void holdOpen();

    fs::path directory;
    std::string name = "helper.log";
    std::string content;
    std::unique_ptr<harness::GameFile> file;
    harness::Notices reads;
};

// What a flip's pass writes into the command file.
std::string answerTo(long flip);

class CommandFile {
public:
    explicit CommandFile(const fs::path& path);

    std::string content() { return file.content(); }

    enum class Answer { Right, Wrong, None };
    // Waits for a pass's complete answer other than `before`: the flip's own,
    // or another (the pass ran lines it should not have).
    Answer await(const std::string& expected, const std::string& before, milliseconds patience,
                 std::string& got);

private:
    harness::HeldFile file;
    harness::Notices writes;
};

}  // namespace soak
