#include "textio/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "textio/format.h"

namespace quilmo {

namespace {

bool taken(const std::string& path) {
    struct stat sb {};
    return ::lstat(path.c_str(), &sb) == 0;
}

bool fail(int reason) {
    errno = reason;
    note_io_error();
    return false;
}

}  // namespace

std::string part_name(const std::string& path) { return path + ".part" + std::to_string(::getpid()); }

bool create_part(const std::string& path) {
    if (taken(path)) return fail(EEXIST);
    const std::string part = part_name(path);
    // A file of this name can only be left by a killed process of the same
    // number: it is ours to replace.
    ::unlink(part.c_str());
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno);
    ::close(fd);
    return true;
}

bool publish_part(const std::string& path) {
    const std::string part = part_name(path);
    // link() refuses a name that exists, where rename() would replace it.
    int reason = 0;
    if (::link(part.c_str(), path.c_str()) != 0) {
        reason = errno;
        // A file system without hard links: the rename after the check.
        if (reason != EEXIST)
            reason = taken(path) ? EEXIST : ::rename(part.c_str(), path.c_str()) == 0 ? 0 : errno;
    }
    ::unlink(part.c_str());
    return reason == 0 || fail(reason);
}

void discard_part(const std::string& path) { ::unlink(part_name(path).c_str()); }

bool finish_part(const std::string& path, bool whole) {
    if (whole) return publish_part(path);
    discard_part(path);
    return false;
}

}  // namespace quilmo
