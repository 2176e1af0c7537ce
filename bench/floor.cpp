// floor: what any solver of a row must do, and no more. Reads dovak3.in to
// its end, then copies the output prepared beforehand, in the file named by
// its argument, to dovak.out; both through one 1 MiB buffer, as a program
// that streams its files would. The benchmark measures dovak222 against it.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

char buf[1 << 20];

[[noreturn]] void fail(const char *what)
{
    std::perror(what);
    std::exit(1);
}

int open_or_fail(const char *name, int flags)
{
    int fd = open(name, flags, 0644);
    if (fd < 0)
        fail(name);
    return fd;
}

// Reads from `from` to its end, a buffer at a time, writing each to `to`
// unless `to` is -1.
void copy(int from, int to)
{
    for (ssize_t got; (got = read(from, buf, sizeof buf)) != 0;) {
        if (got < 0)
            fail("read");
        for (ssize_t at = 0; to != -1 && at < got;) {
            ssize_t w = write(to, buf + at, static_cast<std::size_t>(got - at));
            if (w <= 0)
                fail("write dovak.out");
            at += w;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor EXPECTED\n");
        return 2;
    }
    int in = open_or_fail("dovak3.in", O_RDONLY);
    copy(in, -1);
    close(in);
    int ex = open_or_fail(argv[1], O_RDONLY), out = open_or_fail("dovak.out", O_WRONLY | O_CREAT | O_TRUNC);
    copy(ex, out);
    close(ex);
    if (close(out) != 0)
        fail("close dovak.out");
    return 0;
}
