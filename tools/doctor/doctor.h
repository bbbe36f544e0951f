// vostrel-doctor: finds out why the helper does nothing. It reads what the
// helper reads, exactly as the helper reads it, and says what it finds; it
// changes no file and sends nothing to the game.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "text/console.h"

// A finding, its kind ("ok: ", ...) first, with its line feed: broken at
// blanks into lines shorter than columns, each line after the first
// indented under the text; one line when columns is 0. A word too long
// for a line of its own stays whole.
std::string wrapped(std::string_view kind, std::string_view text, int columns);

// The findings, one line each, starting with "ok:", "problem:" or "note:",
// and the verdict that closes them.
class Report {
public:
    // Findings are wrapped to a console that many characters wide; 0 (a
    // pipe or a file) keeps each on one line.
    explicit Report(Console& console, int columns = 0) : console(console), columns(columns) {}

    void ok(const std::string& text) { line("ok: ", text); }
    void note(const std::string& text) { line("note: ", text); }
    void problem(const std::string& text)
    {
        ++problems;
        line("problem: ", text);
    }
    // Prints the verdict and returns the exit status: 0 without a problem.
    int verdict();

private:
    void line(const char* kind, const std::string& text) { console.print(wrapped(kind, text, columns)); }

    Console& console;
    int columns = 0;
    int problems = 0;
};

// Where the helper looks for the console log, and why.
void explainLocation(Report& report, const platform::LogLocation& where);
// Opens the log as the helper does, after saying what is at its path; when
// nothing is there, names the other Wine prefixes that hold one. Returns
// nullptr when the helper could not open it either.
std::FILE* openLog(Report& report, const platform::LogLocation& where);
// Names the other Wine prefixes that hold a console log.
void reportOtherPrefixes(Report& report, const platform::LogLocation& where);
// Windows: a copy of the log in the VirtualStore, and whether a program
// without administrator rights can make C:\helper.log.
void reportWindowsPlaces(Report& report);
// What the refresh reads for #0 to #6, and the lines that look like listing
// lines but are none.
void checkListings(Report& report, std::FILE* log);
// Watches the log at path for that many seconds: does it change, and is it
// rewritten or only appended to?
void watchLog(Report& report, const std::string& path, int seconds);
// The script the helper would run: that it opens, its labels, and what the
// checker finds in it.
void checkHelperScript(Report& report, const std::string& path);
// Whether the helper can write the command file in the working directory.
void checkCommandFile(Report& report, const std::string& name);

// Shared wording.
std::string counted(long long count, const char* word);  // "1 label", "2 labels"

// One of the helper's own lines in quotes, without its line feed.
std::string quotedMessage(std::string_view message);
// "5 s", "3 min", "2 h" or "4 days" since the file at path last changed;
// empty when that cannot be told.
std::string sinceLastChange(const std::filesystem::path& path);
// A path as the console shows it, whatever characters it holds.
std::string shown(const std::filesystem::path& path);

// The whole program: returns the exit status.
int runDoctor(int argc, char** argv);
