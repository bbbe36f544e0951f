// The wake-up floor: the least a program can do to answer another process's
// write, measured the same way as the helper. It sleeps in poll() on an
// inotify watch of one file; when that file changes it reads it and writes
// what it read over the start of a second file. Both stay open, and nothing
// is truncated. It ends when its standard input ends.
//
//     vostrel-wake-floor WATCHED ANSWER
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vostrel-wake-floor WATCHED ANSWER\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    int out = open(argv[2], O_WRONLY | O_CREAT, 0644);
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (in < 0 || out < 0 || fd < 0 || inotify_add_watch(fd, argv[1], IN_MODIFY) < 0) {
        std::perror("vostrel-wake-floor");
        return 1;
    }
    for (;;) {
        struct pollfd watched[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents != 0)
            return 0;
        drain(fd);
        answer(in, out);
    }
}
