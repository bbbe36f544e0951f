// Shared test fixture: a fresh Helper over a console log and a script in a
// temporary directory, with the console captured in a string and the keys
// taken from a string.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/helper.h"
#include "engine/loop.h"
#include "engine/statements.h"
#include "link/variables.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <cerrno>
#include <cstring>
#include <direct.h>
#include <process.h>

// Windows has no mkdtemp: the same contract, names from the process id and
// a count.
inline char* mkdtemp(char* pattern)
{
    static unsigned count = 0;
    char* name = pattern + std::strlen(pattern) - 6;
    for (int attempt = 0; attempt < 4096; ++attempt) {
        unsigned id = (static_cast<unsigned>(_getpid()) * 4096u + count++) & 0xffffffu;
        std::snprintf(name, 7, "%06x", id);
        if (_mkdir(pattern) == 0)
            return pattern;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}
#else
#include <unistd.h>
#endif

namespace fixture {

// A directory of its own for one test, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vostrel-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a temporary directory";
        root = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root; }
    // The full path of a file in the directory.
    std::string file(const std::string& name) const { return (root / name).string(); }

private:
    std::filesystem::path root;
};

// Makes a directory the working directory for as long as it lives.
class ChangeDir {
public:
    explicit ChangeDir(const std::filesystem::path& dir) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~ChangeDir()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }
    ChangeDir(const ChangeDir&) = delete;
    ChangeDir& operator=(const ChangeDir&) = delete;

private:
    std::filesystem::path previous;
};

// Files are written and read as bytes: no line end is changed.
inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline void appendFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

inline bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The whole file; empty when it does not exist.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One listing line as the game writes it, with an LF.
inline std::string listing(const std::string& name, long long value)
{
    return listingLine(name, value) + "\n";
}

// A log that lists the trigger and the six axes.
inline std::string axesLog(long long trigger, const std::array<long long, 6>& axes = {})
{
    std::string log = listing(FIXEDNAMES[0], trigger);
    for (int n = 1; n <= VARIABLES; ++n)
        log += listing(FIXEDNAMES[n], axes[n - 1]);
    return log;
}

// Keys pressed in order, one per read; once they are used up no key is
// waiting again.
class ScriptedKeys : public KeySource {
public:
    explicit ScriptedKeys(std::string keys = "") : pending(std::move(keys)) {}
    void press(const std::string& keys) { pending += keys; }
    bool keyWaiting() override { return next < pending.size(); }
    int readKey() override { return static_cast<unsigned char>(pending[next++]); }
    // How many keys the loop has taken so far.
    std::size_t taken() const { return next; }

private:
    std::string pending;
    std::size_t next = 0;
};

// A fresh Helper over "helper.log" and "readscript.vsq" in a temporary
// directory. The command file is "writescript.cfg" in the same directory.
// The working directory is not changed; use ChangeDir for that.
class HelperFixture {
public:
    HelperFixture(const std::string& logText, const std::string& scriptText)
        : logFile(dir.file("helper.log")), scriptFile(dir.file("readscript.vsq")),
          commandFilePath(dir.file("writescript.cfg")), console(&captured), watch(logFile)
    {
        writeFile(logFile, logText);
        writeFile(scriptFile, scriptText);
        std::FILE* log = platform::openShared(logFile, "rb");
        std::FILE* script = platform::openShared(scriptFile, "rb");
        if (log == nullptr || script == nullptr)
            ADD_FAILURE() << "cannot open the fixture's files";
        state = std::make_unique<Helper>(console, log, script, &watch);
        state->commandFile = commandFilePath;
        // Tests name the files in their directory by its full path, as a
        // player names a further folder.
        state->disk = platform::systemDisk({dir.path().string()});
        // Indexed as at start-up, but quietly: a test that wants the start-up
        // lines runs scanLabels itself.
        scanLabels(*state);
        captured.clear();
    }
    ~HelperFixture()
    {
        if (!ended)
            closeAllFiles(*state);
    }
    HelperFixture(const HelperFixture&) = delete;
    HelperFixture& operator=(const HelperFixture&) = delete;

    Helper& helper() { return *state; }
    const TempDir& tempDir() const { return dir; }
    ScriptedKeys& keys() { return keyboard; }

    // Everything printed so far.
    const std::string& output() const { return captured; }
    // Everything printed since the last call.
    std::string takeOutput()
    {
        std::string text = captured;
        captured.clear();
        return text;
    }

    const std::string& logPath() const { return logFile; }
    const std::string& scriptPath() const { return scriptFile; }
    const std::string& commandPath() const { return commandFilePath; }
    std::string commandFile() const { return readFile(commandFilePath); }

    // Follows the log and the script by their paths, as the program does.
    void followPaths()
    {
        state->log.follow(logFile, console);
        followScript(*state, scriptFile);
    }

    void writeLog(const std::string& text) { writeFile(logFile, text); }
    void appendLog(const std::string& text) { appendFile(logFile, text); }

    // One pass over the script.
    void pass() { runPass(*state); }
    // One poll cycle with the fixture's keys. Returns false once q has ended
    // the run; exitStatus() then holds the number of files closed.
    bool cycle()
    {
        if (ended)
            return false;
        ended = !pollCycle(*state, keyboard, status);
        return !ended;
    }
    bool hasEnded() const { return ended; }
    int exitStatus() const { return status; }

private:
    TempDir dir;
    std::string logFile;
    std::string scriptFile;
    std::string commandFilePath;
    std::string captured;
    Console console;
    platform::FileWatch watch;
    ScriptedKeys keyboard;
    std::unique_ptr<Helper> state;
    bool ended = false;
    int status = -1;
};

}  // namespace fixture
