/*
 * Walks a line and a pattern side by side, storing a value for each item that matches. Both
 * scanPattern forms hand over to scanLine, which passes blanks, items and literals to small
 * helpers that move one shared Scan. A helper that fails ends the loop, and metEnd tells whether
 * the line ran out or merely differed.
 */
#include "text/scan.h"

namespace {

struct Scan {
    const char* at;        // next character of the line
    bool metEnd = false;   // an item ran into the terminator
};

void skipSpace(Scan& scan)
{
    while (isScanSpace(*scan.at))
        ++scan.at;
}

bool takeWord(Scan& scan, std::string& out)
{
    skipSpace(scan);
    if (*scan.at == '\0') {
        scan.metEnd = true;
        return false;
    }
    const char* start = scan.at;
    while (*scan.at != '\0' && !isScanSpace(*scan.at))
        ++scan.at;
    out.assign(start, scan.at);
    return true;
}

// Unlike a word or a number, a character skips no white space first: on " x" it takes the blank.
bool takeChar(Scan& scan, char& out)
{
    if (*scan.at == '\0') {
        scan.metEnd = true;
        return false;
    }
    out = *scan.at++;
    return true;
}

// The sign and first digit are tried on a second pointer, so a lone sign fails with the target
// untouched and the cursor still on the sign.
bool takeNumber(Scan& scan, int32_t& out)
{
    skipSpace(scan);
    const char* at = scan.at;
    if (*at == '+' || *at == '-')
        ++at;
    if (!isDecimalDigit(*at)) {
        // A line that ends after the sign counts as run out: for "%d", "-" gives -1 but "x" gives
        // 0.
        scan.metEnd = *at == '\0';
        return false;
    }
    out = readDecimal(scan.at);
    return true;
}

// A target whose kind does not fit the letter fails the item without setting metEnd, so the union
// is read only through the member its kind names.
bool takeItem(Scan& scan, char item, const ScanTarget& target)
{
    bool taken = false;
    if (item == 's' && target.kind == ScanTarget::Kind::Text)
        taken = takeWord(scan, *target.text);
    else if (item == 'c' && target.kind == ScanTarget::Kind::Char)
        taken = takeChar(scan, *target.character);
    else if (item == 'd' && target.kind == ScanTarget::Kind::Int)
        taken = takeNumber(scan, *target.number);
    return taken;
}

bool isItemLetter(char ch)
{
    return ch == 's' || ch == 'c' || ch == 'd';
}

bool matchLiteral(Scan& scan, char expected)
{
    if (*scan.at == '\0') {
        scan.metEnd = true;
        return false;
    }
    if (*scan.at != expected)
        return false;
    ++scan.at;
    return true;
}

}  // namespace

bool isScanSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

namespace {

// An item's place: from where the scan stood, less the white space a word
// or a number skips, up to where it stopped.
std::string_view itemPlace(const char* before, const char* after, char item)
{
    if (item != 'c') {
        while (before < after && isScanSpace(*before))
            ++before;
    }
    return std::string_view(before, static_cast<std::size_t>(after - before));
}

int scanLine(const char* line, const char* pattern, std::initializer_list<ScanTarget> targets, std::size_t literalPrefix,
         ScanPlaces* places)
{
    Scan scan{line};
    const ScanTarget* target = targets.begin();
    int stored = 0;
    for (std::size_t k = 0; pattern[k] != '\0'; ++k) {
        char p = pattern[k];
        bool literal = k < literalPrefix;
        if (!literal && isScanSpace(p)) {
            // One blank in the pattern matches any run of white space, even none.
            skipSpace(scan);
        } else if (!literal && p == '%' && isItemLetter(pattern[k + 1]) && target != targets.end()) {
            const char* before = scan.at;
            char item = pattern[++k];
            if (!takeItem(scan, item, *target++))
                break;
            // Items past MAXITEMS are still stored and counted, only their places are dropped. The
            // views point into line and are good no longer than it is.
            if (places != nullptr && static_cast<std::size_t>(stored) < ScanPlaces::MAXITEMS)
                places->item[stored] = itemPlace(before, scan.at, item);
            ++stored;
            // Once the line is used up the rest of the pattern goes uncompared: "%d)" on "5"
            // returns 1.
            if (*scan.at == '\0')
                scan.metEnd = true;
        } else if (!matchLiteral(scan, p)) {
            break;
        }
        if (scan.metEnd)
            break;
    }
    return (scan.metEnd && stored == 0) ? -1 : stored;
}

}  // namespace

int scanPattern(const char* line, const char* pattern, std::initializer_list<ScanTarget> targets,
                std::size_t literalPrefix)
{
    return scanLine(line, pattern, targets, literalPrefix, nullptr);
}

int scanPattern(const char* line, const char* pattern, std::initializer_list<ScanTarget> targets,
                ScanPlaces& places)
{
    return scanLine(line, pattern, targets, 0, &places);
}

bool isDecimalDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

uint32_t readDigits(const char*& at)
{
    uint32_t value = 0;
    while (isDecimalDigit(*at))
        value = value * 10u + static_cast<uint32_t>(*at++ - '0');
    return value;
}

int32_t readDecimal(const char*& at)
{
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    uint32_t value = readDigits(at);
    // Negating while unsigned keeps the lowest value exact: for "-2147483648", 0 - 2147483648
    // wraps to the bits of that very number.
    return static_cast<int32_t>(negative ? 0u - value : value);
}
