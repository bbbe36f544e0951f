// An evening against the real helper, in minutes: this program plays the
// game (Linux only: inotify and /proc; the Windows build is run under Wine).
//
// - Flips, one after the other as fast as the helper answers. Each flip's
//   joyadvaxisx carries its number; the script answers with set #2 #1 and
//   set #0 0 in the command file and appends the number to a slot file
//   opened with a:, running read, cache, if and send on the way. The game
//   then executes the command file: its log shows joyadvanced 0 again.
// - Every 30 s (--renew-every) the game makes its log anew, taking turns: deleted and
//   created, a new file renamed over it, and (with --case) deleted and made
//   under another letter case. The helper must say "Console log reopened."
//   and answer the next flip from the new file.
// - Every 45 s (--save-every) the player saves the script by rename with a line added
//   before its label. The next pass must print the label's new place and
//   jump to it: a jump to the old place runs a line that spoils the answer.
// - At the start, every minute and at the end it samples the helper's
//   resident set and open files: descriptors, and under Wine also the
//   Windows handles, counted by HANDLES (a Windows program) when given.
// - At the end the helper gets q, and the slot file must hold one line per
//   flip, in order; the command file the last flip's answer.
//
// Prints a table and, as its last line,
//   soak: flips N, answered N, lost L, doubled D, reopens R, saves S, rss A->B KB, files C->D
// and exits 1 when anything was lost or doubled, a reopen or a save was not
// followed, the helper reported a failure, or memory or open files grew
// beyond their bounds; 2 for a wrong command line.
//
//     vostrel-soak [--wine WINE [--handles HANDLES]] [--case] [--rss-bound KB] [--files-bound N]
//                  [--renew-every S] [--save-every S] [--seconds S] HELPER
//
// With --wine, HELPER is a Windows program run by WINE in the prefix that
// WINEPREFIX names (initialised, its server running); natively the prefix
// is a directory of its own. --rss-bound 0 leaves memory unchecked (a
// sanitizer keeps freed memory on purpose).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/sim/commandfile.h"
#include "tools/sim/console.h"
#include "tools/sim/variables.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

pid_t helperPid = -1;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "vostrel-soak: %s\n", what.c_str());
    if (helperPid > 0)
        kill(helperPid, SIGKILL);
    std::exit(1);
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void writeWhole(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out)
        fail("cannot write " + path.string());
}

std::string readWhole(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

// ---- settings ----------------------------------------------------------

struct Settings {
    std::string helper;
    std::string wine;     // empty: a native helper
    std::string handles;  // a Windows program that counts the helper's handles
    bool letterCase = false;
    double seconds = 600;
    double renewEvery = 30;
    double saveEvery = 45;
    long rssBoundKb = 256;
    long filesBound = 0;
    // How long the helper may take for one step, however loaded the machine.
    milliseconds patience{30000};
};

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: vostrel-soak [--wine WINE [--handles HANDLES]] [--case] [--rss-bound KB]\n"
                 "                    [--files-bound N] [--renew-every S] [--save-every S] [--seconds S] HELPER\n");
    std::exit(2);
}

long number(const char* text)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0)
        usage();
    return value;
}

Settings parseSettings(int argc, char** argv)
{
    Settings settings;
    int at = 1;
    auto value = [&]() -> const char* {
        if (at + 1 >= argc)
            usage();
        return argv[++at];
    };
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        std::string option = argv[at];
        if (option == "--wine")
            settings.wine = value();
        else if (option == "--handles")
            settings.handles = fs::absolute(value()).string();
        else if (option == "--case")
            settings.letterCase = true;
        else if (option == "--seconds")
            settings.seconds = static_cast<double>(number(value()));
        else if (option == "--renew-every")
            settings.renewEvery = static_cast<double>(number(value()));
        else if (option == "--save-every")
            settings.saveEvery = static_cast<double>(number(value()));
        else if (option == "--rss-bound")
            settings.rssBoundKb = number(value());
        else if (option == "--files-bound")
            settings.filesBound = number(value());
        else
            usage();
    }
    if (at + 1 != argc || settings.seconds < 1 || settings.renewEvery < 1 || settings.saveEvery < 1 || (!settings.handles.empty() && settings.wine.empty()))
        usage();
    settings.helper = fs::absolute(argv[at]).string();
    return settings;
}

