// A statement's write reaches its file whole or not at all. A limit on the
// size of the files this process may write cuts a write short exactly where
// a full disk would, without a disk to fill: what went out of it must be
// taken back, the failure reported, and the next line start a line.
#ifndef _WIN32

#include <csignal>
#include <string>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "fixture.h"
#include "statement_line.h"

using fixture::HelperFixture;
using fixture::readFile;
using fixture::runLine;
using fixture::writeFile;

namespace {

// Files of this process may grow no further than the limit while it lives;
// a write past it fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous;
    void (*previousHandler)(int);
};

TEST(WholeWrite, APartialWriteIsTakenBack)
{
    fixture::TempDir dir;
    const std::string path = dir.file("out.txt");
    writeFile(path, "first\r\n");
    {
        FileSizeLimit limit(7 + 5);
        std::FILE* file = platform::openShared(path, "ab");
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(platform::appendWhole(file, "joyadvaxisy 123456789\r\n"));
        EXPECT_EQ(readFile(path), "first\r\n");
    }
    std::FILE* file = platform::openShared(path, "ab");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(platform::appendWhole(file, "next\r\n"));
    EXPECT_EQ(readFile(path), "first\r\nnext\r\n");
}

// Each statement that writes: its failure lines as on any full disk, the
// file as before it, a failed set's variable unchanged; once there is room
// again the same statements write whole lines after the earlier ones.
TEST(WholeWrite, StatementsThatRunOutOfRoom)
{
    HelperFixture f("", "");
    const std::string slotPath = f.tempDir().file("slot.txt");
    runLine(f.helper(), "open #1 a:" + slotPath + "\n");
    runLine(f.helper(), "1 L01 AAAAAAAA\n");
    runLine(f.helper(), "set #2 7\n");
    f.takeOutput();
    const std::string commands = "joyadvaxisy 7\r\n";
    const std::string slot = "L01 AAAAAAAA\r\n";
    const struct {
        const char* line;
        const char* console;
    } cases[] = {
        {"set #2 123456789\n", "Error writing writescript.\nSet operation returned failure.\n"},
        {"write joyadvaxisz 123456789\n", "Write operation successful:\tError writing file.\n"},
        {"1 L43 AAAAAAAAAAAAAAAAAA\n", "Write operation successful:\tError writing file.\n"},
    };
    {
        FileSizeLimit limit(commands.size() + 4);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line);
            runLine(f.helper(), c.line);
            EXPECT_EQ(f.takeOutput(), c.console);
            EXPECT_EQ(f.commandFile(), commands);
            EXPECT_EQ(readFile(slotPath), slot);
        }
        EXPECT_EQ(f.helper().variables.value(2), 7);
    }
    runLine(f.helper(), "set #2 8\n");
    runLine(f.helper(), "1 L02 BBBB\n");
    EXPECT_EQ(f.commandFile(), commands + "joyadvaxisy 8\r\n");
    EXPECT_EQ(readFile(slotPath), slot + "L02 BBBB\r\n");
}

}  // namespace

#endif
