// floor: what any solver of a row must do, and no more. Reads dovak3.in
// whole, then writes the output prepared beforehand in the file named by its
// argument to dovak.out, in 1 MiB writes. The benchmark measures dovak222
// against it.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::perror(what);
    std::exit(1);
}

std::size_t size_of(int fd)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        fail("fstat");
    return static_cast<std::size_t>(st.st_size);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor EXPECTED\n");
        return 2;
    }
    // The expected output is mapped, not read, so that having it costs the
    // floor as little as can be.
    int ex = open(argv[1], O_RDONLY);
    if (ex < 0)
        fail(argv[1]);
    std::size_t out_size = size_of(ex);
    const char *out = nullptr;
    if (out_size != 0) {
        void *p = mmap(nullptr, out_size, PROT_READ, MAP_PRIVATE, ex, 0);
        if (p == MAP_FAILED)
            fail("mmap");
        out = static_cast<const char *>(p);
    }

    int in = open("dovak3.in", O_RDONLY);
    if (in < 0)
        fail("dovak3.in");
    std::size_t room = size_of(in) + 1, got = 0;
    char *row = static_cast<char *>(std::malloc(room));
    if (row == nullptr)
        fail("malloc");
    for (ssize_t r; (r = read(in, row + got, room - got)) > 0;)
        got += static_cast<std::size_t>(r);
    close(in);

    int fd = open("dovak.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        fail("dovak.out");
    for (std::size_t at = 0; at < out_size;) {
        std::size_t n = out_size - at < (1u << 20) ? out_size - at : 1u << 20;
        ssize_t w = write(fd, out + at, n);
        if (w <= 0)
            fail("write dovak.out");
        at += static_cast<std::size_t>(w);
    }
    if (close(fd) != 0)
        fail("close dovak.out");
    return 0;
}
