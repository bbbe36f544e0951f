// What the refresh reads from the console log for #0 to #6, and why a line
// that looks like a listing line is none.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "link/consolelog.h"
#include "link/linereader.h"
#include "link/variables.h"
#include "text/ascii.h"
#include "text/scan.h"
#include "tools/doctor/listings.h"

namespace {

struct Listing {
    long long at = -1;  // where its piece begins in the log
    int32_t value = 0;
};

// Why a line that holds a bound name is not its listing line, in the order
// a reader of the line meets the fault.
enum class Miss { LeadingSpace, TextBefore, LetterCase, MoreCharacters, NoColon, NoDigits };

struct NearMiss {
    int variable = 0;
    Miss kind = Miss::NoColon;
    long long at = 0;
    int count = 0;
    std::string word;  // what the line has in the name's place, for the messages that show it
};

struct Survey {
    std::optional<Listing> first[FIXEDVARIABLES];    // what the refresh reads
    std::optional<Listing> changed[FIXEDVARIABLES];  // a later listing with another value
    long long halfWritten[FIXEDVARIABLES];           // a listing in the last piece, without its line feed
    std::vector<NearMiss> misses;                    // for variables without a listing line only
    int nulLine = 0;                                 // the first line with a NUL byte
    int longLine = 0;                                // the first line of a piece's length or more
    int longLines = 0;
    std::map<long long, int> lines;                  // log offset -> line number, for every offset reported

