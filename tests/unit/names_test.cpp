// File names and text beyond ASCII: a path in UTF-8 names the same file on
// every platform, a legacy path in the ANSI code page still opens on
// Windows, and output that goes to a file or a pipe keeps its bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/unit/fixture.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/text_windows.h"
#endif

using fixture::readFile;
using fixture::TempDir;

namespace {

// The names in the directory, each as UTF-8 (what the system holds, on
// Windows UTF-16, converted).
std::vector<std::string> namesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

std::string written(const std::string& path, const char* mode, const std::string& bytes)
{
    std::FILE* file = platform::openShared(path, mode);
    if (file == nullptr)
        return "cannot open";
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::FILE* again = platform::openShared(path, "rb");
    if (again == nullptr)
        return "cannot open again";
    std::fclose(again);
    return "ok";
}

TEST(Names, Utf8PathsNameTheFilesTheSystemLists)
{
    const std::string names[] = {"журнал.txt", "日志.txt", "счёт 😀.log"};
    for (const std::string& name : names) {
        TempDir dir;
        const std::string path = dir.path().string() + "/" + name;
        EXPECT_EQ(written(path, "wb", "x\r\n"), "ok") << name;
        EXPECT_EQ(written(path, "ab", "y\r\n"), "ok") << name;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
    }
}

TEST(Names, OutputToAFileKeepsItsBytes)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    // Valid UTF-8, cp1252 bytes, a NUL and a lone CR: none is changed.
    const char raw[] = "caf\xe9 \xd0\xb6\xd1\x83\r\n\0x\rend\n";
    const std::string bytes(raw, sizeof raw - 1);
    std::FILE* file = platform::openShared(path, "wb");
    ASSERT_NE(file, nullptr);
    platform::writeOutput(file, bytes);
    EXPECT_EQ(readFile(path), bytes) << "written and flushed before the stream closes";
    std::fclose(file);
}

// The program's arguments are the test's own command line, which is ASCII
// here: then they are the C library's argv, untouched.
TEST(Names, AnAsciiCommandLineIsTheLibrarysArgv)
{
    char first[] = "first";
    char second[] = "a \"b\"";
    char* argv[] = {first, second, nullptr};
    EXPECT_EQ(platform::programArguments(2, argv), (std::vector<std::string>{"first", "a \"b\""}));
    platform::Arguments arguments(2, argv);
    ASSERT_EQ(arguments.count(), 2);
    EXPECT_STREQ(arguments.values()[1], "a \"b\"");
    EXPECT_EQ(arguments.values()[2], nullptr);
}

}  // namespace

#ifdef _WIN32
namespace {

// A script saved by an old editor spells é as one cp1252 byte: that path
// is not UTF-8, so it is read in the ANSI code page.
TEST(Names, ALegacyPathOpensInTheAnsiCodePage)
{
    TempDir dir;
    const std::string path = dir.file("caf\xe9.txt");
    std::wstring expected;
    ASSERT_TRUE(platform::decodeText("caf\xe9.txt", CP_ACP, expected));
    EXPECT_EQ(written(path, "wb", "x"), "ok");
    ASSERT_EQ(namesIn(dir.path()).size(), 1u);
    EXPECT_EQ((*std::filesystem::directory_iterator(dir.path())).path().filename().wstring(), expected);
}

}  // namespace
#endif
