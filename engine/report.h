// The report file of a run beside the game: a copy of every line the
// helper prints, for a player whose launcher shows no terminal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "text/console.h"

constexpr const char* REPORTFILE = "vostrel-report.txt";
// An evening with the trigger at 2 prints millions of lines: the report and
// the old one together stay below this many bytes.
constexpr long long REPORTBOUND = 8LL * 1024 * 1024;

// Where the older half goes: NAME.old.EXT beside NAME.EXT (or NAME.old).
std::string oldReportPath(const std::string& path);

// Each line is in the file as soon as it is printed. When the next one
// would take the file past half the bound, the file becomes the old report
// (the one before is dropped) and a new one begins with it.
class ReportFile : public ConsoleCopy {
public:
    explicit ReportFile(std::string path, long long bound = REPORTBOUND);
    ~ReportFile() override;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Begins the report of this run; an earlier run's becomes the old one.
    // False when the file cannot be written (then nothing is).
    bool begin();
    void write(std::string_view text) override;

    const std::string& path() const { return where; }

private:
    bool turnOver();

    std::string where;
    long long half;
    long long size = 0;
    std::FILE* file = nullptr;
};
