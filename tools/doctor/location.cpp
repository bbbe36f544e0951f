// Where the helper looks for the console log and why, and what is there.
#include <algorithm>
#include <system_error>
#include <vector>

#include "engine/loop.h"
#include "platform/text.h"
#include "tools/doctor/location.h"
#include "tools/doctor/prefixes.h"
#include "tools/doctor/rights.h"

namespace fs = std::filesystem;

namespace {

using Rule = platform::LogLocation::Rule;
using Name = platform::LogLocation::Name;

// Shared by the findings for a missing log, a directory in its place and a file that cannot be
// opened.
const std::string OPEN_ERROR = "the helper prints " + quotedMessage(LOGOPENERROR) + " and ends";

bool underWine(const platform::LogLocation& where)
{
    return where.rule == Rule::WinePrefix || where.rule == Rule::ProtonPrefix ||
           where.rule == Rule::HomeWine;
}

std::string fileName(const std::string& path)
{
    return shown(platform::systemPath(path).filename());
}

// Why the file is the one of its C: drive that Wine opens for
// C:\helper.log.
std::string whyThisName(const platform::LogLocation& where)
{
    std::string named = "; named " + fileName(where.path) + ": Wine finds it in any letter case";
    switch (where.name) {
    case Name::OtherCase:
        return named;
    case Name::WrittenLast:
        return named + ", and of the several names like it there this one was written last";
    case Name::Exact:
        break;
    }
    return "";
}

std::string whyThisPlace(const platform::LogLocation& where)
{
    std::string drive = where.driveLinked ? ", the folder its dosdevices/c: links to" : "";
    switch (where.rule) {
    case Rule::Variable:
        return "VOSTREL_LOG names it";
    case Rule::Fixed:
        return "the default on Windows, with VOSTREL_LOG not set";
    case Rule::VirtualStore:
        return "Windows' VirtualStore, where it puts the C:\\helper.log of an old game without the rights to "
               "write in C:\\, since C:\\helper.log itself is not there";
    case Rule::WinePrefix:
        return "the C: drive of the Wine prefix that WINEPREFIX names" + drive + whyThisName(where);
    case Rule::ProtonPrefix:
        return "the C: drive of the Proton game's Wine prefix, $STEAM_COMPAT_DATA_PATH/pfx, since "
               "WINEPREFIX is not set" + drive + whyThisName(where);
    case Rule::HomeWine:
        return "the C: drive of ~/.wine, since neither WINEPREFIX nor STEAM_COMPAT_DATA_PATH is set" +
               drive + whyThisName(where);
    }
    return "";
}

// The other names of the drive that Wine passes over while helper.log
// itself is there.
void reportPassedOver(Report& report, const platform::LogLocation& where)
{
    // For the other two cases whyThisName has already told how the name was chosen among those in
    // the drive.
    if (where.name != Name::Exact)
        return;
    std::vector<std::string> others;
    std::error_code error;
    // With the error code the iterator does not throw on a drive that cannot be listed: the loop
    // ends, and the names found up to then are still reported.
    for (fs::directory_iterator entry(platform::systemPath(where.drive), error), end; !error && entry != end; entry.increment(error)) {
        std::string name = shown(entry->path().filename());
        // The exact name is the log in use, so only its variants count, such as Helper.LOG.
        if (name != platform::LOGNAME && platform::isLogNameInAnyCase(name))
            others.push_back(name);
    }
    // A directory is listed in no particular order; sorting keeps the report the same from run to
    // run.
    std::sort(others.begin(), others.end());
    for (const std::string& name : others)
        report.note("the C: drive also holds " + name + ", which Wine, and the helper, pass over while "
                    "helper.log itself is there");
}

// Has a prefix any of what wineboot makes?
bool looksLikePrefix(const fs::path& folder)
{
    // A part that cannot be examined counts as absent instead of throwing. One part is enough, so
    // a prefix with only drive_c still passes.
    std::error_code error;
    for (const char* part : {"drive_c", "dosdevices", "system.reg"}) {
        if (fs::exists(folder / part, error))
            return true;
    }
    return false;
}

void checkPrefix(Report& report, const platform::LogLocation& where)
{
    if (where.rule != Rule::WinePrefix && where.rule != Rule::ProtonPrefix)
        return;
    const std::string names = where.rule == Rule::WinePrefix ? "WINEPREFIX names"
                                                              : "STEAM_COMPAT_DATA_PATH/pfx names";
    const std::string should = "; it must name the game's Wine prefix";
    std::error_code error;
    fs::file_status status = fs::status(platform::systemPath(where.prefix), error);
    if (fs::is_regular_file(status))
        report.problem(names + " no folder: " + where.prefix + " is a file" + should);
    else if (fs::exists(status) && !fs::is_directory(status))
        report.problem(names + " no folder: " + where.prefix + " is not a folder" + should);
    else if (!fs::is_directory(status))
        report.problem(names + " no folder: " + where.prefix + " is not there" + should);
    else if (!looksLikePrefix(platform::systemPath(where.prefix)))
        report.problem(names + " " + where.prefix +
                       ", a folder that is no Wine prefix: it has no drive_c, dosdevices or system.reg");
}

}  // namespace