// ---- the helper ----------------------------------------------------------

struct Helper {
    pid_t pid = -1;
    int keys = -1;  // its standard input
};

// Standard output goes to a file, never a pipe: under Wine a pipe write may
// be dropped on a loaded machine, and the soak counts the helper's lines.
Helper startHelper(const Settings& settings, const fs::path& work, const fs::path& prefix)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe");
    std::vector<std::string> words;
    if (!settings.wine.empty())
        words.push_back(settings.wine);
    words.push_back(settings.helper);
    words.push_back("soak.vsq");
    pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        int out = open((work / "helper.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((work / "helper.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(work.c_str()) != 0)
            _exit(126);
        dup2(ends[0], STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Only what the helper opens itself is counted as its open files.
        close_range(3, ~0U, 0);
        setenv("WINEPREFIX", prefix.c_str(), 1);
        // The helper must read the log this program writes, not one of the player's.
        unsetenv("VOSTREL_LOG");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[0]);
    helperPid = pid;
    return Helper{pid, ends[1]};
}

void checkRunning(const Helper& helper)
{
    int status = 0;
    if (waitpid(helper.pid, &status, WNOHANG) == helper.pid) {
        helperPid = -1;
        fail(WIFSIGNALED(status) ? "the helper was ended by signal " + std::to_string(WTERMSIG(status))
                                 : "the helper ended early, exit status " + std::to_string(WEXITSTATUS(status)));
    }
}

