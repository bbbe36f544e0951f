// The verdict on an evening: the slot file counted, the samples and the
// tally printed, and whether anything went wrong.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/soak/soak.h"

namespace soak {

// One line per flip, in order: each number missing is lost, each line more
// than one per flip is doubled.
SlotCount countSlot(const fs::path& path, long flips)
{
    // A file that cannot be opened yields no lines, so every flip then counts as lost.
    std::ifstream in(path, std::ios::binary);
    // Indexed by flip number; one more than flips, as numbers start at 1 and place 0 stays unused.
    std::vector<long> seen(static_cast<std::size_t>(flips) + 1, 0);
    SlotCount count;
    long previous = 0;
    std::string line;
    while (std::getline(in, line)) {
        char* end = nullptr;
        long n = std::strtol(line.c_str(), &end, 10);
        // getline leaves the \r of a \r\n ending, so it may follow the number. A line that is
        // empty, has other text after its number or names no flip of this run counts as doubled
        // and leaves previous alone.
        if (end == line.c_str() || (*end != '\r' && *end != '\0') || n < 1 || n > flips) {
            ++count.doubled;
            continue;
        }
        if (seen[static_cast<std::size_t>(n)]++ > 0)
            ++count.doubled;
        else if (n < previous)
            ++count.outOfOrder;
        previous = n;
    }
    for (long n = 1; n <= flips; ++n)
        count.lost += seen[static_cast<std::size_t>(n)] == 0;
    return count;
}

namespace {

long files(const Sample& sample)
{
    // Negative only when neither count could be taken.
    return sample.handles >= 0 ? sample.handles : sample.descriptors;
}

void printSamples(const std::vector<Sample>& samples, bool handles)
{
    std::printf("%9s %9s %12s %12s", "seconds", "flips", "rss KB", "descriptors");
    if (handles)
        std::printf(" %9s", "handles");
    std::printf("\n");
    for (const Sample& s : samples) {
        std::printf("%9.0f %9ld %12ld %12ld", s.seconds, s.flips, s.rssKb, s.descriptors);
        if (handles)
            std::printf(" %9ld", s.handles);
        std::printf("\n");
    }
}

}  // namespace

int verdict(const Settings& settings, const Tally& tally, const SlotCount& slot)
{
    // There must be at least one sample; Evening::run takes two even in a short run. The first
    // normally comes after the warm-up, so growth before it is not held against the helper.
    const Sample& first = tally.samples.front();
    const Sample& last = tally.samples.back();
    const bool handles = !settings.handles.empty();
    printSamples(tally.samples, handles);
    // The larger, not the sum: a flip that went unanswered may also be missing from the slot file.
    // Three unanswered and the same three missing make 3 lost, not 6.
    const long lost = std::max(slot.lost, tally.unanswered + tally.wrong);
    std::vector<std::string> faults = tally.faults;
    if (slot.outOfOrder > 0)
        faults.push_back(std::to_string(slot.outOfOrder) + " lines of the slot file out of order");
    // Growth equal to the bound still passes: with 256, 5000 to 5256 KB is accepted and 5257 is
    // not.
    if (settings.rssBoundKb > 0 && last.rssKb - first.rssKb > settings.rssBoundKb)
        faults.push_back("memory grew by more than " + std::to_string(settings.rssBoundKb) + " KB");
    if (files(first) < 0 || files(last) < 0)
        faults.push_back("open files could not be counted");
    else if (files(last) - files(first) > settings.filesBound)
        faults.push_back("open files grew by more than " + std::to_string(settings.filesBound));
    // With handles counted, the check above compares those, so descriptors need a check of their
    // own.
    if (handles && last.descriptors - first.descriptors > settings.filesBound)
        faults.push_back("descriptors grew by more than " + std::to_string(settings.filesBound));

    std::printf("\n");
    std::printf("%-22s %ld\n", "flips", tally.flips);
    std::printf("%-22s %ld\n", "answered", tally.answered);
    std::printf("%-22s %ld (unanswered %ld, answered wrongly %ld, missing from the slot file %ld)\n", "lost",
                lost, tally.unanswered, tally.wrong, slot.lost);
    std::printf("%-22s %ld\n", "doubled", slot.doubled);
    std::printf("%-22s %ld of %ld logs made anew\n", "reopens seen", tally.renewalsFollowed, tally.renewals);
    std::printf("%-22s %ld of %ld\n", "script saves followed", tally.savesFollowed, tally.saves);
    std::printf("%-22s %ld -> %ld KB (bound +%ld KB%s)\n", "rss", first.rssKb, last.rssKb, settings.rssBoundKb,
                settings.rssBoundKb > 0 ? "" : ": not checked");
    std::printf("%-22s %ld -> %ld (%s; bound +%ld)\n", "open files", files(first), files(last),
                handles ? "Windows handles" : "descriptors", settings.filesBound);
    std::printf("%-22s %d\n", "exit status after q", tally.exitStatus);
    for (const std::string& fault : faults)
        std::printf("fault: %s\n", fault.c_str());
    // The counts are tested beside the faults because lost and doubled lines of the slot file add
    // no fault of their own.
    const bool failed = !faults.empty() || lost > 0 || slot.doubled > 0 ||
                        tally.renewalsFollowed != tally.renewals || tally.savesFollowed != tally.saves;
    std::printf("soak: flips %ld, answered %ld, lost %ld, doubled %ld, reopens %ld, saves %ld, rss %ld->%ld KB, "
                "files %ld->%ld\n",
                tally.flips, tally.answered, lost, slot.doubled, tally.renewalsFollowed, tally.savesFollowed,
                first.rssKb, last.rssKb, files(first), files(last));
    // main may write to stderr next; flushing keeps the table ahead of that when both go to one
    // place.
    std::fflush(stdout);
    return failed ? 1 : 0;
}

}  // namespace soak
