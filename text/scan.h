// Matching a line against a pattern of blanks, literal characters and the
// items %s, %c and %d. Serves script lines and console-log lines alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Where one item of a pattern stores its value.
class ScanTarget {
public:
    ScanTarget(std::string& text) : kind(Kind::Text), text(&text) {}
    ScanTarget(char& character) : kind(Kind::Char), character(&character) {}
    ScanTarget(int32_t& number) : kind(Kind::Int), number(&number) {}

    enum class Kind { Text, Char, Int };
    Kind kind;
    union {
        std::string* text;
        char* character;
        int32_t* number;
    };
};

// Scans the terminated line with the pattern. The first literalPrefix
// characters of the pattern are compared as they stand, so a '%' or a blank
// that came from data is never taken for an item. Returns the number of
// values stored, or -1 when the scan met the end of the line before storing
// any. Targets of the failing item and of every later one are left as they
// were.
int scanPattern(const char* line, const char* pattern, std::initializer_list<ScanTarget> targets,
                std::size_t literalPrefix = 0);

// Where each item a scan stored stands in the line, in the order of the
// targets: a word or number without the white space before it.
struct ScanPlaces {
    static constexpr std::size_t MAXITEMS = 8;
    std::string_view item[MAXITEMS];
};
// The same scan, telling where it found what it stored.
int scanPattern(const char* line, const char* pattern, std::initializer_list<ScanTarget> targets,
                ScanPlaces& places);

bool isScanSpace(char ch);

// Numbers as every part of the language reads them. Digits beyond 32 bits
// wrap around, as two's complement arithmetic does; no digits give 0.
bool isDecimalDigit(char ch);
// The run of decimal digits at `at`; moves `at` past it.
uint32_t readDigits(const char*& at);
// An optional sign, then the run of digits.
int32_t readDecimal(const char*& at);
