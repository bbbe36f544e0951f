// What a script can write, at a glance: each file its open lines open, and
// the first words of each console command its set and write lines, and
// slot writes into a slot opened on it, put into writescript.cfg for the
// game to run. A player reads it before running a
// stranger's script; vostrel-check prints it after the findings, and the
// playground shows it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct WrittenFile {
    std::string path;
    bool adds = false;    // a: keeps what the file holds; w: empties it first
    std::string refused;  // why the helper refuses to open it; empty when it opens it
    std::vector<int> lines;
};

// A console command as the script writes it: what the script fixes stands
// as it is, a value computed as it runs as the #N or @N that gives it, and
// a name it cannot tell as [#N] or [@N].
struct WrittenCommand {
    std::string words;  // its first words
    const char* by = "";  // "set", "write", or "slot write" (into a slot that may hold writescript.cfg)
    std::vector<int> lines;
};

struct ScriptWrites {
    std::vector<WrittenFile> files;
    std::vector<WrittenCommand> commands;
};

// The script file from its start, or a script held in memory.
ScriptWrites scriptWrites(std::FILE* script);
ScriptWrites scriptWrites(std::string_view script);

// The lines vostrel-check prints for the script at path: "PATH can write:"
// and an indented line for each file and command, or "PATH can write:
// nothing".
std::string writesReport(const std::string& path, const ScriptWrites& writes);