// q, then its exit status (the number of files it closed); -1 if it had to
// be ended.
int quitHelper(Helper& helper, milliseconds patience)
{
    if (write(helper.keys, "q", 1) != 1)
        kill(helper.pid, SIGTERM);
    close(helper.keys);
    Clock::time_point giveUp = Clock::now() + patience;
    int status = 0;
    while (waitpid(helper.pid, &status, WNOHANG) != helper.pid) {
        if (Clock::now() > giveUp) {
            kill(helper.pid, SIGKILL);
            waitpid(helper.pid, &status, 0);
            helperPid = -1;
            return -1;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    helperPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The helper's console lines, read from its output file as they come.
class HelperLines {
public:
    explicit HelperLines(const fs::path& path) : path(path) {}

    void take()
    {
        if (fd < 0 && (fd = open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
            return;
        char buffer[65536];
        ssize_t got;
        while ((got = pread(fd, buffer, sizeof buffer, offset)) > 0) {
            offset += got;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            see(std::string_view(pending).substr(start, end - start));
        pending.erase(0, start);
    }

    long reopens = 0;
    long started = 0;      // banners
    long failures = 0;     // lines that report a failure
    std::string firstFailure;
    std::vector<long> labelPlaces;  // every "Label found: answer at P", in order

private:
    void see(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line == "Console log reopened.")
            ++reopens;
        else if (line.starts_with("Vostrel Helper Running"))
            ++started;
        else if (line.starts_with("Label found: answer at "))
            labelPlaces.push_back(std::atol(line.data() + 23));
        else if (line.find("failure") != std::string_view::npos || line.find("Error") != std::string_view::npos) {
            if (failures++ == 0)
                firstFailure = line;
        }
    }

    fs::path path;
    int fd = -1;
    off_t offset = 0;
    std::string pending;
};

// ---- the game's console log ----------------------------------------------

// Every version of the log has the same size, so each is written in place
// with one write and a reader sees it whole.
std::string listing(const sim::Variables& variables)
{
    std::string log;
    for (const sim::Variable& variable : variables.all()) {
        std::string line = sim::listingLine(variable.name, variable.value);
        line.resize(40, ' ');
        log += line + "\r\n";
    }
    return log;
}

// The log as the game keeps it, and how often the helper has read it: every
// read of the file the game writes now is counted through inotify. Reads in
// quick succession may be counted as one, never one as more.
class GameLog {
public:
    explicit GameLog(const fs::path& directory) : directory(directory), events(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (events < 0)
            fail("inotify_init1");
    }

    fs::path path() const { return directory / name; }

    void create(const std::string& bytes, const std::string& as)
    {
        name = as;
        writeWhole(path(), bytes);
        holdOpen();
    }

    void write(const std::string& bytes)
    {
        content = bytes;
        touch();
    }

    // Writes the same bytes again: a change the helper wakes for.
    void touch()
    {
        if (pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
            fail("cannot write the console log: " + std::string(std::strerror(errno)));
    }

    // The game restarts and makes its log anew, in one of three ways.
    enum class Renewal { DeleteAndCreate, RenameOver, LetterCase };
    void renew(Renewal how)
    {
        close(fd);
        if (how == Renewal::RenameOver) {
            writeWhole(directory / "helper.log.new", content);
            fs::rename(directory / "helper.log.new", path());
        } else {
            fs::remove(path());
            if (how == Renewal::LetterCase)
                name = nextCase(name);
            writeWhole(path(), content);
        }
        holdOpen();
    }

    // Waits until the helper has begun reading the log after this call:
    // a refresh reads it at most seven times, so of eight reads seen after
    // now the eighth belongs to a refresh that began after now, and saw what
    // the log holds now. A helper asleep is woken by touching the log.
    bool awaitFreshRead(milliseconds patience)
    {
        drain();
        Clock::time_point giveUp = Clock::now() + patience;
        long seen = 0;
        while (seen < 8) {
            if (Clock::now() > giveUp)
                return false;
            struct pollfd ready = {events, POLLIN, 0};
            if (poll(&ready, 1, 2) > 0)
                seen += drain();
            if (seen < 8)
                touch();
        }
        return true;
    }

private:
    static std::string nextCase(const std::string& name)
    {
        return name == "HELPER.LOG" ? "Helper.log" : name == "Helper.log" ? "helper.log" : "HELPER.LOG";
    }

    void holdOpen()
    {
        fd = open(path().c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            fail("cannot open " + path().string());
        if (watch >= 0)
            inotify_rm_watch(events, watch);
        watch = inotify_add_watch(events, path().c_str(), IN_ACCESS);
        if (watch < 0)
            fail("cannot watch " + path().string());
        drain();
    }

    // Reads of the file written now; events of a file made anew since are
    // not its own.
    long drain()
    {
        alignas(inotify_event) char buffer[4096];
        long reads = 0;
        ssize_t got;
        while ((got = read(events, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->wd == watch && (event->mask & IN_ACCESS))
                    ++reads;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return reads;
    }

    fs::path directory;
    std::string name = "helper.log";
    std::string content;
    int fd = -1;
    int events;
    int watch = -1;
};

// ---- the command file --------------------------------------------------

std::string answerTo(long flip)
{
    return "joyadvaxisy " + std::to_string(flip) + "\r\njoyadvanced 0\r\n";
}

class CommandFile {
public:
    explicit CommandFile(const fs::path& path) : events(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        writeWhole(path, "");
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (events < 0 || fd < 0 || inotify_add_watch(events, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE) < 0)
            fail("cannot watch " + path.string());
    }

    std::string content() const { return readWhole(fd); }

    enum class Answer { Right, Wrong, None };
    // Waits for a pass's complete answer other than `before`: the flip's own,
    // or another (the pass ran lines it should not have).
    Answer await(const std::string& expected, const std::string& before, milliseconds patience,
                 std::string& got)
    {
        Clock::time_point giveUp = Clock::now() + patience;
        for (;;) {
            got = content();
            if (got == expected)
                return Answer::Right;
            if (got != before && got.ends_with("joyadvanced 0\r\n"))
                return Answer::Wrong;
            if (Clock::now() > giveUp)
                return Answer::None;
            struct pollfd ready = {events, POLLIN, 0};
            poll(&ready, 1, 100);
            alignas(inotify_event) char buffer[4096];
            while (read(events, buffer, sizeof buffer) > 0) {
            }
        }
    }

private:
    int events;
    int fd;
};

// ---- the script ------------------------------------------------------------

// A jump to where the label was before a save lands on the line that spoils
// the answer, or on a save line before it: every save line is as long as
// the label's line and that line together, so such a jump always lands at
// the start of a line.
const char* const saveLine = ";;; saved, moved ;\r\n";
static_assert(std::string_view(";;; saved, moved ;\r\n").size() ==
              std::string_view("set #2 -1\r\n").size() + std::string_view(":answer\r\n").size());

std::string scriptVersion(int saves)
{
    std::string script = "; soak: every flip answered once, with its own number\r\ngoto answer\r\n";
    for (int k = 0; k < saves; ++k)
        script += saveLine;
    script += "set #2 -1\r\n:answer\r\n";
    return script;
}

// After the label, every kind of statement runs in every pass; only the
// answer and the slot line reach files.
std::string scriptText(int saves)
{
    return scriptVersion(saves) +
           "read #7 sv_soak\r\n"
           "cache #8 #1+1\r\n"
           "if #8 = 0\r\n"
           "set #2 -2\r\n"
           "endif\r\n"
           "send flip #1, [#7] is #7\r\n"
           "set #2 #1\r\n"
           "open #1 a:soak-slot.txt\r\n"
           "1 #1\r\n"
           "set #0 0\r\n";
}

long labelPlace(int saves)
{
    return static_cast<long>(scriptVersion(saves).size());
}

// ---- samples ------------------------------------------------------------

struct Sample {
    double seconds = 0;
    long flips = 0;
    long rssKb = -1;
    long descriptors = -1;
    long handles = -1;  // Windows handles, when counted
};

long rssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

long descriptors(pid_t pid)
{
    std::error_code error;
    long count = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != fs::directory_iterator(); it.increment(error))
        ++count;
    return error ? -1 : count;
}

// The least of a few looks: Wine's threads open a descriptor now and then
// for a moment.
long steadyDescriptors(pid_t pid)
{
    long least = -1;
    for (int look = 0; look < 5; ++look) {
        long count = descriptors(pid);
        if (count >= 0 && (least < 0 || count < least))
            least = count;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return least;
}

// HANDLES prints "PID COUNT" for every process of the helper's name in the
// prefix; exactly one is expected.
long windowsHandles(const Settings& settings, const fs::path& prefix)
{
    std::string command = "WINEPREFIX='" + prefix.string() + "' '" + settings.wine + "' '" + settings.handles +
                          "' vostrel-helper.exe 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    long found = -1, pid = 0, count = 0, processes = 0;
    while (std::fscanf(pipe, "%ld %ld", &pid, &count) == 2) {
        found = count;
        ++processes;
    }
    pclose(pipe);
    return processes == 1 ? found : -1;
}

Sample sample(const Helper& helper, const Settings& settings, const fs::path& prefix, double seconds,
              long flips)
{
    Sample taken{seconds, flips, rssKb(helper.pid), steadyDescriptors(helper.pid), -1};
    if (!settings.handles.empty())
        taken.handles = windowsHandles(settings, prefix);
    return taken;
}

// ---- the evening ----------------------------------------------------------

struct Tally {
    long flips = 0;
    long answered = 0;
    long wrong = 0;        // answered, but not with its own answer
    long unanswered = 0;
    long renewals = 0;
    long renewalsFollowed = 0;
    long saves = 0;
    long savesFollowed = 0;
    std::vector<std::string> faults;
    std::vector<Sample> samples;
    int exitStatus = -1;  // after q: the number of files the helper closed
};

class Evening {
public:
    Evening(const Settings& settings, const fs::path& work, const fs::path& prefix)
        : settings(settings), work(work), prefix(prefix), log(prefix / "drive_c"),
          commands(work / "writescript.cfg"), lines(work / "helper.out")
    {
    }

    Tally run();

private:
    void startUp();
    void flip();
    void gameExecutes(const std::string& answer);
    void renew();
    void save();
    bool followedSave();
    void note(const std::string& fault);
    void awaitLines(const std::function<bool()>& done, milliseconds patience);

    const Settings& settings;
    fs::path work;
    fs::path prefix;
    GameLog log;
    CommandFile commands;
    HelperLines lines;
    Helper helper;
    sim::GameConsole game;
    Tally tally;
    int scriptSaves = 0;
    long reopensBefore = 0;
    std::optional<std::size_t> saveCheck;  // label lines seen before the last save, until checked
    int lostInARow = 0;
    bool lastRight = false;  // the last flip was answered with its own answer
};

void Evening::note(const std::string& fault)
{
    if (tally.faults.size() < 20)
        tally.faults.push_back(fault);
}

void Evening::awaitLines(const std::function<bool()>& done, milliseconds patience)
{
    Clock::time_point giveUp = Clock::now() + patience;
    for (lines.take(); !done() && Clock::now() < giveUp; lines.take()) {
        checkRunning(helper);
        std::this_thread::sleep_for(milliseconds(1));
    }
}

void Evening::startUp()
{
    // Left by a run that failed, in a prefix that is kept.
    for (const char* name : {"helper.log", "HELPER.LOG", "Helper.log", "helper.log.new"})
        fs::remove(prefix / "drive_c" / name);
    writeWhole(work / "soak.vsq", scriptText(0));
    game.variables().set("joyadvaxisx", 1);
    game.variables().set("sv_soak", 5);  // for the script's read
    log.create(listing(game.variables()), "helper.log");
    log.write(listing(game.variables()));
    helper = startHelper(settings, work, prefix);
    awaitLines([this] { return lines.started > 0 && !lines.labelPlaces.empty(); }, settings.patience);
    if (lines.started == 0 || lines.labelPlaces.empty() || lines.labelPlaces.back() != labelPlace(0))
        fail("the helper did not start as it should; see " + (work / "helper.out").string());
    if (!log.awaitFreshRead(settings.patience))
        fail("the helper does not read the console log");
}

// joyadvanced to 1: the one byte that changes, so no read sees half of it.
void Evening::flip()
{
    const long number = ++tally.flips;
    const std::string before = commands.content();
    game.variables().set("joyadvanced", 1);
    log.write(listing(game.variables()));
    std::string got;
    CommandFile::Answer answer = commands.await(answerTo(number), before, settings.patience, got);
    checkRunning(helper);
    lastRight = answer == CommandFile::Answer::Right;
    if (answer == CommandFile::Answer::Right) {
        ++tally.answered;
        lostInARow = 0;
    } else if (answer == CommandFile::Answer::Wrong) {
        ++tally.wrong;
        note("flip " + std::to_string(number) + " was answered with \"" + sim::completeLines(got).front() + "...\"");
    } else {
        ++tally.unanswered;
        ++lostInARow;
        note("flip " + std::to_string(number) + " was not answered");
    }
    if (saveCheck && followedSave())
        ++tally.savesFollowed;
    saveCheck.reset();
    gameExecutes(got);
}

// The game runs the command file: the log shows joyadvanced 0 again, and
// the next flip's number is listed with it.
void Evening::gameExecutes(const std::string& answer)
{
    for (const std::string& command : sim::completeLines(answer))
        game.execute(command);
    game.variables().set("joyadvanced", 0);
    game.variables().set("joyadvaxisx", static_cast<std::int32_t>(tally.flips + 1));
    log.write(listing(game.variables()));
    if (!log.awaitFreshRead(settings.patience))
        fail("the helper stopped reading the console log");
}

// The pass after a save printed the label's new place, as a label that moved
// is reported, and ran the answer; a jump to the old place would have spoilt it.
bool Evening::followedSave()
{
    const long place = labelPlace(scriptSaves);
    auto printed = [&] {
        return std::find(lines.labelPlaces.begin() + static_cast<long>(*saveCheck), lines.labelPlaces.end(),
                         place) != lines.labelPlaces.end();
    };
    awaitLines(printed, milliseconds(2000));
    if (!printed()) {
        note("save " + std::to_string(scriptSaves) + ": no \"Label found: answer at " + std::to_string(place) + "\"");
        return false;
    }
    if (!lastRight) {
        note("save " + std::to_string(scriptSaves) + ": the pass after it did not answer");
        return false;
    }
    return true;
}

void Evening::save()
{
    lines.take();
    saveCheck = lines.labelPlaces.size();
    ++tally.saves;
    ++scriptSaves;
    writeWhole(work / "soak.vsq.new", scriptText(scriptSaves));
    fs::rename(work / "soak.vsq.new", work / "soak.vsq");
}

void Evening::renew()
{
    static const GameLog::Renewal turns[] = {GameLog::Renewal::DeleteAndCreate, GameLog::Renewal::RenameOver,
                                             GameLog::Renewal::LetterCase};
    const long kinds = settings.letterCase ? 3 : 2;
    const GameLog::Renewal how = turns[tally.renewals % kinds];
    ++tally.renewals;
    lines.take();
    reopensBefore = lines.reopens;
    log.renew(how);
    awaitLines([this] { return lines.reopens > reopensBefore; }, settings.patience);
    if (lines.reopens > reopensBefore)
        ++tally.renewalsFollowed;
    else
        note("the log made anew (" + log.path().filename().string() + ") was not reopened");
    if (!log.awaitFreshRead(settings.patience))
        fail("the helper does not read the console log made anew");
}

Tally Evening::run()
{
    startUp();
    const Clock::time_point start = Clock::now();
    const double warmUp = std::min(5.0, settings.seconds / 10);
    double nextRenewal = settings.renewEvery, nextSave = settings.saveEvery, nextSample = 60;
    bool started = false;
    while (secondsSince(start) < settings.seconds && lostInARow < 3) {
        const double now = secondsSince(start);
        if (!started && now >= warmUp) {
            tally.samples.push_back(sample(helper, settings, prefix, now, tally.flips));
            started = true;
        }
        if (now >= nextRenewal) {
            renew();
            nextRenewal += settings.renewEvery;
        }
        if (now >= nextSave) {
            save();
            nextSave += settings.saveEvery;
        }
        if (now >= nextSample) {
            tally.samples.push_back(sample(helper, settings, prefix, now, tally.flips));
            nextSample += 60;
        }
        flip();
    }
    if (lostInARow >= 3)
        note("the evening was broken off: three flips in a row went unanswered");
    if (!started)
        tally.samples.push_back(sample(helper, settings, prefix, secondsSince(start), tally.flips));
    tally.samples.push_back(sample(helper, settings, prefix, secondsSince(start), tally.flips));

    lines.take();
    if (lines.reopens != tally.renewalsFollowed)
        note(std::to_string(lines.reopens) + " \"Console log reopened.\" for " + std::to_string(tally.renewals) +
             " logs made anew");
    if (lines.failures > 0)
        note(std::to_string(lines.failures) + " lines of the helper report a failure, the first: \"" +
             lines.firstFailure + "\"");
    const std::string last = commands.content();
    if (last != answerTo(tally.flips))
        note("the command file does not hold the last flip's answer");
    tally.exitStatus = quitHelper(helper, settings.patience);
    if (tally.exitStatus < 0)
        note("the helper did not quit on q");
    return tally;
}

// ---- the verdict ------------------------------------------------------------

struct SlotCount {
    long lost = 0;
    long doubled = 0;
    long outOfOrder = 0;
};

// One line per flip, in order: each number missing is lost, each line more
// than one per flip is doubled.
SlotCount countSlot(const fs::path& path, long flips)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<long> seen(static_cast<std::size_t>(flips) + 1, 0);
    SlotCount count;
    long previous = 0;
    std::string line;
    while (std::getline(in, line)) {
        char* end = nullptr;
        long n = std::strtol(line.c_str(), &end, 10);
        if (end == line.c_str() || (*end != '\r' && *end != '\0') || n < 1 || n > flips) {
            ++count.doubled;
            continue;
        }
        if (seen[static_cast<std::size_t>(n)]++ > 0)
            ++count.doubled;
        else if (n < previous)
            ++count.outOfOrder;
        previous = n;
    }
    for (long n = 1; n <= flips; ++n)
        count.lost += seen[static_cast<std::size_t>(n)] == 0;
    return count;
}

long files(const Sample& sample)
{
    return sample.handles >= 0 ? sample.handles : sample.descriptors;
}

void printSamples(const std::vector<Sample>& samples, bool handles)
{
    std::printf("%9s %9s %12s %12s", "seconds", "flips", "rss KB", "descriptors");
    if (handles)
        std::printf(" %9s", "handles");
    std::printf("\n");
    for (const Sample& s : samples) {
        std::printf("%9.0f %9ld %12ld %12ld", s.seconds, s.flips, s.rssKb, s.descriptors);
        if (handles)
            std::printf(" %9ld", s.handles);
        std::printf("\n");
    }
}

int verdict(const Settings& settings, const Tally& tally, const SlotCount& slot)
{
    const Sample& first = tally.samples.front();
    const Sample& last = tally.samples.back();
    const bool handles = !settings.handles.empty();
    printSamples(tally.samples, handles);
    const long lost = std::max(slot.lost, tally.unanswered + tally.wrong);
    std::vector<std::string> faults = tally.faults;
    if (slot.outOfOrder > 0)
        faults.push_back(std::to_string(slot.outOfOrder) + " lines of the slot file out of order");
    if (settings.rssBoundKb > 0 && last.rssKb - first.rssKb > settings.rssBoundKb)
        faults.push_back("memory grew by more than " + std::to_string(settings.rssBoundKb) + " KB");
    if (files(first) < 0 || files(last) < 0)
        faults.push_back("open files could not be counted");
    else if (files(last) - files(first) > settings.filesBound)
        faults.push_back("open files grew by more than " + std::to_string(settings.filesBound));
    if (handles && last.descriptors - first.descriptors > settings.filesBound)
        faults.push_back("descriptors grew by more than " + std::to_string(settings.filesBound));

    std::printf("\n");
    std::printf("%-22s %ld\n", "flips", tally.flips);
    std::printf("%-22s %ld\n", "answered", tally.answered);
    std::printf("%-22s %ld (unanswered %ld, answered wrongly %ld, missing from the slot file %ld)\n", "lost",
                lost, tally.unanswered, tally.wrong, slot.lost);
    std::printf("%-22s %ld\n", "doubled", slot.doubled);
    std::printf("%-22s %ld of %ld logs made anew\n", "reopens seen", tally.renewalsFollowed, tally.renewals);
    std::printf("%-22s %ld of %ld\n", "script saves followed", tally.savesFollowed, tally.saves);
    std::printf("%-22s %ld -> %ld KB (bound +%ld KB%s)\n", "rss", first.rssKb, last.rssKb, settings.rssBoundKb,
                settings.rssBoundKb > 0 ? "" : ": not checked");
    std::printf("%-22s %ld -> %ld (%s; bound +%ld)\n", "open files", files(first), files(last),
                handles ? "Windows handles" : "descriptors", settings.filesBound);
    std::printf("%-22s %d\n", "exit status after q", tally.exitStatus);
    for (const std::string& fault : faults)
        std::printf("fault: %s\n", fault.c_str());
    const bool failed = !faults.empty() || lost > 0 || slot.doubled > 0 ||
                        tally.renewalsFollowed != tally.renewals || tally.savesFollowed != tally.saves;
    std::printf("soak: flips %ld, answered %ld, lost %ld, doubled %ld, reopens %ld, saves %ld, rss %ld->%ld KB, "
                "files %ld->%ld\n",
                tally.flips, tally.answered, lost, slot.doubled, tally.renewalsFollowed, tally.savesFollowed,
                first.rssKb, last.rssKb, files(first), files(last));
    std::fflush(stdout);
    return failed ? 1 : 0;
}

fs::path makeWork()
{
    std::string pattern = (fs::temp_directory_path() / "vostrel-soak-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    return pattern;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings = parseSettings(argc, argv);
    fs::path work = makeWork();
    fs::path prefix = work / "prefix";
    if (!settings.wine.empty()) {
        const char* given = std::getenv("WINEPREFIX");
        if (given == nullptr)
            fail("--wine needs WINEPREFIX");
        prefix = fs::absolute(given);
    }
    fs::create_directories(prefix / "drive_c");
    Tally tally = Evening(settings, work, prefix).run();
    SlotCount slot = countSlot(work / "soak-slot.txt", tally.flips);
    int status = verdict(settings, tally, slot);
    if (status == 0)
        fs::remove_all(work);
    else
        std::fprintf(stderr, "vostrel-soak: the soak's files are kept in %s\n", work.c_str());
    return status;
}
