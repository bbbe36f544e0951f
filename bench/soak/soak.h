// What the parts of vostrel-soak share: its settings, what an evening
// tallies, and the verdict on it. soak.cpp says what the soak does.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace soak {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

struct Settings {
    std::string helper;
    std::string wine;     // empty: a native helper
    std::string handles;  // a Windows program that counts the helper's handles
    bool letterCase = false;
    double seconds = 600;
    double renewEvery = 30;
    double saveEvery = 45;
    long rssBoundKb = 256;
    long filesBound = 0;
    // How long the helper may take for one step, however loaded the machine.
    milliseconds patience{30000};
};

// What the helper holds at one moment of the evening.
struct Sample {
    double seconds = 0;
    long flips = 0;
    long rssKb = -1;
    long descriptors = -1;
    long handles = -1;  // Windows handles, when counted
};

struct Tally {
    long flips = 0;
    long answered = 0;
    long wrong = 0;        // answered, but not with its own answer
    long unanswered = 0;
    long renewals = 0;
    long renewalsFollowed = 0;
    long saves = 0;
    long savesFollowed = 0;
    std::vector<std::string> faults;
    std::vector<Sample> samples;
    int exitStatus = -1;  // after q: the number of files the helper closed
};

// An evening against the helper at settings.helper, run in work, with the
// console log in the drive_c of prefix (evening.cpp).
Tally spendEvening(const Settings& settings, const fs::path& work, const fs::path& prefix);

// What the slot file tells of the flips it got (verdict.cpp).
struct SlotCount {
    long lost = 0;
    long doubled = 0;
    long outOfOrder = 0;
};

SlotCount countSlot(const fs::path& path, long flips);

// Prints the samples and the tally; 1 when anything went wrong (verdict.cpp).
int verdict(const Settings& settings, const Tally& tally, const SlotCount& slot);

}  // namespace soak
