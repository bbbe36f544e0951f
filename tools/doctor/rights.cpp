// Windows: where a game without administrator rights gets its
// C:\helper.log, and whether it can make one at all.
#include <system_error>

#include "platform/platform.h"
#include "platform/text.h"
#include "tools/doctor/rights.h"

namespace fs = std::filesystem;

namespace {

using platform::FIXEDLOG;

const std::string WAYOUT =
    "create C:\\helper.log once as administrator and give the users the right to change it, or set VOSTREL_LOG "
    "to a file in a folder of your own and make the game write its console output there";

bool present(const std::string& path)
{
    std::error_code error;
    return fs::exists(platform::systemPath(path), error);
}

// Compared on the file system's own clock; false when either cannot be
// told.
bool writtenAfter(const std::string& one, const std::string& other)
{
    std::error_code error, otherError;
    auto first = fs::last_write_time(platform::systemPath(one), error);
    auto second = fs::last_write_time(platform::systemPath(other), otherError);
    return !error && !otherError && first > second;
}

void reportVirtualStore(Report& report, const std::string& store)
{
    if (!present(FIXEDLOG))
        return;  // the helper reads the copy, and the first line says why
    if (writtenAfter(store, FIXEDLOG))
        report.problem("Windows' VirtualStore also holds a console log, " + store +
                       ", written after C:\\helper.log: an old game without the rights to write in C:\\ writes "
                       "that copy, while the helper reads C:\\helper.log, which the game does not change; delete "
                       "C:\\helper.log (the helper then reads the copy), or " + WAYOUT);
    else
        report.note("Windows' VirtualStore also holds a console log, " + store +
                    ", written before C:\\helper.log: Windows puts there the C:\\helper.log of an old game "
                    "without the rights to write in C:\\; the helper reads C:\\helper.log while it is there");
}

// A file opened to append and closed at once is as it was. Said only when
// it fails: a log made once by an administrator may be the users' to read
// only.
void reportWritable(Report& report)
{
    std::error_code error;
    if (!fs::is_regular_file(platform::systemPath(FIXEDLOG), error))
        return;
    if (std::FILE* file = platform::openShared(FIXEDLOG, "ab")) {
        std::fclose(file);
        return;
    }
    report.note("C:\\helper.log cannot be written with the doctor's rights, so a game with the same rights cannot "
                "write it either (an old one writes a copy in the VirtualStore instead); as administrator give the "
                "users the right to change it, or set VOSTREL_LOG to a file in a folder of your own and make the "
                "game write its console output there");
}

}  // namespace

void reportWindowsPlaces(Report& report)
{
    std::string store = platform::virtualStoreLog();
    if (!store.empty() && present(store))
        reportVirtualStore(report, store);
    if (present(FIXEDLOG)) {
        reportWritable(report);
        return;
    }
    if (platform::canCreateIn("C:"))
        report.note("C:\\ lets the doctor make files in it, so a game with the same rights can create "
                    "C:\\helper.log");
    else
        report.note("a program without administrator rights may not make files in C:\\: a newer game cannot "
                    "create C:\\helper.log, and Windows moves that of an old one to the VirtualStore; " + WAYOUT);
}
