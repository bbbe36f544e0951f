// The files a benchmark shares with the helper, as the game holds them:
// written whole or rewritten in place through a descriptor it keeps, read
// from where they are, and watched for the helper's reads and writes with
// inotify (files_posix.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace harness {

// A fresh directory name-XXXXXX in the system's temporary directory.
std::filesystem::path makeTempDirectory(const std::string& name);

// Makes the file hold exactly these bytes; fails when it cannot.
void writeWhole(const std::filesystem::path& path, const std::string& bytes);

// A console variable's line as the game lists it, with blanks after it up
// to width: every version of the log then has the same size, so each is
// written in place with one write and a reader sees it whole.
std::string paddedListing(std::string_view name, std::int32_t value, std::size_t width);

// A file the game keeps open and rewrites in place from its start.
class GameFile {
public:
    explicit GameFile(const std::filesystem::path& path);  // fails when it cannot open it
    ~GameFile();
    GameFile(const GameFile&) = delete;
    GameFile& operator=(const GameFile&) = delete;

    // Writes the bytes over the file's start with one write: false when
    // fewer were written (errno says why).
    bool write(const std::string& bytes);

private:
    int fd;
};

// The file emptied and written as an engine's condump writes its console:
// each line and its line end a write of their own, then closed. False when
// a write fell short (errno says why).
bool dumpAndClose(const std::filesystem::path& path, const std::string& bytes);

// A file held open for reading once it can be opened.
class HeldFile {
public:
    explicit HeldFile(std::filesystem::path path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Opens it when it is not open yet: false while it cannot be opened.
    bool open();
    // Everything it holds now, from its start.
    std::string content();
    // What has been added to it since the last call.
    std::string added();

private:
    std::filesystem::path path;
    int fd = -1;
    long long offset = 0;
};

// The helper's use of one file, seen through inotify: its reads, or its
// writes (with the closes after them, which keep the system from merging
// two writes into one event).
class Notices {
public:
    enum class Kind { Reads, Writes, WritesAndCloses };

    Notices();  // fails when inotify cannot be had
    ~Notices();
    Notices(const Notices&) = delete;
    Notices& operator=(const Notices&) = delete;

    // Watches this file from here on, in place of the one before: false
    // when it cannot be watched.
    bool watch(const std::filesystem::path& path, Kind kind);
    // Takes the events waiting, without blocking: how many were of the
    // kind watched on the file watched now (events of the one before are
    // not counted). Events in quick succession may be counted as one,
    // never one as more.
    long take();
    // Waits at most ms for an event: false when the time ran out first.
    bool await(int ms);

private:
    int events;
    int watched = -1;
    std::uint32_t mask = 0;
};

}  // namespace harness
