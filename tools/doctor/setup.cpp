// The two files beside the log: the script the helper runs and the command
// file it writes for the game.
#include <memory>
#include <system_error>

#include "engine/helper.h"
#include "engine/loop.h"
#include "engine/statements.h"
#include "platform/disk.h"
#include "platform/text.h"
#include "tools/check/checker.h"
#include "tools/check/encoding.h"
#include "tools/doctor/setup.h"

namespace fs = std::filesystem;

namespace {

// The labels the helper keeps, from its own pre-scan, its report lines
// swallowed.
int labelCount(std::FILE* script)
{
    std::string discarded;
    Console quiet(&discarded);
    auto helper = std::make_unique<Helper>(quiet, nullptr, script, nullptr);
    scanLabels(*helper);
    return helper->labelcount;
}

void reportChecker(Report& report, const std::string& path, std::FILE* script)
{
    Tally tally;
    addToTally(checkScript(script), tally);
    std::string found = "vostrel-check finds " + summaryLine(tally);
    found.pop_back();  // its line feed
    if (tally.errors > 0)
        report.problem(found + ": the script will misbehave; vostrel-check " + path + " shows where");
    else if (tally.warnings > 0)
        report.note(found + "; vostrel-check " + path + " shows them");
    else
        report.ok(found);
}

// A script pack unpacked into the folder may bring a link by this name: the
// helper never writes through it, or every pass would empty its target.
std::string linkedTo(const fs::path& where)
{
    std::error_code error;
    fs::path target = fs::read_symlink(where, error);
    std::string pointsTo = error ? "" : " to " + shown(target);
    return "it is a link" + pointsTo + ", which the helper never writes through: delete it, and the next pass makes "
           "the file";
}

// Whether the helper's first pass can empty or make the file, found out
// without changing it: a file opened to append and closed at once is as it
// was. It is opened as the helper opens it, never through a link.
std::string whyNotWritable(const std::string& name)
{
    std::error_code error;
    const fs::path where = platform::systemPath(name);
    fs::file_status own = fs::symlink_status(where, error);
    if (!fs::exists(own))
        return platform::canCreateIn(".") ? "" : "the working directory does not let the helper make it";
    if (fs::is_symlink(own))
        return linkedTo(where);
    fs::file_status status = fs::status(where, error);
    if (fs::is_directory(status))
        return "it is a directory";
    // Opening a FIFO to write would wait for a reader.
    if (!fs::is_regular_file(status))
        return "it is not a regular file";
    platform::Opened opened = platform::systemDisk()->openCommandFile(name, platform::WriteMode::Add);
    if (!opened.refusal.empty())
        return linkedTo(where);
    if (opened.file == nullptr)
        return "the file cannot be opened for writing";
    opened.file->close();
    return "";
}

}  // namespace

void checkHelperScript(Report& report, const std::string& path)
{
    std::FILE* script = platform::openRegular(path);
    if (script == nullptr) {
        report.problem("the script " + path + " cannot be opened: the helper prints " + quotedMessage(SCRIPTOPENERROR) +
                       " and ends");
        return;
    }
    // Its labels and findings would be those of its bytes, a NUL after
    // every letter: no help to anyone.
    if (savedAsUtf16(script)) {
        std::fclose(script);
        report.problem("the script " + path + " is " + std::string(UTF16SCRIPT));
        return;
    }
    report.ok("the script " + path + " opens; it has " + counted(labelCount(script), "label"));
    reportChecker(report, path, script);
    std::fclose(script);
}

void checkCommandFile(Report& report, const std::string& name)
{
    std::error_code error;
    fs::path where = fs::absolute(platform::systemPath(name), error);
    std::string path = error ? name : shown(where);
    std::string why = whyNotWritable(name);
    if (why.empty())
        report.ok("the helper writes its commands to " + path + ", and can write there");
    else
        report.problem("the helper cannot write its commands to " + path + ": " + why);
    report.note("the game must execute " + name + " after each pass: the helper only writes it");
}
