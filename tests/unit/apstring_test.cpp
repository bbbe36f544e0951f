/*
 * Checks a string class by its text, its length and the exact capacity of its array, which counts
 * the terminating zero. Construction and copying take just what the text needs, and so does
 * assignment when the array is too small, while appending a single character to a full array grows
 * it to twice the capacity plus two. The capacities are compared as exact numbers, so a change to
 * the growth rule fails here even if the texts stay right. The remaining tests cover access,
 * searching, comparison, joining and streams.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "text/apstring.h"

TEST(Apstring, ConstructionAllocatesExactlyWhatTheTextNeeds)
{
    apstring empty;
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.capacity(), 1);
    EXPECT_STREQ(empty.c_str(), "");

    apstring name("joyadvanced");
    EXPECT_EQ(name.length(), 11);
    EXPECT_EQ(name.capacity(), 12);

    // The array of 12 is full, so this grows it to 26; the copy still takes 12 characters plus the
    // zero, 13.
    name += 'x';  // grows past what the text needs
    apstring copy(name);
    EXPECT_STREQ(copy.c_str(), "joyadvancedx");
    EXPECT_EQ(copy.capacity(), 13) << "a copy takes the length, not the source's capacity";
}

TEST(Apstring, AppendingCharactersDoublesFromOneToFourTenTwentyTwoFortySix)
{
    apstring text;
    std::vector<int32_t> growths;
    int32_t last = text.capacity();
    // A capacity of 4 holds three characters and the zero, so growth comes with the 1st, 4th, 10th
    // and 22nd character. The last array of 46 has room for all 40.
    for (int k = 0; k < 40; ++k) {
        text += 'a';
        if (text.capacity() != last)
            growths.push_back(last = text.capacity());
    }
    EXPECT_EQ(growths, (std::vector<int32_t>{4, 10, 22, 46}));
    EXPECT_EQ(text.length(), 40);
    EXPECT_EQ(text, apstring(std::string(40, 'a').c_str()));
}

// How a listing pattern is built for an 11-character name.
TEST(Apstring, ListingPatternGrowsTo26ThenExactly28)
{
    apstring pattern("joyadvanced");
    pattern += ' ';
    EXPECT_EQ(pattern.capacity(), 26);
    for (int k = 0; k < 3; ++k)
        pattern += ' ';
    EXPECT_EQ(pattern.capacity(), 26);
    // The text has 15 characters and 12 are added, which with the zero makes 28. That exceeds 26,
    // and a longer addition grows to just what is needed.
    pattern += apstring(" :        %d");
    EXPECT_EQ(pattern.capacity(), 28);
    EXPECT_STREQ(pattern.c_str(), "joyadvanced     :        %d");
}

TEST(Apstring, AppendingItselfDoublesTheText)
{
    apstring two("ab");
    // Source and target are the same object, so its length and characters must be read before
    // either changes.
    two += two;
    EXPECT_STREQ(two.c_str(), "abab");
    EXPECT_EQ(two.length(), 4);

    apstring one("x");  // one character: the doubling rule applies to the array too
    one += one;
    EXPECT_STREQ(one.c_str(), "xx");
    EXPECT_EQ(one.capacity(), 6);
}

TEST(Apstring, AssignmentKeepsALargeArrayAndGrowsToExactlyTheText)
{
    apstring text("a rather long text of some size");
    int32_t large = text.capacity();
    text = "short";
    EXPECT_STREQ(text.c_str(), "short");
    EXPECT_EQ(text.length(), 5);
    EXPECT_EQ(text.capacity(), large);

    apstring small("ab");
    small = "abcdefgh";
    EXPECT_EQ(small.capacity(), 9);

    apstring one;
    // Assigning a character to an empty string takes 2, not the 4 that appending would.
    one = 'z';
    EXPECT_STREQ(one.c_str(), "z");
    EXPECT_EQ(one.capacity(), 2);
    one = "longer";
    one = 'q';
    EXPECT_EQ(one.capacity(), 7);
    EXPECT_EQ(one.length(), 1);

    apstring self("same");
    const apstring& alias = self;
    self = alias;
    EXPECT_STREQ(self.c_str(), "same");

    apstring tail("head and tail");
    // The source would be lost if the old array were freed or overwritten before the copy.
    tail = tail.c_str() + 9;  // a source inside its own array
    EXPECT_STREQ(tail.c_str(), "tail");
}

TEST(Apstring, CharacterAccessReadsAndChanges)
{
    apstring text("cat");
    text[0] = 'b';
    const apstring& view = text;
    EXPECT_EQ(view[2], 't');
    EXPECT_STREQ(text.c_str(), "bat");
}

TEST(ApstringDeathTest, PositionOutsideTheTextAbortsNamingPositionAndText)
{
    apstring text("abc");
    // Position 3 holds the terminating zero, but it is outside the text and aborts too.
    EXPECT_DEATH(text[3], "^index out of range: 3 string: abc\n$");
    EXPECT_DEATH(text[-1], "^index out of range: -1 string: abc\n$");
    const apstring empty;
    EXPECT_DEATH(empty[0], "^index out of range: 0 string: \n$");
}

TEST(Apstring, FindAndSubstr)
{
    apstring text("abcabc");
    EXPECT_EQ(text.find(apstring("ca")), 2);
    EXPECT_EQ(text.find(apstring("abc")), 0);
    EXPECT_EQ(text.find(apstring("")), 0);
    EXPECT_EQ(text.find(apstring("abcabcd")), apstring::npos);
    EXPECT_EQ(text.find(apstring("cb")), apstring::npos);
    EXPECT_EQ(text.find('c'), 2);
    EXPECT_EQ(text.find('z'), apstring::npos);

    struct Case {
        int32_t pos, len;
        const char* want;
    };
    // A negative position becomes 0 without shortening the length, so -4 with 2 gives "ab".
    for (Case c : {Case{1, 3, "bca"}, Case{-4, 2, "ab"}, Case{4, 10, "bc"}, Case{6, 1, ""},
                   Case{99, 1, ""}, Case{2, 0, ""}, Case{2, -1, ""}}) {
        EXPECT_STREQ(text.substr(c.pos, c.len).c_str(), c.want) << c.pos << "," << c.len;
    }
}

TEST(Apstring, ComparisonTakesCodesAsUnsignedAndPrefixesFirst)
{
    // 0xe9 is 233 unsigned but -23 as a signed char, which would sort before "a".
    apstring a("abc"), ab("ab"), high("\xe9");
    EXPECT_TRUE(ab < a);
    EXPECT_TRUE(a > ab);
    EXPECT_TRUE(a < high) << "a byte above 127 sorts after ASCII";
    EXPECT_TRUE(a <= apstring("abc"));
    EXPECT_TRUE(a >= apstring("abc"));
    EXPECT_FALSE(a <= ab);
    EXPECT_TRUE(a != ab);
    EXPECT_TRUE(a == apstring("abc"));
}

TEST(Apstring, ConcatenationAndStreams)
{
    EXPECT_STREQ((apstring("ab") + apstring("cd")).c_str(), "abcd");
    EXPECT_STREQ(('x' + apstring("yz")).c_str(), "xyz");
    EXPECT_STREQ((apstring("xy") + 'z').c_str(), "xyz");

    std::istringstream in("  first second\nthird line\n");
    apstring word, line;
    in >> word;
    EXPECT_STREQ(word.c_str(), "first");
    // Reading the word stops before the blank, so the rest of the line still begins with it.
    getline(in, line);
    EXPECT_STREQ(line.c_str(), " second");
    getline(in, line);
    EXPECT_STREQ(line.c_str(), "third line");

    std::ostringstream out;
    out << apstring("shown");
    EXPECT_EQ(out.str(), "shown");
}
