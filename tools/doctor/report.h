// The doctor's findings and the wording they share; every check prints
// through a Report.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// Shared wording.
std::string counted(long long count, const char* word);  // "1 label", "2 labels"

// One of the helper's own lines in quotes, without its line feed.
std::string quotedMessage(std::string_view message);
// "5 s", "3 min", "2 h" or "4 days" since the file at path last changed;
// empty when that cannot be told.
std::string sinceLastChange(const std::filesystem::path& path);
// A path as the console shows it, whatever characters it holds.
std::string shown(const std::filesystem::path& path);
