#include "tools/sim/helper.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "engine/helper.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/text.h"
#include "tools/sim/files.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// VOSTREL_LOG, which the helper inherits, names its log: the sim's must be
// that file. The helper runs elsewhere, so it is given the whole path.
bool helperReadsNamedLog(const std::string& named, const std::string& logPath, HelperLaunch& launch,
                         std::string& error)
{
    if (!platform::samePath(named, logPath)) {
        error = "with --helper the console log must be " + named + ", which VOSTREL_LOG names for the helper, not " +
                logPath;
        return false;
    }
    launch.environment.emplace_back(platform::LOGVARIABLE, platform::absoluteText(named));
    return true;
}

// The helper finds the log by its own look-up: the sim's must be the one
// that finds, on Windows the C:\helper.log that the sim makes before it
// starts the helper, elsewhere the one in the Wine prefix it is given.
bool helperReadsDefaultLog(const std::string& logPath, HelperLaunch& launch, std::string& error)
{
    if (platform::reachDefaultLog(logPath, launch.environment))
        return true;
    error = std::string("with --helper the console log must be ") + platform::defaultLogWords() + ", not " +
            logPath;
    return false;
}

bool helperReadsLog(const Settings& settings, HelperLaunch& launch, std::string& error)
{
    if (!settings.namedLog.empty())
        return helperReadsNamedLog(settings.namedLog, settings.logPath, launch, error);
    return helperReadsDefaultLog(settings.logPath, launch, error);
}

}  // namespace

bool planHelper(const std::string& helperPath, const std::string& scriptPath,
                const Settings& settings, HelperLaunch& launch, std::string& error)
{
    launch = HelperLaunch{};
    const fs::path commandFile = fs::absolute(platform::systemPath(settings.cfgPath));
    if (commandFile.filename() != COMMANDFILE) {
        error = std::string("with --helper the command file must be named ") + COMMANDFILE +
                ", as the helper writes it, not " + settings.cfgPath;
        return false;
    }
    if (!helperReadsLog(settings, launch, error))
        return false;
    // The helper runs elsewhere: paths given from here must still find it.
    // A bare name is the system's to look for.
    launch.directory = platform::utf8(commandFile.parent_path());
    const bool bare = !platform::systemPath(helperPath).has_parent_path();
    launch.program = bare ? helperPath : platform::absoluteText(helperPath);
    if (!scriptPath.empty())
        launch.arguments.push_back(platform::absoluteText(scriptPath));
    return true;
}

// What the relay thread and the sim share. The thread keeps it alive, so a
// helper whose output never closes (a program it started holds it) cannot
// leave the thread reading freed memory when the sim moves on.
struct HelperRun::Shared {
    explicit Shared(Output lines) : lines(std::move(lines)) {}

    Output lines;
    platform::ChildProcess child;
    std::mutex mutex;
    std::condition_variable changed;
    bool relayDone = false;
};

HelperRun::HelperRun(Output lines) : shared(std::make_shared<Shared>(std::move(lines))) {}

HelperRun::~HelperRun()
{
    if (shared->child.running())
        shared->child.kill();
    awaitRelay();
}

bool HelperRun::start(const HelperLaunch& launch, std::string& error)
{
    if (!shared->child.start(launch.program, launch.arguments, launch.directory,
                             launch.environment, error)) {
        error = "cannot start the helper " + launch.program + ": " + error;
        return false;
    }
    relayThread = std::thread(relay, shared);
    return true;
}

// Shows the helper's output a line at a time, as it comes.
void HelperRun::relay(std::shared_ptr<Shared> shared)
{
    auto show = [&shared](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        shared->lines.line(line);
    };
    std::string pending;
    char buffer[4096];
    while (const std::size_t got = shared->child.read(buffer, sizeof buffer)) {
        pending.append(buffer, got);
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1)
            show(std::string_view(pending).substr(start, end - start));
        pending.erase(0, start);
    }
    if (!pending.empty())
        show(pending);
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->relayDone = true;
    shared->changed.notify_all();
}

// The helper's last lines come after its end; they are shown before the
// sim says how it ended. An output that stays open is given up after a while.
void HelperRun::awaitRelay()
{
    if (!relayThread.joinable())
        return;
    std::unique_lock<std::mutex> lock(shared->mutex);
    const bool done = shared->changed.wait_for(lock, std::chrono::seconds(2),
                                               [this] { return shared->relayDone; });
    lock.unlock();
    if (done)
        relayThread.join();
    else
        relayThread.detach();
}

std::string HelperRun::ended()
{
    platform::ChildEnd end;
    if (endText.empty() && shared->child.wait(0, end))
        endText = "the helper ended (" + platform::describe(end) + ")";
    return endText;
}

bool HelperRun::finish(int ms, bool endTold, const Output& out, std::FILE* err)
{
    if (!ended().empty()) {
        awaitRelay();
        if (!endTold)
            writeLine(err, "vostrel-sim: " + endText + " before it was sent q");
        return false;
    }
    shared->child.write("q");
    shared->child.closeInput();
    platform::ChildEnd end;
    if (!shared->child.wait(ms, end)) {
        shared->child.kill();
        awaitRelay();
        writeLine(err, "vostrel-sim: the helper did not quit within " + std::to_string(ms) +
                           " ms of its q, so it was ended");
        return false;
    }
    awaitRelay();
    if (end.crashed) {
        writeLine(err, "vostrel-sim: the helper crashed (" + platform::describe(end) + ")");
        return false;
    }
    // The helper's exit status after q is the number of files it closed,
    // which is no error.
    out.line("vostrel-sim: the helper quit at its q, as asked (" + platform::describe(end) +
             ": the files it closed)");
    return true;
}

}  // namespace sim
