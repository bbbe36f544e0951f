// The report vostrel-check prints: one line per finding, in the form
// editors and build tools read, and the count at the end.
#include <cstdio>
#include <map>

#include "platform/platform.h"
#include "tools/check/checker.h"
#include "tools/check/encoding.h"
#include "link/linereader.h"
#include "tools/check/writes.h"

namespace {

constexpr std::size_t LONGEST_SHOWN = 1 << 16;  // of a line's bytes, kept for its excerpt

// The text of the lines the findings are about, as the helper reads them:
// the first without a byte-order mark, none with its line end.
std::map<int, std::string> linesFor(std::FILE* script, const std::vector<Finding>& findings)
{
    std::map<int, std::string> lines;
    for (const Finding& finding : findings)
        lines[finding.span.line];
    std::rewind(script);
    char buffer[1 << 14];
    const int last = lines.empty() ? 0 : lines.rbegin()->first;
    int number = 1;
    std::string* wanted = lines.count(1) > 0 ? &lines[1] : nullptr;
    std::size_t got = 0;
    while (number <= last && (got = std::fread(buffer, 1, sizeof buffer, script)) > 0) {
        for (std::size_t k = 0; k < got && number <= last; ++k) {
            if (buffer[k] == '\n') {
                auto next = lines.find(++number);
                wanted = next == lines.end() ? nullptr : &next->second;
            } else if (wanted != nullptr && wanted->size() < LONGEST_SHOWN) {
                *wanted += buffer[k];
            }
        }
    }
    for (auto& [line, text] : lines) {
        if (line == 1 && text.starts_with(BYTEORDERMARK))
            text.erase(0, BYTEORDERMARK.size());
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    return lines;
}

}  // namespace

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
    std::map<int, std::string> lines = linesFor(script, findings);
    for (const Finding& finding : findings)
        report += reportLine(path, finding) + excerpt(lines[finding.span.line], finding.span);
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
