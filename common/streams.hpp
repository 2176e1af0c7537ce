// The standard streams of every program of the kit, made sure of at start.
#pragma once

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace kit {

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they are
// not, so that no file the program opens later takes a standard stream's
// place: with standard error closed, an output opened as descriptor 2 would
// take the error messages. False, with errno set, where /dev/null cannot be
// opened. Windows keeps the standard streams' slots whether or not they are
// open.
inline bool standard_streams()
{
#ifndef _WIN32
    for (int fd = 0; fd < 3; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) == -1)
            return false;
#endif
    return true;
}

} // namespace kit
