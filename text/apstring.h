// The program's growable text string. Its growth rules are part of its
// contract: construction allocates exactly what the text needs, assignment
// reuses a large enough array, and appending one character doubles.
#pragma once

#include <cstdint>
#include <iosfwd>

// Each object has an array of its own, freed by the destructor and never shared between copies. A
// const char* converts implicitly, so a literal serves wherever a const apstring& is taken.
class apstring {
public:
    static constexpr int32_t npos = -1;
    // Buffer size of the stream readers, terminator included; the string itself may grow longer.
    static constexpr int MAX_LENGTH = 1024;

    apstring();
    apstring(const char* text);
    apstring(const apstring& other);
    ~apstring();

    apstring& operator=(const char* text);
    apstring& operator=(const apstring& other);
    apstring& operator=(char ch);

    int32_t length() const { return myLength; }
    // Counts the terminator, so a default-constructed string reports 1.
    int32_t capacity() const { return myCapacity; }
    // The pointer goes stale once an assignment or append replaces the array.
    const char* c_str() const { return myCstring; }

    char& operator[](int32_t k);
    char operator[](int32_t k) const;

    apstring& operator+=(const apstring& tail);
    apstring& operator+=(char ch);

    int32_t find(const apstring& text) const;
    int32_t find(char ch) const;
    apstring substr(int32_t pos, int32_t len) const;

private:
    void checkIndex(int32_t k) const;
    void replaceArray(int32_t size);

    // The order matters: the text constructor derives the capacity from the length and the array
    // size from the capacity, and members are initialised as declared.
    int32_t myLength;
    int32_t myCapacity;
    char* myCstring;
};

bool operator==(const apstring& lhs, const apstring& rhs);
bool operator!=(const apstring& lhs, const apstring& rhs);
bool operator<(const apstring& lhs, const apstring& rhs);
bool operator<=(const apstring& lhs, const apstring& rhs);
bool operator>(const apstring& lhs, const apstring& rhs);
bool operator>=(const apstring& lhs, const apstring& rhs);

apstring operator+(const apstring& lhs, const apstring& rhs);
apstring operator+(char ch, const apstring& str);
apstring operator+(const apstring& str, char ch);

std::ostream& operator<<(std::ostream& out, const apstring& str);
std::istream& operator>>(std::istream& in, apstring& str);
std::istream& getline(std::istream& in, apstring& str);
