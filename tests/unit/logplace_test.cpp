// Which file is the console log: the name Wine opens for C:\helper.log in
// a prefix's C: drive, and the drive itself.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/logplace.h"

namespace {

using Name = platform::LogLocation::Name;

// Each row pairs directory entries, as name and write time, with the index chooseLogEntry must
// return and the reason it must report. An index of -1 means no entry is a spelling of helper.log,
// and the reason is then still Exact.
TEST(LogName, HelperLogItselfElseTheOneWrittenLastOfItsOtherSpellings)
{
    struct Case {
        std::vector<platform::DriveEntry> entries;
        int chosen;
        Name why;
    };
    // An exact name beats a newer one: with HELPER.LOG at 9 and helper.log at 1, index 1 wins.
    // Time counts only between other spellings, so of 3, 7 and 5 the 7 at index 1 is taken.
    const Case cases[] = {
        {{}, -1, Name::Exact},
        {{{"other.log", 5}, {"helper.log.old", 9}, {"helper.lo", 9}}, -1, Name::Exact},
        {{{"HELPER.LOG", 9}, {"helper.log", 1}}, 1, Name::Exact},
        {{{"notes.txt", 1}, {"HELPER.LOG", 3}}, 1, Name::OtherCase},
        {{{"Helper.log", 3}, {"HELPER.LOG", 7}, {"helper.LOG", 5}}, 1, Name::WrittenLast},
        // Written at the same moment: the first in byte order.
        {{{"helper.LOG", 7}, {"Helper.log", 7}, {"HELPER.LOG", 7}}, 2, Name::WrittenLast},
    };
    for (const Case& c : cases) {
        // Starts as a value the Exact rows do not expect, so a call that leaves it unset fails
        // there, even for an empty list.
        Name why = Name::OtherCase;
        EXPECT_EQ(platform::chooseLogEntry(c.entries, why), c.chosen) << c.entries.size() << " entries";
        EXPECT_EQ(why, c.why) << c.entries.size() << " entries";
    }
    EXPECT_TRUE(platform::isLogNameInAnyCase("hElPeR.lOg"));
    EXPECT_FALSE(platform::isLogNameInAnyCase("helper_log"));
}

#ifndef _WIN32
namespace fs = std::filesystem;

void writtenAgo(const fs::path& path, int seconds)
{
    fixture::writeFile(path.string(), "joyadvanced     :        0\n");
    // Must follow the write, which itself sets the file's time to now.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

TEST(LogPlace, InThePrefixAsWineFindsIt)
{
    fixture::TempDir dir;
    const fs::path prefix = dir.path() / "pfx";
    fs::create_directories(prefix / "drive_c");
    // The drive is still empty, yet a path comes back: the exact name inside drive_c.
    EXPECT_EQ(platform::lookUpLogInPrefix(prefix.string()).path, (prefix / "drive_c" / "helper.log").string());

    writtenAgo(prefix / "drive_c" / "Helper.log", 20);
    writtenAgo(prefix / "drive_c" / "HELPER.LOG", 10);
    platform::LogLocation where = platform::lookUpLogInPrefix(prefix.string());
    EXPECT_EQ(where.path, (prefix / "drive_c" / "HELPER.LOG").string());
    EXPECT_EQ(where.name, Name::WrittenLast);

    // wineboot's own link changes nothing; one elsewhere moves the drive.
    fs::create_directories(prefix / "dosdevices");
    fs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
    EXPECT_FALSE(platform::lookUpLogInPrefix(prefix.string()).driveLinked);
    fs::remove(prefix / "dosdevices" / "c:");
    fs::create_directories(dir.path() / "elsewhere");
    // A relative target resolves from dosdevices, so two steps up reach the temporary directory
    // beside pfx.
    fs::create_symlink("../../elsewhere", prefix / "dosdevices" / "c:");
    where = platform::lookUpLogInPrefix(prefix.string());
    EXPECT_TRUE(where.driveLinked);
    // The linked drive is expected with its links resolved, hence canonical. It holds no log, so
    // the exact name returns and HELPER.LOG in drive_c no longer counts.
    EXPECT_EQ(where.path, (fs::canonical(dir.path() / "elsewhere") / "helper.log").string());
    EXPECT_EQ(where.name, Name::Exact);
}

// Every refresh looks the drive up, so what it keeps of a link must not
// outlive the link.
TEST(LogPlace, TheDriveFollowsItsLinkWhenTheLinkChanges)
{
    fixture::TempDir dir;
    const fs::path prefix = dir.path() / "pfx";
    const fs::path link = prefix / "dosdevices" / "c:";
    fs::create_directories(prefix / "drive_c");
    fs::create_directories(prefix / "dosdevices");
    for (const char* folder : {"first", "second"})
        fs::create_directories(dir.path() / folder);
    auto linkTo = [&](const fs::path& target) {
        // Removes the link itself, not its target, and does nothing on the first call when none
        // exists. Without it create_symlink would throw on the existing name.
        fs::remove(link);
        fs::create_symlink(target, link);
        return platform::lookUpLogInPrefix(prefix.string());
    };

    EXPECT_EQ(linkTo("../../first").drive, fs::canonical(dir.path() / "first").string());
    EXPECT_EQ(linkTo("../../second").drive, fs::canonical(dir.path() / "second").string());
    // drive_c spelled another way is still the prefix's own drive.
    platform::LogLocation where = linkTo(fs::absolute(prefix / "drive_c"));
    EXPECT_FALSE(where.driveLinked);
    // The drive keeps the prefix's own spelling here, not the link's target.
    EXPECT_EQ(where.drive, (prefix / "drive_c").string());
    // Leaves the next link dangling, so the lookup must fall back to drive_c rather than reuse the
    // folder found earlier.
    fs::remove_all(dir.path() / "second");
    where = linkTo("../../second");
    EXPECT_FALSE(where.driveLinked);
    EXPECT_EQ(where.path, (prefix / "drive_c" / "helper.log").string());
}
#endif

}  // namespace
