// The Windows half of replace.hpp. The new file has its temporary name from
// the start, and is marked to be deleted when it is closed, so that a
// process ended from outside leaves nothing behind either; the mark is
// cleared just before the close, and ReplaceFileW, which keeps the old
// file's attributes and ACLs, puts it in place (or a move, where there was
// no output). A move that another run of the kit refuses for a moment, as
// it puts its own output in place, is tried again.
#pragma once

#ifndef REPLACEFILE_IGNORE_ACL_ERRORS
#define REPLACEFILE_IGNORE_ACL_ERRORS 0x4
#endif

namespace replace {

// The attributes of the old output that its replacement takes.
constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

inline void remove_temp()
{
    if (out.named) {
        // Open, it cannot be deleted by name; closed, it is deleted anyway
        // where it was marked so.
        if (out.fd != -1)
            _close(out.fd), out.fd = -1;
        DeleteFileA(out.temp);
        out.named = 0;
    }
}

// errno for the Windows error of the last call, for the program's message.
inline int errno_of_last_error()
{
    const DWORD e = GetLastError();
    constexpr struct {
        DWORD error;
        int no;
    } table[] = {{ERROR_FILE_NOT_FOUND, ENOENT},    {ERROR_PATH_NOT_FOUND, ENOENT},   {ERROR_ACCESS_DENIED, EACCES},
                 {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_LOCK_VIOLATION, EACCES},   {ERROR_WRITE_PROTECT, EACCES},
                 {ERROR_FILE_EXISTS, EEXIST},       {ERROR_ALREADY_EXISTS, EEXIST},   {ERROR_DISK_FULL, ENOSPC},
                 {ERROR_HANDLE_DISK_FULL, ENOSPC},  {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG}};
    for (const auto &t : table)
        if (t.error == e)
            return t.no;
    return EIO;
}

// Marks the new file to be deleted when it is closed, or clears the mark.
inline bool delete_on_close(int fd, bool yes)
{
    FILE_DISPOSITION_INFO d{static_cast<BOOLEAN>(yes)};
    return SetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), FileDispositionInfo, &d,
                                      sizeof d) != 0;
}

// The old output's attributes, where a new file can take its place: a file
// on the disk, of one name, not a link (its own reparse point, not what it
// leads to, is looked at), and one that no other process holds open without
// letting it be moved; else INVALID_FILE_ATTRIBUTES.
inline DWORD replaceable()
{
    HANDLE h = CreateFileA(out.name, FILE_READ_ATTRIBUTES | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return INVALID_FILE_ATTRIBUTES;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) && info.nNumberOfLinks == 1 &&
              (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    CloseHandle(h);
    return ok ? info.dwFileAttributes & kept_attributes : INVALID_FILE_ATTRIBUTES;
}

inline int open_output(output_name output)
{
    start_afresh(output.text);
    // Refused as an in-place open would be (a read-only file, a directory),
    // without emptying the file.
    int old = _open(out.name, _O_WRONLY | own);
    if (old == -1 && errno != ENOENT)
        return -1;
    out.existed = old != -1;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (old != -1 && (attributes = replaceable()) == INVALID_FILE_ATTRIBUTES)
        return in_place(old);
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int n = 0; h == INVALID_HANDLE_VALUE && n < 100; ++n) {
        temp_name(static_cast<long>(GetCurrentProcessId()), n);
        h = CreateFileA(out.temp, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                        attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of_last_error();
        // No new file beside an old one (a folder the user may not write):
        // the old one written in place.
        return old != -1 ? in_place(old) : -1;
    }
    out.named = 1;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd == -1) {
        CloseHandle(h);
        return fail(old);
    }
    // Where the mark is refused, a process ended from outside leaves the
    // new file behind; the exit hook removes it on any other way out.
    (void)delete_on_close(fd, true);
    if (old != -1)
        _close(old);
    out.how = way::named;
    out.fd = fd;
    return fd;
}

// The old output, held open while it is replaced, closed by the program
// itself, as it always was here.
inline void let_go(int fd) { _close(fd); }

inline int empty_in_place(int fd)
{
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK)
        return 0; // a device cannot be emptied, and need not be
    return _chsize_s(fd, 0) == 0 ? 0 : -1;
}

// Puts the new file, closed, in the old one's place, or where there was
// none, moves it to the output's name. Another run's move or replacement
// of the same output holds it for a moment: refused then, the step is tried
// again, for up to about a second.
inline bool put_in_place()
{
    for (DWORD wait = 1; wait < 256; wait *= 2) {
        if (out.existed ? ReplaceFileA(out.name, out.temp, nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)
                        : MoveFileExA(out.temp, out.name, 0))
            return true;
        DWORD e = GetLastError();
        if (!out.existed && e == ERROR_ALREADY_EXISTS) // another run's output came meanwhile
            out.existed = true;
        else if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION && e != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
                 e != ERROR_UNABLE_TO_REMOVE_REPLACED)
            return false;
        Sleep(wait);
    }
    return false;
}

inline int commit_output(const void *p = nullptr, std::size_t n = 0)
{
    int fd = out.fd;
    out.fd = -1;
    if (out.how == way::none) {
        errno = EBADF;
        return -1;
    }
    if (!write_all(fd, p, n))
        return fail(fd);
    if (out.how == way::in_place)
        return finish(_close(fd));
    delete_on_close(fd, false); // where it fails, the file is gone: the move below says so
    if (_close(fd) != 0)
        return fail();
    if (put_in_place()) {
        out.named = 0;
        return finish(0);
    }
    // Refused for good, where an in-place write may well go through: the new
    // output is written in place.
    errno = errno_of_last_error();
    return rewrite(_open(out.temp, _O_RDONLY | own));
}

// Writes what it can of n bytes at p to the output; 0 with errno set where
// it writes nothing. The Windows C library reports a short write as a
// failure, and loses both how much it wrote and why, so the system is asked
// directly; where it writes nothing, one byte through the C library, which
// cannot be short, either goes through or sets errno from the system's own
// error.
inline std::size_t write_some(int fd, const void *p, std::size_t n)
{
    DWORD wrote = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (WriteFile(h, p, static_cast<DWORD>(n < (1u << 30) ? n : 1u << 30), &wrote, nullptr) && wrote != 0)
        return wrote;
    return _write(fd, p, 1) == 1 ? 1 : 0;
}

} // namespace replace
