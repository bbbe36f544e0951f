// The report vostrel-check prints: one line per finding, in the form
// editors and build tools read, and the count at the end.
#include <cstdio>

#include "platform/platform.h"
#include "tools/check/checker.h"
#include "tools/check/encoding.h"
#include "tools/check/writes.h"

void checkFile(const std::string& path, std::string& report, Tally& tally)
{
    std::FILE* script = platform::openRegular(path);
    if (script == nullptr) {
        report += path + ": error: cannot open the script\n";
        ++tally.errors;
        return;
    }
    // Its bytes would give a finding for every line, none of them the one
    // that matters.
    if (savedAsUtf16(script)) {
        std::fclose(script);
        report += path + ": error: " + std::string(UTF16SCRIPT) + "\n";
        ++tally.errors;
        return;
    }
    std::vector<Finding> findings = checkScript(script);
    for (const Finding& finding : findings)
        report += reportLine(path, finding);
    addToTally(findings, tally);
    // What the script can write follows its findings, for a player to read
    // before running it.
    report += writesReport(path, scriptWrites(script));
    std::fclose(script);
}

void addToTally(const std::vector<Finding>& findings, Tally& tally)
{
    for (const Finding& finding : findings) {
        if (finding.severity == Severity::Error)
            ++tally.errors;
        else if (finding.severity == Severity::Warning)
            ++tally.warnings;
    }
}

const char* severityWord(Severity severity)
{
    switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
    }
    return "error";
}

std::string reportLine(const std::string& path, const Finding& finding)
{
    return path + ":" + std::to_string(finding.line) + ": " + severityWord(finding.severity) + ": " +
           finding.message + "\n";
}

std::string summaryLine(const Tally& tally)
{
    auto counted = [](int count, const char* word) {
        return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
    };
    return counted(tally.errors, "error") + ", " + counted(tally.warnings, "warning") + "\n";
}
