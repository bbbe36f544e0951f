// The wake-up floor on Windows: the least a Windows program can do to answer
// another process's write, measured the same way as the helper. It sleeps
// on a change notification for the directory of one file, with no timeout;
// when one comes it reads that file and writes what it read over the start
// of a second file. Both stay open, and nothing is truncated. It ends when
// its standard input ends.
//
// With --reopen it answers as a pass must instead: it empties the answer
// file by opening it, then opens it twice more to append each half of what
// it read, closing it every time. That is the floor of the helper's pass,
// whose every statement opens the command file so that the game always
// finds whole lines in it.
//
// With --dump WATCHED it is the floor beside a game that rewrites its log
// every frame: each notification wakes it once, it asks for the next one
// and reads the file once from its start, with a plain read. That is the
// least any program that reads each dump can cost there.
//
//     vostrel-wake-floor.exe [--reopen] WATCHED ANSWER
//     vostrel-wake-floor.exe --dump WATCHED
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string directoryOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
}

DWORD WINAPI endWithInput(void*)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char byte;
    DWORD got = 0;
    while (ReadFile(input, &byte, 1, &got, nullptr) && got == 1) {
    }
    ExitProcess(0);
}

bool reopenWrite(const char* path, const char* bytes, DWORD size)
{
    HANDLE out = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, shareAll, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD wrote = 0;
    bool written = WriteFile(out, bytes, size, &wrote, nullptr) && wrote == size;
    CloseHandle(out);
    return written;
}

void answerReopening(HANDLE in, const char* path)
{
    char bytes[4096];
    OVERLAPPED start = {};
    DWORD got = 0;
    if (!ReadFile(in, bytes, sizeof bytes, &got, &start) || got == 0)
        return;
    HANDLE out = CreateFileA(path, GENERIC_WRITE, shareAll, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE || !SetEndOfFile(out))
        std::fprintf(stderr, "cannot empty the answer\n");
    CloseHandle(out);
    if (!reopenWrite(path, bytes, got / 2) || !reopenWrite(path, bytes + got / 2, got - got / 2))
        std::fprintf(stderr, "write failed\n");
}

void answer(HANDLE in, HANDLE out)
{
    char bytes[4096];
    OVERLAPPED start = {};
    DWORD got = 0;
    if (!ReadFile(in, bytes, sizeof bytes, &got, &start) || got == 0)
        return;
    OVERLAPPED at = {};
    DWORD wrote = 0;
    if (!WriteFile(out, bytes, got, &wrote, &at) || wrote != got)
        std::fprintf(stderr, "write failed\n");
}

HANDLE watchDirectoryOf(const char* path)
{
    return FindFirstChangeNotificationA(
        directoryOf(path).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
}

void endWithStandardInput()
{
    HANDLE thread = CreateThread(nullptr, 0, endWithInput, nullptr, 0, nullptr);
    if (thread != nullptr)
        CloseHandle(thread);
}

int readEachDump(const char* watched)
{
    HANDLE in = CreateFileA(watched, GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE change = watchDirectoryOf(watched);
    if (in == INVALID_HANDLE_VALUE || change == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "vostrel-wake-floor: cannot open or watch the file\n");
        return 1;
    }
    endWithStandardInput();
    char bytes[4096];
    for (;;) {
        if (WaitForSingleObject(change, INFINITE) != WAIT_OBJECT_0)
            return 1;
        FindNextChangeNotification(change);
        DWORD got = 0;
        if (SetFilePointer(in, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
            !ReadFile(in, bytes, sizeof bytes, &got, nullptr))
            std::fprintf(stderr, "read failed\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--dump")
        return readEachDump(argv[2]);
    bool reopen = argc == 4 && std::string(argv[1]) == "--reopen";
    if (reopen) {
        --argc;
        ++argv;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: vostrel-wake-floor [--reopen] WATCHED ANSWER\n"
                             "       vostrel-wake-floor --dump WATCHED\n");
        return 2;
    }
    HANDLE in = CreateFileA(argv[1], GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA(argv[2], GENERIC_WRITE, shareAll, nullptr, OPEN_ALWAYS, 0, nullptr);
    HANDLE change = watchDirectoryOf(argv[1]);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || change == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "vostrel-wake-floor: cannot open or watch the files\n");
        return 1;
    }
    endWithStandardInput();
    for (;;) {
        if (WaitForSingleObject(change, INFINITE) != WAIT_OBJECT_0)
            return 1;
        FindNextChangeNotification(change);
        if (reopen)
            answerReopening(in, argv[2]);
        else
            answer(in, out);
    }
}
