// The user's PATH as the installer changes it: one entry added or taken
// off, and everything else kept exactly, however long.
#include <gtest/gtest.h>

#include <cwctype>

#include "pathlist.h"

namespace {

using vostrel::withFolder;
using vostrel::withoutFolder;

bool anyCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

const std::wstring home = L"C:\\Users\\J\u00fcrgen\\AppData\\Local\\Programs\\Vostrel Helper";

TEST(PathList, AddsTheFolderOnceAtTheEnd) {
    struct Case {
        std::wstring before, after;
    } cases[] = {
        {L"", home},
        {L"C:\\Windows", L"C:\\Windows;" + home},
        {L"C:\\Windows;", L"C:\\Windows;" + home},
        {L"%USERPROFILE%\\bin;;D:\\x", L"%USERPROFILE%\\bin;;D:\\x;" + home},
        // Already there, in another letter case, quoted or with a backslash.
        {L"A;" + home, L"A;" + home},
        {L"c:\\users\\J\u00fcrgen\\appdata\\local\\programs\\vostrel helper;B",
         L"c:\\users\\J\u00fcrgen\\appdata\\local\\programs\\vostrel helper;B"},
        {L"\"" + home + L"\";B", L"\"" + home + L"\";B"},
        {home + L"\\", home + L"\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withFolder(c.before, home, anyCase), c.after);
}

TEST(PathList, TakesOffEveryEntryNamingTheFolderAndNothingElse) {
    struct Case {
        std::wstring before, after;
    } cases[] = {
        {home, L""},
        {L"A;" + home, L"A"},
        {home + L";A", L"A"},
        {L"A;" + home + L";B", L"A;B"},
        {L"A;;" + home + L";B;", L"A;;B;"},
        {L"A;\"" + home + L"\\\";" + home, L"A"},
        {L"A;" + home + L" Two;B", L"A;" + home + L" Two;B"},
        {L"A;B", L"A;B"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutFolder(c.before, home, anyCase), c.after);
}

// Far past the 1024 characters an installer's strings hold: added and
// taken off again, the list comes back whole.
TEST(PathList, ALongListComesBackWhole) {
    std::wstring list;
    for (int i = 0; i < 300; ++i)
        list += L"D:\\Tools\\\u0438\u043d\u0441\u0442\u0440\u0443\u043c\u0435\u043d\u0442 " +
                std::to_wstring(i) + L";";
    list += L"%SystemRoot%\\system32";
    ASSERT_GT(list.size(), 5000u);
    std::wstring added = withFolder(list, home, anyCase);
    EXPECT_EQ(added, list + L";" + home);
    EXPECT_EQ(withoutFolder(added, home, anyCase), list);
}

TEST(PathList, ADriveRootKeepsItsBackslash) {
    EXPECT_EQ(vostrel::bareEntry(L"C:\\"), L"C:\\");
    EXPECT_EQ(withoutFolder(L"C:\\;C:", L"C:\\", anyCase), L"C:");
}

}  // namespace
