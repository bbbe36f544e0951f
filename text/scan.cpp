/*
 * Walks a line and a pattern side by side, with a Scan holding the place in the line. Each item
 * reader moves that place past what it took and stores a value only on success. All of them share
 * metEnd, which stops the scan and tells a line that ran out from one that did not match.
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

// Takes a blank as readily as a letter; only a blank in the pattern before %c skips white space.
bool takeChar(Scan& scan, char& out)
{
    if (*scan.at == '\0') {
        scan.metEnd = true;
        return false;
    }
    out = *scan.at++;
    return true;
}

bool takeNumber(Scan& scan, int32_t& out)
{
    skipSpace(scan);
    // Looks past the sign on a copy, so a sign without digits is not consumed.
    const char* at = scan.at;
    if (*at == '+' || *at == '-')
        ++at;
    if (!isDecimalDigit(*at)) {
        scan.metEnd = *at == '\0';
        return false;
    }
    out = readDecimal(scan.at);
    return true;
}

// An item whose letter does not fit the target's kind fails and stores nothing.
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

int scanPattern(const char* line, const char* pattern, std::initializer_list<ScanTarget> targets,
                std::size_t literalPrefix)
{
    Scan scan{line};
    const ScanTarget* target = targets.begin();
    int stored = 0;
    for (std::size_t k = 0; pattern[k] != '\0'; ++k) {
        char p = pattern[k];
        bool literal = k < literalPrefix;
        if (!literal && isScanSpace(p)) {
            // A blank in the pattern matches any run of white space, even none.
            skipSpace(scan);
        } else if (!literal && p == '%' && isItemLetter(pattern[k + 1]) && target != targets.end()) {
            // Both the pattern and the target move on before the item is tried, so targets must
            // follow the order of the items.
            if (!takeItem(scan, pattern[++k], *target++))
                break;
            ++stored;
            if (*scan.at == '\0')
                scan.metEnd = true;
        } else if (!matchLiteral(scan, p)) {
            break;
        }
        if (scan.metEnd)
            break;
    }
    // With the pattern "go %s", the line "go" gives -1 and "gx" gives 0.
    return (scan.metEnd && stored == 0) ? -1 : stored;
}

bool isDecimalDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

uint32_t readDigits(const char*& at)
{
    // Unsigned, so that overflow wraps in a defined way: 4294967297 reads as 1.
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
    // Negating before the cast lets -2147483648 through, whose digits alone do not fit an int32_t.
    return static_cast<int32_t>(negative ? 0u - value : value);
}