    Survey() { std::fill(std::begin(halfWritten), std::end(halfWritten), -1); }
    int lineAt(long long at) const { return lines.at(at); }
};

bool isNameCharacter(char ch)
{
    return isAsciiLetter(ch) || isDecimalDigit(ch) || ch == '_';
}

const char* findIgnoringCase(const char* text, const char* name, std::size_t length)
{
    for (const char* at = text; *at != '\0'; ++at) {
        std::size_t k = 0;
        while (k < length && at[k] != '\0' && asciiLower(at[k]) == asciiLower(name[k]))
            ++k;
        if (k == length)
            return at;
    }
    return nullptr;
}

const char* skipSpace(const char* at)
{
    while (isScanSpace(*at))
        ++at;
    return at;
}

// Why a piece that holds the name, in any case, does not match its pattern;
// nothing when it holds no such name.
std::optional<Miss> classify(const char* piece, const char* name, std::string& word)
{
    std::size_t length = std::strlen(name);
    const char* hit = findIgnoringCase(piece, name, length);
    if (hit == nullptr)
        return std::nullopt;
    if (hit != piece)
        return skipSpace(piece) == hit ? Miss::LeadingSpace : Miss::TextBefore;
    if (std::strncmp(hit, name, length) != 0) {
        word.assign(hit, length);
        return Miss::LetterCase;
    }
    const char* at = hit + length;
    if (isNameCharacter(*at)) {
        const char* end = at;
        while (isNameCharacter(*end))
            ++end;
        word.assign(hit, end);
        return Miss::MoreCharacters;
    }
    at = skipSpace(at);
    if (*at != ':')
        return Miss::NoColon;
    at = skipSpace(at + 1);
    if (*at == '+' || *at == '-')
        ++at;
    if (!isDecimalDigit(*at))
        return Miss::NoDigits;
    return std::nullopt;
}

// One finding for each fault of each variable: a log that echoes a command
// a thousand times needs saying only once.
void countMiss(Survey& survey, int variable, Miss kind, long long at, const std::string& word)
{
    for (NearMiss& miss : survey.misses) {
        if (miss.variable == variable && miss.kind == kind) {
            ++miss.count;
            return;
        }
    }
    survey.misses.push_back({variable, kind, at, 1, word});
}

// The refresh's own scan gives each value; the line it was found in is
// looked up afterwards.
void findFirstListings(Survey& survey, std::FILE* log)
{
    VariableTable table;
    ConsoleLog scanner(log, nullptr);
    for (int n = 0; n < FIXEDVARIABLES; ++n) {
        consolevariable& variable = *table.variable(n);
        if (scanner.scan(variable, false))
            survey.first[n] = Listing{scanner.matchedAt(), variable.value};
    }
}

void lookAtPiece(Survey& survey, VariableTable& table, const char* piece, long long at, bool whole)
{
    for (int n = 0; n < FIXEDVARIABLES; ++n) {
        consolevariable& variable = *table.variable(n);
        variable.value = 0;
        if (matchesListing(piece, variable, variable.value)) {
            const std::optional<Listing>& first = survey.first[n];
            if (!whole && !first)
                survey.halfWritten[n] = at;
            else if (whole && first && at > first->at && variable.value != first->value && !survey.changed[n])
                survey.changed[n] = Listing{at, variable.value};
            continue;
        }
        if (survey.first[n])
            continue;
        std::string word;
        if (std::optional<Miss> kind = classify(piece, table.name(n), word))
            countMiss(survey, n, *kind, at, word);
    }
}

// Every piece, read as the helper reads the log: changed values, listing
// lines still being written, and near misses.
void walkPieces(Survey& survey, std::FILE* log)
{
    VariableTable table;
    LineReader reader(log);
    char piece[LINEBUFFER];
    for (;;) {
        long long at = 0;
        LineReader::Piece kind = reader.next(piece, at);
        if (kind == LineReader::Piece::End)
            break;
        lookAtPiece(survey, table, piece, at, kind == LineReader::Piece::Line);
        if (kind != LineReader::Piece::Line)
            break;
    }
}

std::vector<long long> reportedOffsets(const Survey& survey)
{
    std::vector<long long> offsets;
    for (int n = 0; n < FIXEDVARIABLES; ++n) {
        for (const std::optional<Listing>& listing : {survey.first[n], survey.changed[n]}) {
            if (listing)
                offsets.push_back(listing->at);
        }
        if (survey.halfWritten[n] >= 0)
            offsets.push_back(survey.halfWritten[n]);
    }
    for (const NearMiss& miss : survey.misses)
        offsets.push_back(miss.at);
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// One pass over the raw bytes: the line number of every offset reported,
// NUL bytes, and lines long enough to be read in pieces.
void countLines(Survey& survey, std::FILE* log)
{
    std::vector<long long> offsets = reportedOffsets(survey);
    std::size_t next = 0;
    int line = 1;
    long long lineStart = 0;
    long long position = 0;
    char previous = '\0';
    auto endLine = [&](long long length) {
        if (length >= LINEBUFFER - 1 && survey.longLines++ == 0)
            survey.longLine = line;
    };
    std::vector<char> chunk(1 << 16);
    for (;;) {
        std::size_t got = platform::readAt(log, position, chunk.data(), chunk.size());
        if (got == 0)
            break;
        // The helper's first line begins after a mark.
        if (position == 0 && std::string_view(chunk.data(), got).starts_with(BYTEORDERMARK))
            lineStart = BYTEORDERMARK.size();
        for (std::size_t k = 0; k < got; ++k, ++position) {
            while (next < offsets.size() && offsets[next] <= position)
                survey.lines[offsets[next++]] = line;
            char ch = chunk[k];
            if (ch == '\0' && survey.nulLine == 0)
                survey.nulLine = line;
            if (ch == '\n') {
                endLine(position - lineStart - (previous == '\r' ? 1 : 0));
                ++line;
                lineStart = position + 1;
            }
            previous = ch;
        }
    }
    if (position > lineStart)
        endLine(position - lineStart);
    // The log may have shrunk since it was scanned.
    for (; next < offsets.size(); ++next)
        survey.lines[offsets[next]] = line;
}

std::string lineWord(int line)
{
    return "line " + std::to_string(line);
}

void reportOddBytes(Report& report, const Survey& survey)
{
    if (survey.nulLine > 0)
        report.note("the console log holds NUL bytes, the first in " + lineWord(survey.nulLine) +
                    ": the helper reads a line only up to a NUL byte in it");
    if (survey.longLines == 0)
        return;
    std::string which = survey.longLines == 1 ? lineWord(survey.longLine) + " of the console log is"
                                              : std::to_string(survey.longLines) + " lines of the console log, the "
                                                "first " + lineWord(survey.longLine) + ", are";
    const std::string piece = std::to_string(LINEBUFFER - 1);
    report.note(which + " " + piece + " characters or longer: the helper reads such a line in pieces of " + piece +
                " characters, and finds a listing line only where a piece begins");
}

std::string variableWord(int n)
{
    VariableTable table;
    std::string word = '#' + std::to_string(n);
    word += ' ';
    word += table.name(n);
    return word;
}

void reportValues(Report& report, const Survey& survey)
{
    for (int n = 0; n < FIXEDVARIABLES; ++n) {
        const std::string variable = variableWord(n);
        if (const std::optional<Listing>& first = survey.first[n])
            report.ok(variable + ": " + lineWord(survey.lineAt(first->at)) + " gives " +
                      std::to_string(first->value));
        else if (survey.halfWritten[n] >= 0)
            report.problem(variable + ": its listing line, " + lineWord(survey.lineAt(survey.halfWritten[n])) +
                           ", has no line feed yet: the helper takes it for half written and waits here, silently");
        else
            report.problem(variable + ": no listing line: the helper waits here, silently");
    }
}

std::string missText(const NearMiss& miss, const char* name)
{
    switch (miss.kind) {
    case Miss::LeadingSpace:
        return "it starts with white space; the name must begin the line";
    case Miss::TextBefore:
        return "text comes before the name (a colour code, a time stamp?); the name must begin the line";
    case Miss::LetterCase:
        return "it has \"" + miss.word + "\"; names are case-sensitive: write " + name;
    case Miss::MoreCharacters:
        return "the name goes on as \"" + miss.word + "\"; blanks and the colon must follow " + name + " itself";
    case Miss::NoColon:
        return "no colon follows the name; a listing line is the name, blanks, \" :\" and the value";
    case Miss::NoDigits:
        return "no number follows the colon; the value must be decimal digits";
    }
    return "";
}

void reportNearMisses(Report& report, Survey& survey)
{
    std::stable_sort(survey.misses.begin(), survey.misses.end(),
                     [](const NearMiss& a, const NearMiss& b) { return a.variable < b.variable; });
    VariableTable table;
    for (const NearMiss& miss : survey.misses) {
        const char* name = table.name(miss.variable);
        std::string more = miss.count > 1 ? " (" + counted(miss.count - 1, "more line") + " like it)" : "";
        report.problem(lineWord(survey.lineAt(miss.at)) + " holds " + name + " but is not its listing line: " +
                       missText(miss, name) + more);
    }
}

void reportChangedValues(Report& report, const Survey& survey)
{
    for (int n = 0; n < FIXEDVARIABLES; ++n) {
        const std::optional<Listing>& changed = survey.changed[n];
        if (!changed)
            continue;
        const Listing& first = *survey.first[n];
        report.problem(variableWord(n) + ": " + lineWord(survey.lineAt(changed->at)) + " lists it again with " +
                       std::to_string(changed->value) + ", after " + lineWord(survey.lineAt(first.at)) +
                       " with " + std::to_string(first.value) +
                       ": the helper reads the first listing only; a game that appends to its log never changes "
                       "this value: the log must be rewritten");
    }
}

}  // namespace

void checkListings(Report& report, std::FILE* log)
{
    Survey survey;
    findFirstListings(survey, log);
    walkPieces(survey, log);
    countLines(survey, log);
    reportOddBytes(report, survey);
    reportValues(report, survey);
    reportNearMisses(report, survey);
    reportChangedValues(report, survey);
}
