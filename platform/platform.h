// Everything that differs between POSIX and Windows. The rest of the
// program is portable standard C++ on top of these few calls.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Where the game writes its console log. On Windows this is C:\helper.log;
// elsewhere it is the same file seen through the Wine prefix's C: drive.
std::string consoleLogPath();

// Opens a file by path in binary mode ("rb", "wb" or "ab") without keeping
// the game out: other processes may read and write it at the same time.
// A directory is never opened for reading. Returns nullptr on failure.
std::FILE* openShared(const std::string& path, const char* mode);

// Current size of an open file in bytes, or -1 when it cannot be told.
long long fileSize(std::FILE* file);

// The console keyboard: a test that never blocks, and reading one key press
// without echo. Standard input may also be a pipe or a file; after its end
// no key is ever waiting again.
class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool keyWaiting();
    // One character; only call when keyWaiting() said so.
    int readKey();

private:
    struct State;
    State* state;
};

// Waits until the file at a path may have changed, or at most maxMs
// milliseconds. Used while the game has not yet written what the helper
// needs, so that waiting costs no CPU.
class FileWatch {
public:
    explicit FileWatch(const std::string& path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    void wait(int maxMs);

private:
    struct State;
    State* state;
};

}  // namespace platform
