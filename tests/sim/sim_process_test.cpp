// vostrel-sim run as a process, with the test playing the helper's side:
// it writes the command file as the helper's passes do and reads the log.
// Every run has a time limit; a run that overstays it is killed and fails.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Runs the real vostrel-sim in a scratch directory and judges it by its exit status, its output
// and the log it writes. SimRun starts the process and makes sure that it ends; the SimProcess
// fixture owns the directory and plays the helper by hand through startPass and append.
// SimBesideHelper instead lets the sim start a shell script as its helper, and RefreshReader reads
// the log from a thread of its own. A test that writes commands first starts the sim, waits for
// the log, writes, and then calls finish before it compares the results.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Longer than the longest single wait given to a scenario, 15000 ms, so that such a step can time
// out and be named by the sim before the test kills the run.
constexpr int runLimitMs = 20000;

// A file that is not there gives an empty string, so a poll may ask before the sim has made it.
// Binary mode keeps each \r\n as written.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary: it is closed, and the content handed over, before the function
// returns.
void writeAll(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Polls a condition until it holds or the limit passes.
bool eventually(const std::function<bool()>& condition, int limitMs = 10000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    // The condition is tried at least once and not again after it has held. finish() relies on
    // this, as its condition reaps the child and a second waitpid would find none.
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int occurrences(const std::string& text, const std::string& piece)
{
    int found = 0;
    // Goes on one character after each match, so matches may overlap: in "\r\nA\r\nA\r\n" the
    // piece "\r\nA\r\n" is found twice, though both share a line end.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++found;
    return found;
}

// One run of vostrel-sim in its own directory, which is also its working
// directory: stdout and stderr go to files there, stdin comes from a file
// (or /dev/null). HOME and WINEPREFIX point into the directory, so a run
// never touches a real Wine prefix.
class SimRun {
public:
    SimRun(const fs::path& dir, std::vector<std::string> args, const char* input = nullptr,
           std::map<std::string, std::string> env = {})
        : dir(dir)
    {
        // emplace leaves a value the caller gave, so a test can set its own WINEPREFIX or PATH.
        env.emplace("HOME", dir.string());
        env.emplace("WINEPREFIX", (dir / "unused-prefix").string());
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string setting = *entry;
            // Inherited settings that env replaces are left out, so that no name stands twice in
            // the child's environment.
            if (env.count(setting.substr(0, setting.find('='))) == 0)
                environment.push_back(setting);
        }
        for (const auto& [name, value] : env)
            environment.push_back(name + "=" + value);
        if (input != nullptr)
            writeAll(dir / "stdin.txt", input);
        // The program's path comes first, as argv[0], and is also what runChild executes.
        args.insert(args.begin(), VOSTREL_SIM_PATH);

        // The arguments, the environment and the input file are ready before the fork; the child
        // has only to open its files and execute. runChild never returns, so the test goes on in
        // the parent alone.
        pid = fork();
        if (pid == 0)
            runChild(args, environment, input != nullptr);
    }

    // Takes effect when a test leaves before finish(), as a failed ASSERT does. After finish() the
    // child has been reaped and its process id may belong to another process, so nothing is killed
    // then.
    ~SimRun()
    {
        if (pid > 0 && !finished) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // The exit status, or -1 when the run had to be killed at the limit.
    int finish(int limitMs = runLimitMs)
    {
        int status = 0;
        // With WNOHANG waitpid gives 0 while the child runs and its process id once it has ended,
        // which also reaps it. finish() can therefore be called once for a run.
        const bool ended = eventually(
            [&] { return waitpid(pid, &status, WNOHANG) == pid; }, limitMs);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        finished = true;
        // A run that died of a signal gives -1 as well, so a crash cannot pass for an exit status.
        if (!ended || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::string out() const { return readAll(dir / "stdout.txt"); }
    std::string err() const { return readAll(dir / "stderr.txt"); }

private:
    [[noreturn]] void runChild(const std::vector<std::string>& args,
                               const std::vector<std::string>& environment, bool input)
    {
        // The file names below are relative and depend on this change of directory.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        const int in = open(input ? "stdin.txt" : "/dev/null", O_RDONLY);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit, not exit: the child is a copy of the test process and must not flush its buffers
        // or run its exit handlers. A failure to start shows up in finish() as status 127.
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The pointers borrow from args and environment, which live until execve replaces the
        // process. Both arrays must end in a null pointer. execve does not search PATH, so the
        // program must be named by a path.
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& setting : environment)
            envp.push_back(const_cast<char*>(setting.c_str()));
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    fs::path dir;
    pid_t pid = -1;
    bool finished = false;
};

class SimProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("vostrel-sim-test-" + std::to_string(getpid()) + "-" +
               std::to_string(std::random_device{}()));
        // create_directories gives false for a directory that is already there, so a test never
        // works in one left by another run.
        ASSERT_TRUE(fs::create_directories(dir));
        // drive_c is not created here: making the log's directory is left to the sim.
        log = dir / "drive_c" / "helper.log";
        // No option names this file to the sim, which finds it in its working directory.
        cfg = dir / "writescript.cfg";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(dir, ignored);
    }

    // Overwrites the last scenario, so a run must be over before the next one is prepared. The
    // relative name works because the run's working directory is dir, and it is the name that the
    // messages show, as in s.scn:3.
    std::vector<std::string> scenario(const std::string& steps)
    {
        writeAll(dir / "s.scn", steps);
        return {"--log", log.string(), "--scenario", "s.scn"};
    }

    bool logWritten()
    {
        return eventually([&] { return readAll(log).starts_with("joyadvanced"); });
    }

    // The helper's side: a pass empties the command file; each statement
    // opens it, appends its line with one write and closes it.
    void startPass() { writeAll(cfg, ""); }
    void append(const std::string& text)
    {
        std::ofstream(cfg, std::ios::binary | std::ios::app) << text;
    }

    fs::path dir;
    fs::path log;
    fs::path cfg;
};

TEST_F(SimProcess, ExecutesTheCommandFileAndListsItsVariablesInTheLog)
{
    SimRun run(dir, scenario("# the test plays the helper\n"
                             "wait joyadvaxisy 6 10000\n"
                             "expect joyadvaxisx 3\n"));
    ASSERT_TRUE(logWritten());
    startPass();
    // Five commands come in one write. The fourth meets the wait, and the first has set
    // joyadvaxisx to 3 by then for the expect step. The last has no line end and so must not be
    // executed.
    append("joyadvaxisx 3\r\necho hello world\r\nbogus 1\r\njoyadvaxisy 6\r\npartial 5");
    ASSERT_EQ(run.finish(), 0) << run.err();

    EXPECT_EQ(readAll(log),
              "joyadvanced     :        0\r\n"
              "joyadvaxisx     :        3\r\n"
              "joyadvaxisy     :        6\r\n"
              "joyadvaxisz     :        0\r\n"
              "joyadvaxisr     :        0\r\n"
              "joyadvaxisu     :        0\r\n"
              "joyadvaxisv     :        0\r\n"
              "hello world\r\n"
              "Unknown command \"bogus\"\r\n");
    const std::string out = run.out();
    // The comment in the scenario counts as a line, so the wait is step 2.
    EXPECT_NE(out.find("\nstep s.scn:2: wait joyadvaxisy 6 10000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nexec: joyadvaxisx 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nexec: bogus 1 -> Unknown command \"bogus\"\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("partial"), std::string::npos) << out;
}

TEST_F(SimProcess, RunsEveryPassOnceAlsoWhenItRepeatsTheLastOne)
{
    SimRun run(dir, scenario("wait joyadvaxisv 1 15000\n"));
    ASSERT_TRUE(logWritten());
    startPass();
    append("echo A\r\n");
    // Waiting for A before B is written makes the sim meet the pass half done: it must then run
    // only what was added.
    ASSERT_TRUE(eventually([&] { return occurrences(readAll(log), "\r\nA\r\n") == 1; }));
    append("echo B\r\n");
    ASSERT_TRUE(eventually([&] { return occurrences(readAll(log), "\r\nB\r\n") == 1; }));

    // The next pass writes the very same lines, as fast as it can.
    startPass();
    append("echo A\r\n");
    append("echo B\r\n");
    // Without this wait the next startPass could empty the file before the sim had read these
    // lines.
    ASSERT_TRUE(eventually([&] { return occurrences(readAll(log), "\r\nB\r\n") == 2; }));

    startPass();
    append("joyadvaxisv 1\r\n");
    ASSERT_EQ(run.finish(), 0) << run.err();
    // Exactly two: a line run again from an old pass would make it three.
    EXPECT_EQ(occurrences(readAll(log), "\r\nA\r\n"), 2);
    EXPECT_EQ(occurrences(run.out(), "exec: echo B -> B\n"), 2);
}

TEST_F(SimProcess, AFailedStepIsNamedAndEndsTheRun)
{
    struct Case {
        const char* steps;
        std::vector<std::string> options = {};
        int status;
        const char* message;
    };
    const Case cases[] = {
        {.steps = "set joyadvaxisx 2\n# then\nexpect joyadvaxisx 5\nquit\n", .status = 1,
         .message = "vostrel-sim: step failed at s.scn:3: expect joyadvaxisx 5: joyadvaxisx is 2, not 5\n"},
        {.steps = "wait joyadvaxisy 6 200\n", .status = 1,
         .message = "vostrel-sim: step failed at s.scn:1: wait joyadvaxisy 6 200: timed out after 200 ms: "
         "joyadvaxisy is 0, not 6\n"},
        {.steps = "wait joyadvaxisy 6\n", .options = {"--timeout", "150"}, .status = 1,
         .message = "vostrel-sim: step failed at s.scn:1: wait joyadvaxisy 6: timed out after 150 ms: "
         "joyadvaxisy is 0, not 6\n"},
        {.steps = "expect nosuch 1\n", .status = 1,
         .message = "vostrel-sim: step failed at s.scn:1: expect nosuch 1: no console variable nosuch\n"},
        {.steps = "set joyadvaxisx 2\nfrob 1\n", .status = 2,
         .message = "vostrel-sim: s.scn:2: frob 1: unknown step \"frob\""},
        {.steps = "set joyadvaxisx 2\nquit\nexpect joyadvaxisx 5\n", .status = 0, .message = ""},
        // What a file must hold is checked when the steps are over.
        {.steps = "file out.txt a b\\r\\n\nfile none.txt x\nexpect joyadvaxisx 0\n", .status = 1,
         .message = "vostrel-sim: file out.txt holds \"a b\\n\", not \"a b\\r\\n\"\n"
         "vostrel-sim: file none.txt: cannot be read\n"},
        {.steps = "file out.txt a b\\n\n", .status = 0, .message = ""},
    };
    writeAll(dir / "out.txt", "a b\n");
    for (const Case& c : cases) {
        std::vector<std::string> args = scenario(c.steps);
        args.insert(args.end(), c.options.begin(), c.options.end());
        SimRun run(dir, args);
        EXPECT_EQ(run.finish(), c.status) << c.steps;
        EXPECT_TRUE(run.err().starts_with(c.message)) << c.steps << "gave: " << run.err();
        if (c.status == 2) {
            EXPECT_EQ(run.out().find("step "), std::string::npos) << "a step ran: " << run.out();
        }
    }
}

TEST_F(SimProcess, RefusesABadCommandLineOrALogItCannotWrite)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--frob", "1"}, "vostrel-sim: unknown option --frob\n"},
        {{"--scenario", "missing.scn"}, "vostrel-sim: cannot read the scenario missing.scn\n"},
        {{"--log", (dir / "no" / "such" / "helper.log").string()},
         "vostrel-sim: cannot create the directory"},
    };
    for (const Case& c : cases) {
        SimRun run(dir, c.args);
        EXPECT_EQ(run.finish(), 2) << c.args[0];
        EXPECT_TRUE(run.err().starts_with(c.message)) << c.args[0] << " gave: " << run.err();
    }
}

TEST_F(SimProcess, ReadsStepsFromStdinAndWritesTheWinePrefixLog)
{
    // Only the prefix itself is made; the drive_c below it is left to the sim. With no --log
    // option the log's place comes from WINEPREFIX.
    fs::create_directories(dir / "pfx");
    SimRun run(dir, {}, "set joyadvaxisz 4\n\nshow\n",
               {{"WINEPREFIX", (dir / "pfx").string()}});
    ASSERT_EQ(run.finish(), 0) << run.err();
    EXPECT_NE(readAll(dir / "pfx" / "drive_c" / "helper.log").find("\r\njoyadvaxisz     :        4\r\n"),
              std::string::npos);
    const std::string out = run.out();
    // The empty line of the input is counted, which makes show step 3.
    EXPECT_NE(out.find("\nstep stdin:3: show\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\njoyadvaxisz     :        4\n"), std::string::npos) << out;

    SimRun bad(dir, {"--log", log.string()}, "bogus\nset joyadvaxisz 5\n");
    EXPECT_EQ(bad.finish(), 2);
    EXPECT_TRUE(bad.err().starts_with("vostrel-sim: stdin:1: bogus: unknown step")) << bad.err();
}

// ---- the helper beside the sim ---------------------------------------------
// Stand-ins for the helper, as scripts: each tells its process id, so the
// test can see that none is left running.

class SimBesideHelper : public SimProcess {
protected:
    // The stand-in is named by its path, or by `name` when one is given.
    std::vector<std::string> beside(const std::string& helperBody, const std::string& steps,
                                    const std::string& name = "")
    {
        // The process id goes to a file in the directory where the script runs, so helperGone()
        // finds it only if the sim starts its helper in its own working directory.
        writeAll(dir / "helper.sh", "#!/bin/sh\necho $$ > helper.pid\n" + helperBody);
        fs::permissions(dir / "helper.sh", fs::perms::owner_all);
        std::vector<std::string> args = scenario(steps);
        const std::string helper = name.empty() ? (dir / "helper.sh").string() : name;
        // The limit of 500 ms also bounds how long the sim waits for the helper to quit after its
        // q.
        args.insert(args.end(), {"--helper", helper, "--timeout", "500"});
        return args;
    }

    bool helperGone()
    {
        const std::string pid = readAll(dir / "helper.pid");
        // Signal 0 sends nothing and only asks whether the process exists. An ended process that
        // nobody has reaped still exists, so the sim must also have waited for its helper. An
        // empty or absent file gives false: the helper never started.
        return !pid.empty() && kill(std::stoi(pid), 0) != 0 && errno == ESRCH;
    }
};

TEST_F(SimBesideHelper, ShowsTheHelpersLinesMarkedAndEndsItWithQ)
{
    // What the stand-in read is what the sim sent: q, then the end. Named
    // bare, it is found in PATH.
    SimRun run(dir,
               beside("printf 'one\\r\\ntwo\\n'\ncat > keys\nprintf last\n", "sleep 50\nquit\n",
                      "helper.sh"),
               nullptr, {{"PATH", dir.string() + ":" + std::getenv("PATH")}});
    ASSERT_EQ(run.finish(), 0) << run.err();
    // cat ends only when its input is closed, so this holds if the sim sent q with no line end and
    // then closed the pipe.
    EXPECT_EQ(readAll(dir / "keys"), "q");
    const std::string out = run.out();
    EXPECT_NE(out.find("[helper] one\n[helper] two\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[game]   step s.scn:1: sleep 50\n"), std::string::npos) << out;
    // The script's last output has no line end, yet it must be shown as a line of its own before
    // the sim's closing words.
    EXPECT_TRUE(out.ends_with("[helper] last\n[game]   vostrel-sim: the helper quit at its q, as "
                              "asked (exit status 0: the files it closed)\n"))
        << out;
    EXPECT_TRUE(helperGone());
}

TEST_F(SimBesideHelper, AHelperThatCrashesEndsEarlyOrDoesNotQuitFailsTheRun)
{
    struct Case {
        const char* helper;
        const char* steps;
        const char* message;
    };
    // The first script crashes only after its input has ended. In the second, exec keeps the
    // process id, so helperGone() asks about the sleep itself, which never reads its q. The third
    // is gone while the step still sleeps.
    const Case cases[] = {
        {"cat > /dev/null\nkill -SEGV $$\n", "sleep 50\n",
         "vostrel-sim: the helper crashed (signal 11"},
        {"exec sleep 30\n", "sleep 50\n",
         "vostrel-sim: the helper did not quit within 500 ms of its q, so it was ended\n"},
        {"exit 3\n", "sleep 5000\n",
         "vostrel-sim: step failed at s.scn:1: sleep 5000: the helper ended (exit status 3)\n"},
    };
    for (const Case& c : cases) {
        const auto start = Clock::now();
        SimRun run(dir, beside(c.helper, c.steps));
        EXPECT_EQ(run.finish(), 1) << c.helper;
        // Below both the step of 5000 ms and the script's 30 s, so the sim must have cut them
        // short.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << c.helper;
        EXPECT_TRUE(run.err().starts_with(c.message)) << c.helper << " gave: " << run.err();
        EXPECT_TRUE(helperGone()) << c.helper;
        // Otherwise a helper that failed to start in the next case would be judged by this one's
        // process id.
        fs::remove(dir / "helper.pid");
    }
}

TEST_F(SimBesideHelper, AHelperThatCannotStartIsABadCommandLine)
{
    // One name is a path and the other is sought in PATH; both must end in the same message before
    // the valid step pulse runs.
    for (const std::string& helper : {(dir / "missing").string(), std::string("no-such-helper")}) {
        std::vector<std::string> args = scenario("pulse\n");
        args.insert(args.end(), {"--helper", helper});
        SimRun run(dir, args);
        EXPECT_EQ(run.finish(), 2);
        EXPECT_EQ(run.err(),
                  "vostrel-sim: cannot start the helper " + helper + ": No such file or directory\n");
        EXPECT_EQ(run.out().find("step "), std::string::npos) << run.out();
    }
}

#ifdef __linux__

// Reads the log as the helper's refresh does: seven scans from its start per
// refresh, the first for joyadvanced. Keeps each change of the joyadvanced
// value that the first scans saw. It pauses between refreshes like a slow
// helper, so a pulse that does not wait for its reads is likely caught.
class RefreshReader {
public:
    // The path is copied into the lambda, as the thread may outlive the constructor's argument.
    explicit RefreshReader(const fs::path& log) : thread([this, log] { run(log); }) {}
    ~RefreshReader() { stop(); }

    int refreshesDone() const { return refreshes; }

    std::vector<int> stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        // The thread writes this list without a lock, so it may be read only after the join. A
        // second call, from the destructor, finds nothing to join.
        return seen;
    }

private:
    // Each scan is one read from the start of the log, as a buffered reader
    // that truly goes back to the start makes it.
    void run(const fs::path& log)
    {
        // Opened once for all scans, so the reader sees changes only while the sim rewrites this
        // same file. If it cannot be opened no refresh is counted, and the test's wait for the
        // first one fails.
        const int fd = open(log.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        char buffer[4096];
        while (!stopping) {
            for (int scan = 0; scan < 7; ++scan) {
                // Each scan reads from offset 0, whatever was read before. One byte stays free for
                // the null that sscanf needs.
                const ssize_t got = pread(fd, buffer, sizeof buffer - 1, 0);
                int value = 0;
                if (got <= 0 || scan != 0)
                    continue;
                buffer[got] = '\0';
                // The blank in the format matches the run of blanks before the colon, and %d skips
                // those after it.
                if (std::sscanf(buffer, "joyadvanced :%d", &value) != 1)
                    continue;
                // Repeats are dropped: reads of 1, 1, 0, 0, 1 are kept as 1, 0, 1.
                if (seen.empty() || seen.back() != value)
                    seen.push_back(value);
            }
            ++refreshes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(fd);
    }

    std::atomic<bool> stopping{false};
    std::atomic<int> refreshes{0};
    std::vector<int> seen;
    // Declared last, so that the flag, the counter and the list are initialized before the thread
    // that uses them starts.
    std::thread thread;
};

TEST_F(SimProcess, EveryValueOfTheTriggerIsReadBeforeTheNextReplacesIt)
{
    struct Case {
        const char* steps;
        std::vector<int> seen;
    };
    const Case cases[] = {
        {"pulse\n", {1, 0, 1}},
        {"set joyadvanced 0\nset joyadvanced 1\n", {1, 0, 1}},
        {"pulse\npulse\n", {1, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        // A log left by the last case would satisfy logWritten() too early, and its command file
        // would set joyadvaxisr before the reader is there.
        fs::remove(log);
        fs::remove(cfg);
        // No minimum time: only the reads of the log end a hold.
        std::vector<std::string> args =
            scenario(std::string("wait joyadvaxisr 1 10000\n") + c.steps + "expect joyadvanced 1\n");
        // joyadvanced starts at 1, which is why each expected list begins with 1 and a pulse adds
        // 0 and 1.
        args.insert(args.end(), {"--hold", "0", "--hold-max", "15000", "joyadvanced=1"});
        SimRun run(dir, args);
        ASSERT_TRUE(logWritten());
        RefreshReader reader(log);
        // One finished refresh means the starting 1 has been seen before the steps change it.
        ASSERT_TRUE(eventually([&] { return reader.refreshesDone() > 0; }));
        startPass();
        append("joyadvaxisr 1\r\n");  // the reader is running: go on
        ASSERT_EQ(run.finish(), 0) << run.err();
        // The last value is left for the reader to see after the sim ended.
        const int refreshes = reader.refreshesDone();
        // Two more refreshes must end. With 5 done, the sixth may have begun before the sim's last
        // write, but the seventh surely began after it.
        ASSERT_TRUE(eventually([&] { return reader.refreshesDone() > refreshes + 1; }));
        EXPECT_EQ(reader.stop(), c.seen) << c.steps;
        // A note would mean that a hold ended at its limit and not by the reads.
        EXPECT_EQ(run.out().find("note:"), std::string::npos) << run.out();
    }
}

TEST_F(SimProcess, PulseWithNobodyReadingTheLogEndsAtItsLimit)
{
    std::vector<std::string> args = scenario("pulse\nexpect joyadvanced 1\n");
    args.insert(args.end(), {"--hold", "0", "--hold-max", "100"});
    SimRun run(dir, args);
    ASSERT_EQ(run.finish(), 0) << run.err();
    // Running into the limit is only noted: the step does not fail, and joyadvanced is 1 again
    // afterwards.
    EXPECT_NE(run.out().find("\nnote: joyadvanced 0 held 100 ms without 8 reads of the log\n"),
              std::string::npos)
        << run.out();
}

#endif

}  // namespace
