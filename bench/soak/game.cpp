/*
 * Starts the helper and follows it through three files: its console output, the console log and
 * the command file. The log is written in place from content, and inotify events on that same file
 * show the helper reading it, so holdOpen renews the file and its watch together. For the command
 * file the text itself decides, and write events only pace the looks at it.
 */
#include "bench/soak/game.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace soak {

using harness::fail;

harness::Child startHelper(const Settings& settings, const fs::path& work, const fs::path& prefix)
{
    harness::Launch launch;
    if (!settings.wine.empty())
        launch.command.push_back(settings.wine);
    launch.command.push_back(settings.helper);
    launch.command.push_back("soak.vsq");
    launch.directory = work;
    launch.prefix = prefix;
    launch.output = work / "helper.out";
    launch.errors = work / "helper.err";
    return harness::start(launch);
}

void checkRunning(harness::Child& helper)
{
    const std::string how = harness::howEnded(helper);
    if (!how.empty())
        fail("the helper " + how);
}

void HelperLines::take()
{
    pending += file.added();
    std::size_t start = 0;
    // What follows the last line break stays in pending until its rest arrives, so a line caught
    // half written is judged once, whole.
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        see(std::string_view(pending).substr(start, end - start));
    pending.erase(0, start);
}

void HelperLines::see(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // 23 is the length of the label prefix. The view points into pending, so atol stops at the
    // line break after the number.
    if (line == "Console log reopened.")
        ++reopens;
    else if (line.starts_with("Vostrel Helper Running"))
        ++started;
    else if (line.starts_with("Label found: answer at "))
        labelPlaces.push_back(std::atol(line.data() + 23));
    else if (line.find("failure") != std::string_view::npos || line.find("Error") != std::string_view::npos) {
        if (failures++ == 0)
            firstFailure = line;
    }
}

std::string listing(const sim::Variables& variables)
{
    std::string log;
    for (const sim::Variable& variable : variables.all())
        log += harness::paddedListing(variable.name, variable.value, 40) + "\r\n";
    return log;
}

void GameLog::create(const std::string& bytes, const std::string& as)
{
    name = as;
    // The file must exist before holdOpen watches it. content is not set here, so a write has to
    // come before the first touch or renew.
    harness::writeWhole(path(), bytes);
    holdOpen();
}

void GameLog::write(const std::string& bytes)
{
    content = bytes;
    touch();
}

void GameLog::touch()
{
    if (!file->write(content))
        fail("cannot write the console log: " + std::string(std::strerror(errno)));
}

namespace {

std::string nextCase(const std::string& name)
{
    return name == "HELPER.LOG" ? "Helper.log" : name == "Helper.log" ? "helper.log" : "HELPER.LOG";
}

}  // namespace

void GameLog::renew(Renewal how)
{
    file.reset();
    if (how == Renewal::RenameOver) {
        harness::writeWhole(directory / "helper.log.new", content);
        fs::rename(directory / "helper.log.new", path());
    } else {
        // path() is built from name, so the old file is removed before name changes.
        fs::remove(path());
        if (how == Renewal::LetterCase)
            name = nextCase(name);
        harness::writeWhole(path(), content);
    }
    holdOpen();
}

bool GameLog::awaitFreshRead(milliseconds patience)
{
    reads.take();
    Clock::time_point giveUp = Clock::now() + patience;
    long seen = 0;
    while (seen < 8) {
        // Checked in each round, so a helper that stops reading ends in false. If takes give 3 and
        // then 5, seen reaches 8 and no further touch is made.
        if (Clock::now() > giveUp)
            return false;
        if (reads.await(2))
            seen += reads.take();
        if (seen < 8)
            touch();
    }
    return true;
}

// Reads of the file written now; events of a file made anew since are not
// its own.
void GameLog::holdOpen()
{
    file = std::make_unique<harness::GameFile>(path());
    if (!reads.watch(path(), harness::Notices::Kind::Reads))
        fail("cannot watch " + path().string());
    reads.take();
}

std::string answerTo(long flip)
{
    return "joyadvaxisy " + std::to_string(flip) + "\r\njoyadvanced 0\r\n";
}

CommandFile::CommandFile(const fs::path& path) : file(path)
{
    harness::writeWhole(path, "");
    if (!file.open() || !writes.watch(path, harness::Notices::Kind::WritesAndCloses))
        fail("cannot watch " + path.string());
}

CommandFile::Answer CommandFile::await(const std::string& expected, const std::string& before,
                                       milliseconds patience, std::string& got)
{
    Clock::time_point giveUp = Clock::now() + patience;
    for (;;) {
        got = content();
        if (got == expected)
            return Answer::Right;
        // The joyadvanced line ends an answer; text without it may be half written, so the wait
        // goes on. Text equal to before is the previous flip's answer, still in place.
        if (got != before && got.ends_with("joyadvanced 0\r\n"))
            return Answer::Wrong;
        if (Clock::now() > giveUp)
            return Answer::None;
        writes.await(100);
        writes.take();
    }
}

}  // namespace soak
