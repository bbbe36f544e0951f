// Files shared with a running game: opening without keeping the game out,
// telling files apart and reading at a position. files_posix.cpp and
// files_windows.cpp hold the two sides; logplace.h says where the console
// log is.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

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

// What tells a change of an open file without reading it: its size and
// its last write. (Which file it is cannot change while it is held.)
struct HeldFileStamp {
    long long size = -1;
    long long written = 0;  // in the system's own units
    bool operator==(const HeldFileStamp&) const = default;
};

// The stamp of an open file, from the handle alone (under Wine without a
// word to its server); false when it cannot be told.
bool stampHeld(std::FILE* file, HeldFileStamp& stamp);

// Whether an open file has been deleted but lingers while it is held open.
// Windows keeps such a file "delete pending" and lets nobody make a file of
// that name until the last handle closes. Never so where deleting removes
// the name at once.
bool deletePending(std::FILE* file);

// What a look at a file through its path tells: whether it is there, its
// size, and its last write as the file system has them now, even while a
// writer holds the file open, in the system's own units (finer than a
// second on both sides, so that two writes within one still differ). Two
// looks that differ tell of a change; a file made anew differs too.
struct FileStamp {
    bool exists = false;
    unsigned long long size = 0;
    long long written = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& path);

// The file system's clock some seconds ago, in the units of
// FileStamp::written: a file written since then has a later stamp.
long long fileClockSecondsAgo(int seconds);

// Appends the bytes to a file that openShared(path, "ab") opened, and
// closes it. They reach the file whole or not at all: when they cannot all
// be written (a full disk, an I/O error), what went out of them is taken
// back, so the file ends as it did before and a line written later never
// continues a broken one. Returns whether all of them were written.
bool appendWhole(std::FILE* file, std::string_view bytes);

// Current size of an open file in bytes, or -1 when it cannot be told.
long long fileSize(std::FILE* file);

// Reads at most size bytes from the given position of a file opened for
// reading, in one system call, and returns how many it read: 0 at the end
// or on an error. It neither uses nor moves the stream's own position and
// buffer, so every read fetches what is in the file now.
std::size_t readAt(std::FILE* file, long long position, char* buffer, std::size_t size);

}  // namespace platform
