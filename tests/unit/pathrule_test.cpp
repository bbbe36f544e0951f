// The text of a path a script may write to: the same answer on every system.
#include <gtest/gtest.h>

#include <string>

#include "platform/pathrule.h"

namespace {

// Checks platform::pathRefusal, which judges a path by its text and returns a reason, or nullopt
// when the path is allowed. One table holds paths that must be refused, each with a fragment of
// the expected reason, so a path turned down for the wrong cause fails too. The other holds
// allowed paths, many of them near misses of the refused ones.
struct Refused {
    const char* path;
    const char* reason;  // a part of the reason the line gives
};

// A .. step is refused even where the path would end up inside, as in sub/../x. Device names are
// matched in either letter case, in a later step of the path and before the first dot, so
// sub/aux.tar.gz is refused for aux.
TEST(PathRule, RefusesWhatLeavesTheFolderOrIsNoFile)
{
    const Refused cases[] = {
        {"../../.bashrc", ".. step"},
        {"..", ".. step"},
        {"sub/../../x", ".. step"},
        {"sub/../x", ".. step"},
        {"..\\WindowsPowerShell\\Microsoft.PowerShell_profile.ps1", ".. step"},
        {"..\\..\\AppData\\Roaming\\Microsoft\\Windows\\STARTM~1\\Programs\\Startup\\upd.cmd", ".. step"},
        {"/etc/passwd", "top of a drive"},
        {"\\Users\\x.txt", "top of a drive"},
        {"\\\\host\\share\\x.txt", "top of a drive"},
        {"\\\\?\\C:\\x.txt", "top of a drive"},
        {"\\\\.\\NUL", "top of a drive"},
        {"//host/share/x.txt", "top of a drive"},
        {"C:\\Users\\x.txt", "a : names"},
        {"C:x.txt", "a : names"},
        {"Z:\\etc\\passwd", "a : names"},
        {"out.txt:hidden", "a : names"},
        {"out.txt::$DATA", "a : names"},
        {"NUL", "NUL is the name of a device"},
        {"nul", "nul is the name of a device"},
        {"Con.txt", "Con is the name of a device"},
        {"sub/aux.tar.gz", "aux is the name of a device"},
        {"PRN", "device"},
        {"COM0", "device"},
        {"com9.log", "device"},
        {"LPT1", "device"},
        {"lpt0", "device"},
        {"COM\xC2\xB9", "device"},
        {"lpt\xC2\xB3.txt", "device"},
        {"COM\xB2", "device"},
        {"CONIN$", "device"},
        {"conout$.txt", "device"},
        {"nul .txt", "device"},
        {"out.", "dot or blank"},
        {"sub./x", "dot or blank"},
        {"...", "dot or blank"},
        {"out ", "dot or blank"},
        {"a\rb", "control byte (0x0D)"},
        {"a\x1b[2Kb", "control byte (0x1B)"},
        {"a\x7f", "control byte (0x7F)"},
        {"a\tb", "control byte (0x09)"},
        {"a<b", "no <"},
        {"a|b", "no |"},
        {"what?", "no ?"},
        {"*.txt", "no *"},
        {"say\"hi\"", "no \""},
    };
    for (const Refused& refused : cases) {
        SCOPED_TRACE(refused.path);
        std::optional<std::string> reason = platform::pathRefusal(refused.path);
        // Has to be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(reason.has_value());
        EXPECT_NE(reason->find(refused.reason), std::string::npos) << *reason;
    }
}

// A device name must match whole: COM9 is refused but COM10, COM and com1x pass. Dots at the front
// or inside a name are fine, and an empty path is not refused here.
TEST(PathRule, AllowsTheFolderAndItsSubfolders)
{
    const char* allowed[] = {
        "out.txt",
        "sub/out.txt",
        "./out.txt",
        "sub\\out.txt",
        "sub/./deeper/out.txt",
        "sub//out.txt",
        ".hidden",
        "..x",
        "x..y",
        "a.b.c",
        "CONSOLE.txt",
        "nully",
        "COM10",
        "COM",
        "LPT",
        "CON$",
        "com1x",
        "Jürgen's scores.txt",
        "\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB8.txt",
        "STARTM~1",
        "\xC2\xB9.txt",
        "",
    };
    for (const char* path : allowed) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::pathRefusal(path), std::nullopt);
    }
}

}  // namespace
