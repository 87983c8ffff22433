#include "platform/fileio/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

namespace {

// The file a path names once its links are followed (at most 40, as the kernel allows); a
// link to a file not there yet names that file.
std::string LinkTarget(const std::string& path)
{
    std::filesystem::path file(path);
    std::error_code ec;
    for (int depth = 0; depth < 40 && std::filesystem::is_symlink(file, ec); ++depth) {
        const std::filesystem::path target = std::filesystem::read_symlink(file, ec);
        if (ec)
            break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file.string();
}

int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

int WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    const std::string target = LinkTarget(path);
    // Only a regular file is replaced: a rename would put a file in place of a device or a
    // pipe (or fail over a folder).
    struct stat there {};
    if (::stat(target.c_str(), &there) == 0 && !S_ISREG(there.st_mode))
        return S_ISDIR(there.st_mode) ? EISDIR : EINVAL;
    // A name of this process's own beside the file: a rename does not cross file systems.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(::getpid()) + '-' + std::to_string(++counter);
        // 0666 less the user's umask, as any new file gets.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return errno;
    int error = 0;
    // The file replaced keeps who may read and write it.
    if (there.st_mode != 0 && ::fchmod(fd, there.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = WriteAll(fd, static_cast<const char*>(data), size);
    // A file system that cannot flush (EINVAL, EROFS) has nothing to flush.
    if (!error && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    // close() may be the first to hear of a write the disk refused.
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

}  // namespace fileio