// Tells the place before anything is opened, so the report names the path even when openLog then
// finds nothing there.
void explainLocation(Report& report, const platform::LogLocation& where)
{
    report.note("the helper looks for the console log at " + where.path + ": " + whyThisPlace(where));
    checkPrefix(report, where);
    if (underWine(where))
        reportPassedOver(report, where);
}

namespace {

// A FIFO or a device at the path is never opened: reading one could wait
// for ever.
std::FILE* openFound(Report& report, const platform::LogLocation& where)
{
    std::error_code error;
    // Follows links as well: a link to a regular file is accepted, and one whose target is gone
    // counts as no log at all.
    fs::file_status status = fs::status(platform::systemPath(where.path), error);
    if (!fs::exists(status)) {
        report.problem("there is no console log at " + where.path + ": " + OPEN_ERROR +
                       "; the game must write its console output there");
        // The game may run in another prefix than the one searched. With a path from VOSTREL_LOG
        // no prefix was searched, so there is nothing to compare.
        if (underWine(where))
            reportOtherPrefixes(report, where);
        return nullptr;
    }
    // Tested before the general case below, because a directory is not a regular file either and
    // would get the vaguer message.
    if (fs::is_directory(status)) {
        report.problem(where.path + " is a directory, not the console log: " + OPEN_ERROR);
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        report.problem(where.path + " is not a regular file: the console log must be a file the game writes");
        return nullptr;
    }
    // Can still fail after the tests above, for want of read rights or because the file went away
    // in the meantime.
    std::FILE* log = platform::openRegular(where.path);
    if (log == nullptr) {
        report.problem("the console log " + where.path + " cannot be opened for reading: " + OPEN_ERROR);
        return nullptr;
    }
    std::string age = sinceLastChange(platform::systemPath(where.path));
    // An empty age means the time is not known, and the finding then gives the size alone.
    report.ok("the console log is a regular file of " + counted(platform::fileSize(log), "byte") +
              (age.empty() ? "" : ", last changed " + age + " ago"));
    return log;
}

}  // namespace

// Returns null when the log cannot be read, with the reason already reported; otherwise the caller
// has to close the file. On the two Windows rules the other places are reported whether or not the
// log opened, and after the finding on the log itself, which is why the result is held in a
// variable first.
std::FILE* openLog(Report& report, const platform::LogLocation& where)
{
    std::FILE* log = openFound(report, where);
    if (where.rule == Rule::Fixed || where.rule == Rule::VirtualStore)
        reportWindowsPlaces(report);
    return log;
}
