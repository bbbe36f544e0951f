/*
 * Keeps each text in one heap array owned by its object: myLength counts the characters,
 * myCapacity the whole array, so myLength stays below myCapacity to leave room for the NUL.
 * Copying and assigning from another string go through its C text, while appending works from the
 * stored lengths. The free operators rest on the members: + copies and then appends, the
 * comparisons share one byte-wise walk, and the stream readers fill a fixed buffer before they
 * assign.
 */
#include "text/apstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

apstring::apstring() : myLength(0), myCapacity(1), myCstring(new char[1])
{
    myCstring[0] = '\0';
}

apstring::apstring(const char* text)
    : myLength(static_cast<int32_t>(std::strlen(text))),
      myCapacity(myLength + 1),
      myCstring(new char[myCapacity])
{
    std::memcpy(myCstring, text, myCapacity);
}

// Goes through the text, so the copy gets an exact array without the source's spare room: length 4
// in capacity 10 copies to capacity 5.
apstring::apstring(const apstring& other) : apstring(other.c_str()) {}

apstring::~apstring()
{
    delete[] myCstring;
}

// The old text is dropped: callers fill the new array themselves.
void apstring::replaceArray(int32_t size)
{
    delete[] myCstring;
    myCstring = new char[size];
    myCapacity = size;
}

apstring& apstring::operator=(const char* text)
{
    int32_t len = static_cast<int32_t>(std::strlen(text));
    if (myCapacity < len + 1) {
        // The source may live inside our own array; keep it until copied.
        char* fresh = new char[len + 1];
        std::memcpy(fresh, text, len + 1);
        delete[] myCstring;
        myCstring = fresh;
        myCapacity = len + 1;
    } else {
        // memmove, because the source may overlap this array, as in s = s.c_str() + 1.
        std::memmove(myCstring, text, len + 1);
    }
    myLength = len;
    return *this;
}

apstring& apstring::operator=(const apstring& other)
{
    if (this != &other)
        *this = other.c_str();
    return *this;
}

apstring& apstring::operator=(char ch)
{
    // A one-byte array holds only the terminator.
    if (myCapacity < 2)
        replaceArray(2);
    myCstring[0] = ch;
    myCstring[1] = '\0';
    myLength = 1;
    return *this;
}

// The terminator's place, k == myLength, is refused as well; a bad index ends the process.
void apstring::checkIndex(int32_t k) const
{
    if (k < 0 || k >= myLength) {
        std::fprintf(stderr, "index out of range: %d string: %s\n", static_cast<int>(k), myCstring);
        std::abort();
    }
}

char& apstring::operator[](int32_t k)
{
    checkIndex(k);
    return myCstring[k];
}

char apstring::operator[](int32_t k) const
{
    checkIndex(k);
    return myCstring[k];
}

apstring& apstring::operator+=(const apstring& tail)
{
    apstring copy(tail);  // tail may be *this
    int32_t newLength = myLength + copy.myLength;
    if (newLength >= myCapacity) {
        int32_t size = newLength + 1;
        // Only a one-character tail leaves spare room: "abc" in capacity 4 plus "d" needs 5 bytes
        // and gets 10, plus "de" it gets exactly 6.
        if (copy.myLength == 1)
            size *= 2;
        char* grown = new char[size];
        std::memcpy(grown, myCstring, myLength + 1);
        delete[] myCstring;
        myCstring = grown;
        myCapacity = size;
    }
    std::memcpy(myCstring + myLength, copy.myCstring, copy.myLength + 1);
    myLength = newLength;
    return *this;
}

// A NUL makes an empty tail here, so appending one changes nothing.
apstring& apstring::operator+=(char ch)
{
    char text[2] = {ch, '\0'};
    return *this += apstring(text);
}

// An empty text is found at 0; one longer than this string gives npos without a comparison.
int32_t apstring::find(const apstring& text) const
{
    for (int32_t pos = 0; pos + text.myLength <= myLength; ++pos) {
        if (std::memcmp(myCstring + pos, text.myCstring, text.myLength) == 0)
            return pos;
    }
    return npos;
}

int32_t apstring::find(char ch) const
{
    for (int32_t pos = 0; pos < myLength; ++pos) {
        if (myCstring[pos] == ch)
            return pos;
    }
    return npos;
}

// A negative pos becomes 0 without shortening len: substr(-2, 3) of "abcdef" is "abc". A len past
// the end is cut, and one of 0 or less gives an empty string. Testing k - pos rather than pos +
// len keeps a huge len from overflowing.
apstring apstring::substr(int32_t pos, int32_t len) const
{
    if (pos < 0)
        pos = 0;
    apstring result;
    for (int32_t k = pos; k < myLength && k - pos < len; ++k)
        result += myCstring[k];
    return result;
}

namespace {

// Only the sign of the result counts. Bytes compare as unsigned, so those above 127 sort after
// ASCII, and a prefix sorts first: "ab" against "abc" ends as 0 minus 'c'.
int compareTexts(const apstring& lhs, const apstring& rhs)
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(lhs.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(rhs.c_str());
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

}  // namespace

bool operator==(const apstring& lhs, const apstring& rhs) { return compareTexts(lhs, rhs) == 0; }
bool operator!=(const apstring& lhs, const apstring& rhs) { return compareTexts(lhs, rhs) != 0; }
bool operator<(const apstring& lhs, const apstring& rhs) { return compareTexts(lhs, rhs) < 0; }
bool operator<=(const apstring& lhs, const apstring& rhs) { return compareTexts(lhs, rhs) <= 0; }
bool operator>(const apstring& lhs, const apstring& rhs) { return compareTexts(lhs, rhs) > 0; }
bool operator>=(const apstring& lhs, const apstring& rhs) { return compareTexts(lhs, rhs) >= 0; }

apstring operator+(const apstring& lhs, const apstring& rhs)
{
    apstring result(lhs);
    result += rhs;
    return result;
}

apstring operator+(char ch, const apstring& str)
{
    apstring result;
    result = ch;
    result += str;
    return result;
}

apstring operator+(const apstring& str, char ch)
{
    apstring result(str);
    result += ch;
    return result;
}

std::ostream& operator<<(std::ostream& out, const apstring& str)
{
    return out << str.c_str();
}

std::istream& operator>>(std::istream& in, apstring& str)
{
    char area[apstring::MAX_LENGTH];
    // Stops the read at 1023 characters and a NUL; the rest of a longer word stays in the stream
    // for the next read.
    in.width(apstring::MAX_LENGTH);
    if (in >> area)
        str = area;
    return in;
}

std::istream& getline(std::istream& in, apstring& str)
{
    char area[apstring::MAX_LENGTH];
    // A line of more than 1023 characters sets failbit, so str keeps its old text; an empty line
    // does store an empty text.
    if (in.getline(area, apstring::MAX_LENGTH))
        str = area;
    return in;
}
