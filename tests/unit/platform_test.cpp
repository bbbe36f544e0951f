// The platform shim where the game and the helper meet: files they both hold
// open, the exact bytes of line ends, and keys from a pipe or a file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/unit/fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using fixture::readFile;
using fixture::TempDir;
using fixture::writeFile;

namespace {

// Writes bytes through a stream and pushes them to the file at once, as a
// second process (the game) would.
bool put(std::FILE* file, const std::string& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

std::string readAll(std::FILE* file)
{
    std::string bytes;
    char chunk[256];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    return bytes;
}

TEST(SharedFiles, TheGameWritesAFileTheHelperHoldsOpen)
{
    TempDir dir;
    const std::string log = dir.file("helper.log");
    const std::string first = "joyadvanced     :        0\r\n";
    const std::string second = "joyadvaxisx     :        3\r\n";
    writeFile(log, first);
    std::FILE* held = platform::openShared(log, "rb");
    ASSERT_NE(held, nullptr);

    std::FILE* game = std::fopen(log.c_str(), "ab");
    ASSERT_NE(game, nullptr) << "the helper's handle keeps the game from writing";
    ASSERT_TRUE(put(game, second));
    EXPECT_EQ(platform::fileSize(held), static_cast<long long>(first.size() + second.size()));
    char bytes[64] = {};
    EXPECT_EQ(platform::readAt(held, first.size(), bytes, sizeof bytes), second.size());
    EXPECT_EQ(std::string(bytes), second);

    // The game may also start its log afresh while the helper holds it.
    std::FILE* fresh = std::fopen(log.c_str(), "wb");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(platform::fileSize(held), 0);
    std::fclose(fresh);
    std::fclose(game);
    std::fclose(held);
}

TEST(SharedFiles, TheHelperWritesAFileTheGameHoldsOpen)
{
    TempDir dir;
    const std::string commands = dir.file("writescript.cfg");
    writeFile(commands, "old\r\n");
    std::FILE* game = std::fopen(commands.c_str(), "r+b");
    ASSERT_NE(game, nullptr);

    std::FILE* emptied = platform::openShared(commands, "wb");
    ASSERT_NE(emptied, nullptr) << "the game's handle keeps the helper from emptying the file";
    std::fclose(emptied);
    EXPECT_EQ(readFile(commands), "");

    std::FILE* appended = platform::openShared(commands, "ab");
    ASSERT_NE(appended, nullptr) << "the game's handle keeps the helper from appending";
    EXPECT_TRUE(put(appended, "joyadvaxisy 6\r\n"));
    std::fclose(appended);
    EXPECT_EQ(readAll(game), "joyadvaxisy 6\r\n");
    std::fclose(game);
}

// Every write of an "ab" stream lands at the end, even after another writer
// has made the file longer since the open.
TEST(SharedFiles, AppendsFollowAnotherWriter)
{
    TempDir dir;
    const std::string path = dir.file("slot.txt");
    std::FILE* ours = platform::openShared(path, "ab");
    ASSERT_NE(ours, nullptr);
    std::FILE* theirs = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(theirs, nullptr);

    ASSERT_TRUE(put(ours, "one\r\n"));
    ASSERT_TRUE(put(theirs, "two\r\n"));  // over "one" at the start
    std::fseek(theirs, 0, SEEK_END);
    ASSERT_TRUE(put(theirs, "three\r\n"));
    ASSERT_TRUE(put(ours, "four\r\n"));
    std::fclose(theirs);
    std::fclose(ours);
    EXPECT_EQ(readFile(path), "two\r\nthree\r\nfour\r\n");
}

// Binary both ways: no line end is added or dropped, and a Ctrl-Z is text.
TEST(SharedFiles, BytesGoInAndOutAsTheyAre)
{
    TempDir dir;
    const std::string path = dir.file("bytes.txt");
    const std::string bytes = "a\r\nb\nc\r\r\n\x1a" "d\n\r";
    std::FILE* out = platform::openShared(path, "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(put(out, bytes));
    std::fclose(out);
    EXPECT_EQ(readFile(path), bytes);

    std::FILE* in = platform::openShared(path, "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readAll(in), bytes);
    char tail[16] = {};
    EXPECT_EQ(platform::readAt(in, 9, tail, sizeof tail), 4u);
    EXPECT_EQ(std::string(tail), "\x1a" "d\n\r");
    std::fclose(in);
}

TEST(SharedFiles, OpenModes)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    writeFile(dir.file("full.txt"), "kept\r\n");
    const struct {
        const char* name;
        const char* mode;
        bool opens;
        const char* after;  // the file's bytes afterwards; null: not a file
    } cases[] = {
        {"missing.txt", "rb", false, nullptr},
        {"folder", "rb", false, nullptr},
        {"folder", "ab", false, nullptr},
        {"folder", "wb", false, nullptr},
        {"full.txt", "rb", true, "kept\r\n"},
        {"full.txt", "ab", true, "kept\r\n"},
        {"new.txt", "ab", true, ""},
        {"full.txt", "wb", true, ""},
        {"other.txt", "wb", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode);
        std::FILE* file = platform::openShared(dir.file(c.name), c.mode);
        EXPECT_EQ(file != nullptr, c.opens);
        if (file != nullptr)
            std::fclose(file);
        if (c.after != nullptr) {
            EXPECT_EQ(readFile(dir.file(c.name)), c.after);
        }
    }
}

// ---- keys -----------------------------------------------------------------

// Makes standard input the given pipe or file for as long as it lives.
class StandardInput {
public:
#ifdef _WIN32
    explicit StandardInput(HANDLE input) : saved(GetStdHandle(STD_INPUT_HANDLE))
    {
        SetStdHandle(STD_INPUT_HANDLE, input);
    }
    ~StandardInput() { SetStdHandle(STD_INPUT_HANDLE, saved); }

private:
    HANDLE saved;
#else
    explicit StandardInput(int input) : saved(dup(STDIN_FILENO)) { dup2(input, STDIN_FILENO); }
    ~StandardInput()
    {
        dup2(saved, STDIN_FILENO);
        close(saved);
    }

private:
    int saved;
#endif
};

// A pipe whose far end the test writes and closes.
class Pipe {
public:
    Pipe()
    {
#ifdef _WIN32
        CreatePipe(&reader, &writer, nullptr, 0);
#else
        int ends[2] = {-1, -1};
        if (pipe(ends) == 0) {
            reader = ends[0];
            writer = ends[1];
        }
#endif
    }
    ~Pipe()
    {
        closeWriter();
#ifdef _WIN32
        CloseHandle(reader);
#else
        close(reader);
#endif
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void write(const std::string& bytes)
    {
#ifdef _WIN32
        DWORD wrote = 0;
        WriteFile(writer, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
#else
        ssize_t wrote = ::write(writer, bytes.data(), bytes.size());
        (void)wrote;
#endif
    }
    void closeWriter()
    {
#ifdef _WIN32
        if (writer != nullptr)
            CloseHandle(writer);
        writer = nullptr;
#else
        if (writer >= 0)
            close(writer);
        writer = -1;
#endif
    }

#ifdef _WIN32
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
#else
    int reader = -1;
    int writer = -1;
#endif
};

// Takes keys until count have come or half a minute has passed (a loaded
// machine may hold up the Wine console for seconds).
std::string takeKeys(platform::Keyboard& keyboard, std::size_t count)
{
    std::string keys;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (keyboard.keyWaiting())
            keys += static_cast<char>(keyboard.readKey());
        else
            std::this_thread::yield();
    }
    return keys;
}

// After the end of input nothing is waiting, however often the loop asks.
void expectEnded(platform::Keyboard& keyboard)
{
    int waiting = 0;
    for (int k = 0; k < 100000; ++k)
        waiting += keyboard.keyWaiting() ? 1 : 0;
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(keyboard.readKey(), -1);
}

TEST(Keys, FromAPipeOneByteAtATimeThenTheEnd)
{
    Pipe pipe;
    StandardInput input(pipe.reader);
    platform::Keyboard keyboard;
    pipe.write(" q");
    EXPECT_EQ(takeKeys(keyboard, 2), " q");

    // Keys typed later arrive too, each once.
    pipe.write("Qx\n");
    EXPECT_EQ(takeKeys(keyboard, 3), "Qx\n");
    pipe.closeWriter();
    expectEnded(keyboard);
}

TEST(Keys, FromAFileThenTheEnd)
{
    TempDir dir;
    const std::string path = dir.file("keys.txt");
    writeFile(path, "ab\r\n q");
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
#else
    int file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
#endif
    {
        StandardInput input(file);
        platform::Keyboard keyboard;
        EXPECT_EQ(takeKeys(keyboard, 6), "ab\r\n q");
        expectEnded(keyboard);
    }
#ifdef _WIN32
    CloseHandle(file);
#else
    close(file);
#endif
}

}  // namespace

#ifdef _WIN32
namespace {

INPUT_RECORD keyEvent(char typed, WORD virtualKey, bool down)
{
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.AsciiChar = typed;
    return record;
}

// At a console the keys come as key events: a press gives its character
// once, a release nothing, and a key that types nothing (an arrow) nothing.
TEST(Keys, FromTheConsole)
{
    bool own = AllocConsole() != 0;
    HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        if (own)
            FreeConsole();
        // Wine gives a console only to a program started on a terminal;
        // tools/test-windows.sh runs this test once more on one.
        if (std::getenv("VOSTREL_CONSOLE_TESTS") != nullptr)
            FAIL() << "no console";
        GTEST_SKIP() << "no console to be had here";
    }
    FlushConsoleInputBuffer(console);
    const INPUT_RECORD events[] = {
        keyEvent('x', 'X', true), keyEvent('x', 'X', false), keyEvent(0, VK_UP, true),
        keyEvent(0, VK_UP, false), keyEvent(' ', VK_SPACE, true), keyEvent('q', 'Q', true),
    };
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputA(console, events, sizeof events / sizeof events[0], &written));
    {
        StandardInput input(console);
        platform::Keyboard keyboard;
        EXPECT_EQ(takeKeys(keyboard, 3), "x q");
        EXPECT_FALSE(keyboard.keyWaiting());
    }
    CloseHandle(console);
    if (own)
        FreeConsole();
}

}  // namespace
#endif

// Only a console made for the program alone closes with it: one a shell
// shares, or a pipe in place of its keys or its output, stays as it was.
// Under Wine a console of its own without a window is the Linux terminal
// the program was started at.
TEST(OwnConsole, WhenTheWindowClosesWithTheProgram)
{
    struct Case {
        const char* what;
        platform::ConsoleFacts facts;
        bool own;
    };
    const Case cases[] = {
        {"double-clicked", {1, true, true, false, true}, true},
        {"double-clicked, the window not shown", {1, true, true, false, false}, true},
        {"in a Command Prompt", {2, true, true, false, true}, false},
        {"in a batch file under a Command Prompt", {3, true, true, false, true}, false},
        {"no console at all", {0, false, false, false, false}, false},
        {"its keys from a pipe", {1, false, true, false, true}, false},
        {"its output into a pipe or a file", {1, true, false, false, true}, false},
        {"under Wine, in a window of its own", {1, true, true, true, true}, true},
        {"under Wine, at a Linux terminal", {1, true, true, true, false}, false},
        {"under Wine, in a Command Prompt", {2, true, true, true, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::consoleIsOwn(c.facts), c.own) << c.what;
}
