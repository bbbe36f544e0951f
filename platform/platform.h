// Everything that differs between POSIX and Windows. The rest of the
// program is portable standard C++ on top of these few calls.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/logplace.h"

namespace platform {

// The program's command-line arguments, argv[0] first, as UTF-8 text on
// every platform. On Windows they come from the wide command line, so a
// file name in any language arrives whole, not as the ANSI code page can
// spell it; main()'s own argc and argv are what to fall back on.
std::vector<std::string> programArguments(int argc, char** argv);

// The same, laid out as main()'s argc and argv (a null pointer last), so a
// main() that takes them first can hand them on unchanged:
//     platform::Arguments arguments(argc, argv);
//     argc = arguments.count();
//     argv = arguments.values();
class Arguments {
public:
    Arguments(int argc, char** argv) : texts(programArguments(argc, argv))
    {
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    int count() const { return static_cast<int>(texts.size()); }
    char** values() { return pointers.data(); }

private:
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// Writes text to standard output or standard error and flushes it, so that
// a pipe has it at once. The bytes go out exactly as they are, except to a
// Windows console, which is shown the characters they stand for: each line
// read as UTF-8 when it is valid UTF-8, otherwise in the ANSI code page.
void writeOutput(std::FILE* stream, std::string_view text);

// Replaced by lookUpConsoleLog(); goes with the old shim files.
LogLocation consoleLogLocation();

// Whether a file could be made in the directory, found out without leaving
// one there.
bool canCreateIn(const std::string& directory);

// Opens a file by path in binary mode ("rb", "wb" or "ab") without keeping
// the game out: other processes may read and write it at the same time.
// A directory is never opened for reading. Returns nullptr on failure.
// On Windows the path is read as UTF-8 when it is valid UTF-8, otherwise
// in the ANSI code page (a script saved by an old editor); a path that is
// neither does not open.
std::FILE* openShared(const std::string& path, const char* mode);

// Opens a file by path for reading, without keeping the game out, only
// when it is a regular file: a FIFO, a device, a socket or a directory is
// refused at once, without waiting for a writer to come. For the files the
// helper reads through again and again, which must be rewound. Returns
// nullptr on failure.
std::FILE* openRegular(const std::string& path);

// Tells files apart: two names or handles refer to the same file exactly
// when their identities are equal. A file keeps its identity while it is
// held open, so no other file can take it meanwhile.
struct FileIdentity {
    unsigned long long volume = 0;  // device, or volume serial number
    unsigned long long index = 0;   // inode, or file index
    bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file, or of the file a path names now. False when
// it cannot be told; for a path, also when no file is there.
bool identify(std::FILE* file, FileIdentity& identity);
bool identify(const std::string& path, FileIdentity& identity);

// Tells whether a path may have come to name another file since the last
// question: whether a name in its directory was made, removed or changed.
// Looking up the file a path names costs an open on Windows, a tenth of a
// millisecond and more under Wine, which every pass would pay; a directory
// notification answers for nothing. The first answer is yes, and so is every
// one where this cannot be told (POSIX, where a look at the path costs next
// to nothing, and directories that send no notifications). A change made
// after an answer is told by the next one.
class NameWatch {
public:
    explicit NameWatch(const std::string& path);
    // The names in the folders of all these paths: yes when any may have
    // changed.
    explicit NameWatch(const std::vector<std::string>& paths);
    ~NameWatch();
    NameWatch(const NameWatch&) = delete;
    NameWatch& operator=(const NameWatch&) = delete;

    bool mayHaveChanged();
    // Makes the next answer yes, whatever changes meanwhile.
    void lookAgain();

private:
    struct State;
    State* state;
};

// Whether an open file has been deleted but lingers while it is held open.
// Windows keeps such a file "delete pending" and lets nobody make a file of
// that name until the last handle closes. Never so where deleting removes
// the name at once.
bool deletePending(std::FILE* file);

// Current size of an open file in bytes, or -1 when it cannot be told.
long long fileSize(std::FILE* file);

// Reads at most size bytes from the given position of a file opened for
// reading, in one system call, and returns how many it read: 0 at the end
// or on an error. It neither uses nor moves the stream's own position and
// buffer, so every read fetches what is in the file now.
std::size_t readAt(std::FILE* file, long long position, char* buffer, std::size_t size);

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
    friend class FileWatch;  // an idle wait also wakes for a key
    struct State;
    State* state;
};

// Lets the helper sleep while nothing it reads can have changed: it watches
// one file by its path, so that a file removed and made anew is still seen.
//
// Every platform provides these calls with this contract:
// - markSeen() takes every change made so far as seen. The helper calls it
//   just before it reads the file through, so that a change made while it
//   reads still wakes the next wait().
// - wait() sleeps until the file changes, until a key is waiting on the
//   keyboard (when one is given and its input has not ended: after the end
//   of a pipe or file nothing can arrive, so it must not wake the wait), or
//   until maxMs milliseconds have passed. It returns at once for a change
//   made after the last markSeen() or wait() that no wait() has reported
//   yet, and for a key already waiting. It returns true when a change or a
//   key woke it, false when the time ran out.
// A notification may be only a hint: where the system may withhold it for a
// while (Windows, for a file the writer keeps open) wait() also looks at the
// file's size and last write itself, within milliseconds of a change it saw
// and, once a change has come without a notification, every 16 ms however
// quiet the file is; there true may also mean "look again". Where no
// notifications are to be had, wait() only sleeps (on Windows, it looks).
// Either way the caller reads the file again after every wait, so nothing
// is ever missed.
class FileWatch {
public:
    explicit FileWatch(const std::string& path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    void markSeen();
    bool wait(int maxMs, const Keyboard* keyboard = nullptr);

private:
    struct State;
    State* state;
};

}  // namespace platform
