// An evening against the real helper, in minutes: this program plays the
// game (Linux only: inotify and /proc; the Windows build is run under Wine).
//
// - Flips, one after the other as fast as the helper answers. Each flip's
//   joyadvaxisx carries its number; the script answers with set #2 #1 and
//   set #0 0 in the command file and appends the number to a slot file
//   opened with a:, running read, cache, if and send on the way. The game
//   then executes the command file: its log shows joyadvanced 0 again.
// - Every 30 s (--renew-every) the game makes its log anew, taking turns: deleted and
//   created, a new file renamed over it, and (with --case) deleted and made
//   under another letter case. The helper must say "Console log reopened."
//   and answer the next flip from the new file.
// - Every 45 s (--save-every) the player saves the script by rename with a line added
//   before its label. The next pass must print the label's new place and
//   jump to it: a jump to the old place runs a line that spoils the answer.
// - At the start, every minute and at the end it samples the helper's
//   resident set and open files: descriptors, and under Wine also the
//   Windows handles, counted by HANDLES (a Windows program) when given.
// - At the end the helper gets q, and the slot file must hold one line per
//   flip, in order; the command file the last flip's answer.
//
// Prints a table and, as its last line,
//   soak: flips N, answered N, lost L, doubled D, reopens R, saves S, rss A->B KB, files C->D
// and exits 1 when anything was lost or doubled, a reopen or a save was not
// followed, the helper reported a failure, or memory or open files grew
// beyond their bounds; 2 for a wrong command line.
//
//     vostrel-soak [--wine WINE [--handles HANDLES]] [--case] [--rss-bound KB] [--files-bound N]
//                  [--renew-every S] [--save-every S] [--seconds S] HELPER
//
// With --wine, HELPER is a Windows program run by WINE in the prefix that
// WINEPREFIX names (initialised, its server running); natively the prefix
// is a directory of its own. --rss-bound 0 leaves memory unchecked (a
// sanitizer keeps freed memory on purpose).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/harness/child.h"
#include "bench/harness/files.h"
#include "bench/soak/soak.h"

namespace soak {

namespace {

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: vostrel-soak [--wine WINE [--handles HANDLES]] [--case]\n"
                 "                    [--rss-bound KB] [--files-bound N] [--renew-every S]\n"
                 "                    [--save-every S] [--seconds S] HELPER\n");
    std::exit(2);
}

long number(const char* text)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0)
        usage();
    return value;
}

Settings parseSettings(int argc, char** argv)
{
    Settings settings;
    int at = 1;
    auto value = [&]() -> const char* {
        if (at + 1 >= argc)
            usage();
        return argv[++at];
    };
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        std::string option = argv[at];
        if (option == "--wine")
            settings.wine = value();
        else if (option == "--handles")
            settings.handles = fs::absolute(value()).string();
        else if (option == "--case")
            settings.letterCase = true;
        else if (option == "--seconds")
            settings.seconds = static_cast<double>(number(value()));
        else if (option == "--renew-every")
            settings.renewEvery = static_cast<double>(number(value()));
        else if (option == "--save-every")
            settings.saveEvery = static_cast<double>(number(value()));
        else if (option == "--rss-bound")
            settings.rssBoundKb = number(value());
        else if (option == "--files-bound")
            settings.filesBound = number(value());
        else
            usage();
    }
    if (at + 1 != argc || settings.seconds < 1 || settings.renewEvery < 1 || settings.saveEvery < 1 || (!settings.handles.empty() && settings.wine.empty()))
        usage();
    settings.helper = fs::absolute(argv[at]).string();
    return settings;
}

}  // namespace

}  // namespace soak

int main(int argc, char** argv)
{
    using namespace soak;
    harness::nameProgram("vostrel-soak");
    Settings settings = parseSettings(argc, argv);
    fs::path work = harness::makeTempDirectory("vostrel-soak");
    fs::path prefix = work / "prefix";
    if (!settings.wine.empty()) {
        const char* given = std::getenv("WINEPREFIX");
        if (given == nullptr)
            harness::fail("--wine needs WINEPREFIX");
        prefix = fs::absolute(given);
    }
    fs::create_directories(prefix / "drive_c");
    Tally tally = spendEvening(settings, work, prefix);
    SlotCount slot = countSlot(work / "soak-slot.txt", tally.flips);
    int status = verdict(settings, tally, slot);
    if (status == 0)
        fs::remove_all(work);
    else
        std::fprintf(stderr, "vostrel-soak: the soak's files are kept in %s\n", work.c_str());
    return status;
}
