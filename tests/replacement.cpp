#include "replacement.hpp"

#include <cerrno>
#include <csignal>

namespace kit {

Program solver() { return {"dovak222", {file("dovak3.in", "3\n1 0 1 ")}, "dovak.out", file("dovak.out", "1 2 3 \n\n\n\n\n\n\n\n\n")}; }

Program generator() { return {"dovak_helper", {}, "dovak.in", row("dovak.in")}; }

Program scan() { return {"mirel0", {file("mirel.in", "5 3 7")}, "mirel0.out", file("mirel0.out", "4\n")}; }

std::vector<Case> replacement_cases(const Program &p)
{
    const std::string out = p.output, said = p.name + ": ";
    const Entry old = file(out, "an earlier output\n");
    const std::vector<Entry> in = p.input;
    auto plus = [](std::vector<Entry> v, std::vector<Entry> more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    // The result under another name, or with something of its own.
    auto result_as = [&](const std::string &name) {
        Entry e = p.result;
        e.name = name;
        return e;
    };
    auto err = [&](const std::string &what) { return said + what + "\n"; };
    // The rows of each kind: the old output replaced (or written in place),
    // a new one made, or the old one kept (or none made) with an error.
    auto replaced = [&](std::string name) { return Case{.name = std::move(name), .given = plus(in, {old}), .want = {p.result}}; };
    auto made = [&](std::string name) { return Case{.name = std::move(name), .given = in, .want = {p.result}}; };
    auto kept = [&](std::string name, const std::string &what) {
        return Case{.name = std::move(name), .given = plus(in, {old}), .status = 1, .err = err(what)};
    };
    auto none = [&](std::string name, const std::string &what) {
        return Case{.name = std::move(name), .given = in, .want = {kit::none(out)}, .status = 1, .err = err(what)};
    };
    auto mode = [](Entry e, int m) { return with_mode(std::move(e), m); };
    const Entry real_old = file("real.out", "an earlier output\n");

    std::vector<Case> t = {
        replaced("an old output replaced"),
        made("no old output"),
        {.name = "mode kept", .given = plus(in, {mode(old, 0640)}), .want = {mode(p.result, 0640)}},
        without_unnamed_files({.name = "mode kept", .given = plus(in, {mode(old, 0640)}), .want = {mode(p.result, 0640)}}),
        // Written through in place, as the old file would be lost otherwise.
        {.name = "output is a link",
         .given = plus(in, {real_old, link(out, "real.out")}),
         .want = {result_as("real.out"), link(out, "real.out")}},
        {.name = "output has a second name",
         .given = plus(in, {old, hard_link("other.out", out)}),
         .want = {p.result, result_as("other.out")}},
        {.name = "output folder not writable, output writable",
         .given = plus(in, {mode(old, 0666)}),
         .want = {p.result},
         .unprivileged_in = 0555},
        {.name = "old output read-only",
         .given = plus(in, {mode(old, 0444)}),
         .status = 1,
         .err = err("cannot open " + out + ": Permission denied"),
         .unprivileged_in = 0777},
        {.name = "output folder not writable",
         .given = in,
         .want = {kit::none(out)},
         .status = 1,
         .err = err("cannot open " + out + ": Permission denied"),
         .unprivileged_in = 0555},
        {.name = "output is a directory", .given = plus(in, {dir(out)}), .status = 1, .err = err("cannot open " + out + ": .+")},
        {.name = "output on a full disk",
         .given = plus(in, {link(out, "/dev/full")}),
         .status = 1,
         .err = err("cannot write " + out + ": No space left on device")},
        // Past a limit of one byte, less than any output.
        with_file_limit(kept("past the file-size limit", "cannot write " + out + ": File too large"), 1),
        with_file_limit(none("past the file-size limit, no old output", "cannot write " + out + ": File too large"), 1),
        without_unnamed_files(with_file_limit(kept("past the file-size limit", "cannot write " + out + ": File too large"), 1)),
        {.name = "past the file-size limit, SIGXFSZ not ignored",
         .given = plus(in, {old}),
         .status = 1,
         .err = err("cannot write " + out + ": File too large"),
         .how = {.file_bytes = 1, .xfsz_default = true}},
        // On Windows: the attributes ReplaceFileW keeps, and an old output
        // that another program holds open, letting it be written.
        {.name = "a hidden old output stays hidden", .given = plus(in, {hidden(old)}), .want = {hidden(p.result)}},
        {.name = "old output held open by another program", .given = plus(in, {old}), .want = {p.result}, .held_open = out},
    };
#ifndef _WIN32
    using S = Stop;
    using R = Refusal;
    auto refusing = [](Case c, R::Call call, int error) { return with_refusal(std::move(c), call, error); };
    auto without_proc = [](Case c) {
        c.how.no_proc = true;
        return c;
    };
    auto more = [&t](std::vector<Case> v) { t.insert(t.end(), v.begin(), v.end()); };

    // The signals whose default ends a program, and that it may catch, sent
    // from outside: each must remove a named new file before the program
    // ends.
    const int fatal_signals[] = {SIGTERM, SIGINT,    SIGHUP,  SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT, SIGRTMIN};

    // Signals, by the moment they come. The new output is unnamed as it is
    // written; it has a name from the link on, and is in place from the
    // swap on. Without unnamed files, it has a name from the start.
    for (int sig : fatal_signals) {
        const std::string name = signal_name(sig);
        more({
            // Held back from the link to the end, it comes once the new
            // output is in place.
            {.name = name + " as the new output is named",
             .given = plus(in, {old}),
             .want = {p.result},
             .status = 128 + sig,
             .how = {.stop = {S::at_link, sig, 0}}},
            without_unnamed_files(
                {.name = name + " at the write", .given = plus(in, {old}), .status = 128 + sig, .how = {.stop = {S::at_write, sig, 0}}}),
            without_unnamed_files({.name = name + " at the write, no old output",
                                   .given = in,
                                   .want = {kit::none(out)},
                                   .status = 128 + sig,
                                   .how = {.stop = {S::at_write, sig, 0}}}),
        });
    }
    more({
        {.name = "SIGKILL at the write", .given = plus(in, {old}), .status = 128 + SIGKILL, .how = {.stop = {S::at_write, SIGKILL, 0}}},
        {.name = "SIGTERM at the write", .given = plus(in, {old}), .status = 128 + SIGTERM, .how = {.stop = {S::at_write, SIGTERM, 0}}},
        {.name = "SIGKILL at the write, no old output",
         .given = in,
         .want = {kit::none(out)},
         .status = 128 + SIGKILL,
         .how = {.stop = {S::at_write, SIGKILL, 0}}},
        {.name = "SIGKILL as the new output is named",
         .given = plus(in, {old}),
         .status = 128 + SIGKILL,
         .how = {.stop = {S::at_link, SIGKILL, 0}}},
        // With no old output, the link that names the new one puts it in
        // place.
        {.name = "SIGKILL as the new output is named, no old output",
         .given = in,
         .want = {kit::none(out)},
         .status = 128 + SIGKILL,
         .how = {.stop = {S::at_link, SIGKILL, 0}}},
        {.name = "SIGTERM as the new output is named, no old output",
         .given = in,
         .want = {p.result},
         .status = 128 + SIGTERM,
         .how = {.stop = {S::at_link, SIGTERM, 0}}},
        {.name = "SIGTERM at the swap",
         .given = plus(in, {old}),
         .want = {p.result},
         .status = 128 + SIGTERM,
         .how = {.stop = {S::at_rename, SIGTERM, 0}}},
        without_unnamed_files({.name = "SIGTERM at the rename",
                               .given = plus(in, {old}),
                               .want = {p.result},
                               .status = 128 + SIGTERM,
                               .how = {.stop = {S::at_rename, SIGTERM, 0}}}),
        // Started as nohup starts it, with SIGHUP ignored, or with SIGQUIT
        // ignored, the program keeps it so: the signal does not stop it.
        {.name = "SIGHUP ignored from the start, a hangup as the new output is named",
         .given = plus(in, {old}),
         .want = {p.result},
         .how = {.stop = {S::at_link, SIGHUP, 0}, .ignored = SIGHUP}},
        without_unnamed_files({.name = "SIGQUIT ignored from the start, SIGQUIT at the write",
                               .given = plus(in, {old}),
                               .want = {p.result},
                               .how = {.stop = {S::at_write, SIGQUIT, 0}, .ignored = SIGQUIT}}),
    });

    // The output's name made to hold something else while the program
    // runs, before the new output takes its place: nothing else is moved,
    // and the output is written as an in-place write of what is there now
    // writes it.
    // Another file, told from a new output by its mode.
    const Entry another = with_mode(file(out, "another file\n"), 0600);
    for (S::Moment at : {S::at_link, S::at_rename}) {
        const std::string when = at == S::at_link ? " as the new output is named" : " at the swap";
        auto swapped = [&](std::string name, std::vector<Entry> lay) {
            return Case{.name = std::move(name) + when, .given = plus(in, {old}), .how = {.stop = {.at = at, .lay = std::move(lay)}}};
        };
        Case to_folder = swapped("the output made a folder", {dir(out)});
        to_folder.want = {dir(out)};
        to_folder.status = 1;
        to_folder.err = err("cannot write " + out + ": Is a directory");
        Case to_link = swapped("the output made a link", {real_old, link(out, "real.out")});
        to_link.want = {result_as("real.out"), link(out, "real.out")};
        Case to_full = swapped("the output made a link to a full disk", {link(out, "/dev/full")});
        to_full.want = {link(out, "/dev/full")};
        to_full.status = 1;
        to_full.err = err("cannot write " + out + ": No space left on device");
        Case to_other = swapped("the output made another file", {another});
        to_other.want = {mode(p.result, 0600)};
        more({to_folder, to_link, to_full, to_other});
        if (at == S::at_rename)
            more({without_unnamed_files(to_folder), without_unnamed_files(to_other)});
    }
    {
        Case c = {.name = "a folder made where there was no output, as the new output is named",
                  .given = in,
                  .want = {dir(out)},
                  .status = 1,
                  .err = err("cannot write " + out + ": Is a directory"),
                  .how = {.stop = {.at = S::at_link, .lay = {dir(out)}}}};
        more({c});
    }

    // What the system keeps from a new file, and what it refuses it: the
    // old output is written in place, decided before the work, where a new
    // file would not have all that it has, or could not take its place.
    const int nobody = 65534;
    const int kept_flags = inode::no_dump | inode::secure_deletion | inode::undeletable;
    more({
        {.name = "folder append-only", .given = plus(in, {old}), .want = {p.result}, .folder_flags = inode::append_only},
        {.name = "folder append-only, no old output", .given = in, .want = {p.result}, .folder_flags = inode::append_only},
        without_unnamed_files(
            {.name = "folder append-only", .given = plus(in, {old}), .want = {p.result}, .folder_flags = inode::append_only}),
        {.name = "folder immutable", .given = plus(in, {old}), .want = {p.result}, .folder_flags = inode::immutable},
        {.name = "old output append-only",
         .given = plus(in, {with_flags(old, inode::append_only)}),
         .status = 1,
         .err = err("cannot open " + out + ": Operation not permitted")},
        {.name = "old output immutable",
         .given = plus(in, {with_flags(old, inode::immutable)}),
         .status = 1,
         .err = err("cannot open " + out + ": Operation not permitted")},
        {.name = "old output's inode flags kept",
         .given = plus(in, {with_flags(old, kept_flags)}),
         .want = {with_flags(p.result, kept_flags)}},
        // The ACL's mask is the mode's group bits: rw-, where the mode was
        // r-- before the ACL.
        {.name = "old output's ACL kept",
         .given = plus(in, {with_xattr(mode(old, 0644), "system.posix_acl_access", acl_nobody(6))}),
         .want = {mode(with_xattr(p.result, "system.posix_acl_access", acl_nobody(6)), 0664)}},
        // A folder whose new files get an ACL: where it is the old output's
        // too, the new file has all of the old one's; where the old output's
        // is another, it is written in place.
        {.name = "the folder's ACL, which the old output has too",
         .given = plus(in, {with_xattr(dir("."), "system.posix_acl_default", acl_nobody(6)),
                            with_xattr(mode(old, 0644), "system.posix_acl_access", acl_nobody(6))}),
         .want = {mode(with_xattr(p.result, "system.posix_acl_access", acl_nobody(6)), 0664)}},
        {.name = "the folder's ACL, and another on the old output",
         .given = plus(in, {with_xattr(dir("."), "system.posix_acl_default", acl_nobody(6)),
                            with_xattr(mode(old, 0644), "system.posix_acl_access", acl_nobody(4))}),
         .want = {mode(with_xattr(p.result, "system.posix_acl_access", acl_nobody(4)), 0664)}},
        {.name = "old output's extended attribute kept",
         .given = plus(in, {with_xattr(old, "user.origin", "kept")}),
         .want = {with_xattr(p.result, "user.origin", "kept")}},
        {.name = "old output bound onto its name from elsewhere", .given = plus(in, {old}), .want = {p.result}, .bound = out},
        {.name = "no inode left", .given = plus(in, {old}), .want = {p.result}, .no_inode_left = true},
        {.name = "no inode left, no old output",
         .given = in,
         .want = {kit::none(out)},
         .status = 1,
         .err = err("cannot open " + out + ": No space left on device"),
         .no_inode_left = true},
        // An old output of another owner (root may give the new file any):
        // the new one keeps its owner and group, or is written in place
        // where the file system refuses them, as NFS refuses root.
        {.name = "old output of another owner",
         .given = plus(in, {with_owner(old, nobody, nobody)}),
         .want = {with_owner(p.result, nobody, nobody)}},
        {.name = "old output of another group",
         .given = plus(in, {with_owner(old, -1, nobody)}),
         .want = {with_owner(p.result, -1, nobody)}},
        refusing({.name = "old output of another owner, who may not be given",
                  .given = plus(in, {with_owner(old, nobody, nobody)}),
                  .want = {with_owner(p.result, nobody, nobody)}},
                 R::chown, EPERM),
        // A file system that keeps no modes refuses the old output's.
        refusing({.name = "the old output's mode refused to the new file",
                  .given = plus(in, {mode(old, 0640)}),
                  .want = {mode(p.result, 0640)}},
                 R::chmod, EPERM),
        // Nothing can be written there: said at once, the old output kept.
        {.name = "output folder on a read-only file system",
         .given = plus(in, {old}),
         .status = 1,
         .err = err("cannot open " + out + ": Read-only file system"),
         .how = {.read_only = true}},
        {.name = "output folder on a read-only file system, no old output",
         .given = in,
         .want = {kit::none(out)},
         .status = 1,
         .err = err("cannot open " + out + ": Read-only file system"),
         .how = {.read_only = true}},
    });

    // The system failing the steps that replace the output, as another
    // kernel, another file system or a failing disk fails them: the new
    // output put in place by another way where there is one, or written in
    // place, else the error said, the old output kept as it was (or none
    // made) and no new file left beside it.
    more({
        // A kernel before unnamed files takes O_TMPFILE for O_DIRECTORY,
        // and a file system without them may say EINVAL: a named new file.
        refusing(replaced("unnamed files taken for a folder, as by a kernel before 3.11"), R::open_unnamed, EISDIR),
        refusing(made("unnamed files refused with EINVAL, no old output"), R::open_unnamed, EINVAL),
        refusing(none("no room for the new file", "cannot open " + out + ": No space left on device"), R::open_unnamed,
                 ENOSPC),
        refusing(replaced("no room for the new file, written in place"), R::open_unnamed, ENOSPC),
        // A security module that refuses new files in the folder, but lets
        // the old output be written: written in place.
        refusing(replaced("new files refused with EACCES, written in place"), R::open_unnamed, EACCES),
        refusing(replaced("new files refused with EPERM, written in place"), R::open_unnamed, EPERM),
        // Where there are no unnamed files, the named ones.
        without_unnamed_files(refusing(replaced("every temporary name taken, written in place"), R::create_new, EEXIST)),
        without_unnamed_files(refusing(none("every temporary name taken, no old output", "cannot open " + out + ": File exists"),
                                       R::create_new, EEXIST)),
        without_unnamed_files(refusing(none("quota exceeded by the new file", "cannot open " + out + ": Disk quota exceeded"),
                                       R::create_new, EDQUOT)),
        without_unnamed_files(refusing(replaced("named new files refused with EACCES, written in place"), R::create_new, EACCES)),
        // Some kernels keep a link by descriptor to the privileged: the new
        // file is linked in through /proc/self/fd; where /proc is hidden
        // too, written in place from the unnamed file.
        refusing(made("the link by descriptor refused with ENOENT, no old output"), R::link_by_fd, ENOENT),
        refusing(replaced("the link by descriptor refused with EPERM"), R::link_by_fd, EPERM),
        without_proc(refusing(replaced("the link by descriptor refused, and /proc hidden"), R::link_by_fd, EPERM)),
        without_proc(refusing(made("the link by descriptor refused, and /proc hidden, no old output"), R::link_by_fd, EPERM)),
        // No room for a name, or each name taken: written in place from the
        // unnamed file. A failing disk fails the in-place write too.
        refusing(made("no room to name the new output"), R::link, ENOSPC),
        refusing(kept("the disk fails as the new output is named", "cannot write " + out + ": Input/output error"), R::link,
                 EIO),
        refusing(replaced("every temporary name taken as the new output is named"), R::link, EEXIST),
        refusing(made("the output's name and every temporary name taken meanwhile"), R::link, EEXIST),
        // A file system that cannot swap two names, and a kernel before
        // renameat2: the new output renamed over the old one.
        refusing(replaced("no swap of names on this file system"), R::swap, EINVAL),
        refusing(replaced("no renameat2 in this kernel"), R::renameat2, ENOSYS),
        refusing(replaced("the old output gone at the swap"), R::swap, ENOENT),
        // Refused as a folder that takes no names away refuses it, or a
        // mount point: written in place from the new file.
        refusing(replaced("the swap refused with EPERM"), R::swap, EPERM),
        refusing(replaced("the swap refused with EBUSY"), R::swap, EBUSY),
        without_unnamed_files(refusing(replaced("the rename refused with EXDEV"), R::rename, EXDEV)),
        refusing(kept("the disk fails at the swap", "cannot write " + out + ": Input/output error"), R::rename, EIO),
        refusing(refusing(kept("no swap, and the disk fails at the rename", "cannot write " + out + ": Input/output error"),
                          R::swap, EINVAL),
                 R::rename, EIO),
        without_unnamed_files(
            refusing(kept("the disk fails at the rename", "cannot write " + out + ": Input/output error"), R::rename, EIO)),
        // The close reports a write the file system could not finish, as a
        // network file system's does.
        with_stop(none("the close fails", "cannot write " + out + ": Input/output error"), {.at = S::at_close, .error = EIO}),
        with_stop(kept("the close fails, old output", "cannot write " + out + ": Input/output error"),
                  {.at = S::at_close, .error = EIO}),
        without_unnamed_files(with_stop(kept("the close fails", "cannot write " + out + ": Input/output error"),
                                        {.at = S::at_close, .error = EIO})),
        // A write interrupted before it wrote anything is made again.
        with_stop(replaced("a write interrupted"), {.at = S::at_write, .error = EINTR}),
        // No process, or no pipe, for the old output's last close: the
        // program makes it itself.
        refusing(replaced("no process for the old output's last close"), R::start, EAGAIN),
        refusing(replaced("no pipe for the old output's last close"), R::pipe, EMFILE),
        // Written in place, and emptied first: a disk that fails then.
        refusing({.name = "the disk fails as an output written in place is emptied",
                  .given = plus(in, {real_old, link(out, "real.out")}),
                  .want = {link(out, "real.out")},
                  .status = 1,
                  .err = err("cannot write " + out + ": Input/output error")},
                 R::truncate, EIO),
    });
#endif
    for (Case &c : t)
        c.name = "replacing: " + c.name;
    return t;
}

} // namespace kit
