// The wake-up floor: the least a program can do to answer another process's
// write, measured the same way as the helper. It sleeps in poll() on an
// inotify watch of one file; when that file changes it reads it and writes
// what it read over the start of a second file. Both stay open, and nothing
// is truncated. It ends when its standard input ends.
//
// With --pass SCRIPT it answers as a pass must instead, with the calls the
// helper cannot do without: it looks at the watched file's path, reads the
// file from its start once (the refresh), opens and reads SCRIPT
// twice (its labels, then the pass), empties the answer by opening it, then
// appends each half of what it read by opening the answer by path, with a
// report line on standard output for each (the two statements). That is the
// floor of the helper's pass, which opens the command file for every line
// so that the game always finds whole lines in it.
//
// With --dump WATCHED it is the floor beside a game that dumps its log in
// many small writes and closes it after each dump: it sleeps until the
// close (IN_CLOSE_WRITE), when the dump is whole, and reads the file once.
// That is the least any program that reads each dump can cost there.
//
//     vostrel-wake-floor [--pass SCRIPT] WATCHED ANSWER
//     vostrel-wake-floor --dump WATCHED
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void drain(int fd)
{
    alignas(inotify_event) char events[4096];
    while (read(fd, events, sizeof events) > 0) {
    }
}

void answer(int in, int out)
{
    char bytes[4096];
    ssize_t got = pread(in, bytes, sizeof bytes, 0);
    if (got > 0 && pwrite(out, bytes, static_cast<size_t>(got), 0) != got)
        std::perror("write");
}

void readScript(const char* path)
{
    char bytes[4096];
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::perror("open the script");
        return;
    }
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    close(fd);
}

void appendHalf(const char* path, const char* bytes, size_t size)
{
    static const char report[] = "joyadvaxisy = 1\n";
    int out = open(path, O_WRONLY | O_APPEND);
    if (out < 0 || write(out, bytes, size) != static_cast<ssize_t>(size))
        std::perror("append");
    if (out >= 0)
        close(out);
    if (write(STDOUT_FILENO, report, sizeof report - 1) < 0)
        std::perror("report");
}

struct PassFiles {
    const char* watched;
    const char* answer;
    const char* script;
};

void answerAsPass(int in, const PassFiles& files)
{
    struct stat info;
    if (stat(files.watched, &info) != 0)
        std::perror("look at the watched path");
    char bytes[4096];
    ssize_t got = pread(in, bytes, sizeof bytes, 0);
    if (got <= 0)
        return;
    readScript(files.script);
    readScript(files.script);
    int out = open(files.answer, O_WRONLY | O_TRUNC);
    if (out < 0)
        std::perror("empty the answer");
    else
        close(out);
    size_t size = static_cast<size_t>(got);
    appendHalf(files.answer, bytes, size / 2);
    appendHalf(files.answer, bytes + size / 2, size - size / 2);
}

// Reads without having the kernel write the access time, as the helper
// does: beside a log rewritten every frame that write is a sixth of a read.
int openNoAccessTime(const char* path)
{
#ifdef O_NOATIME
    int fd = open(path, O_RDONLY | O_NOATIME);
    if (fd >= 0 || errno != EPERM)
        return fd;
#endif
    return open(path, O_RDONLY);
}

// One wake and one read for each dump the game closes.
int readEachDump(const char* watched)
{
    int in = openNoAccessTime(watched);
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (in < 0 || fd < 0 || inotify_add_watch(fd, watched, IN_CLOSE_WRITE) < 0) {
        std::perror("vostrel-wake-floor");
        return 1;
    }
    char bytes[4096];
    for (;;) {
        struct pollfd watchedFiles[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(watchedFiles, 2, -1) < 0)
            continue;
        if (watchedFiles[1].revents != 0)
            return 0;
        drain(fd);
        if (pread(in, bytes, sizeof bytes, 0) < 0)
            std::perror("read");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return readEachDump(argv[2]);
    const char* script = nullptr;
    if (argc == 5 && std::strcmp(argv[1], "--pass") == 0) {
        script = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: vostrel-wake-floor [--pass SCRIPT] WATCHED ANSWER\n"
                             "       vostrel-wake-floor --dump WATCHED\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    int out = open(argv[2], O_WRONLY | O_CREAT, 0644);
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (in < 0 || out < 0 || fd < 0 || inotify_add_watch(fd, argv[1], IN_MODIFY) < 0) {
        std::perror("vostrel-wake-floor");
        return 1;
    }
    const PassFiles files{argv[1], argv[2], script};
    for (;;) {
        struct pollfd watched[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents != 0)
            return 0;
        drain(fd);
        if (script != nullptr)
            answerAsPass(in, files);
        else
            answer(in, out);
    }
}
