/*
 * Keeps a POSIX file descriptor for bulk reads and writes and moves byte ranges between two such
 * files. Opening closes any descriptor held before, and a failing call returns its result while
 * the errno stays in m_error. CopyRange reads its source at an explicit offset but writes at the
 * output's file position, so copies and Write calls land in the order they are made. It lets
 * copy_file_range do what it can and finishes the remainder with ReadAt and Write. The copy mode
 * is one atomic value shared by the process and read once per CopyRange call.
 */
#include "platform/fileio/RawFile.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

namespace {

// The fallback's buffer: large enough that a copy runs at the disk's speed, small enough
// to keep the writer's memory flat whatever the size of the title.
constexpr std::size_t kCopyBuffer = 4u << 20;
// One kernel copy call moves at most this much, so a stop or failure is seen in time.
constexpr std::uint64_t kKernelChunk = 1u << 30;

std::atomic<CopyMode>& Mode()
{
    static std::atomic<CopyMode> mode{CopyMode::Kernel};
    return mode;
}

void ToStamp(const struct stat& st, FileStamp* stamp)
{
    stamp->device = static_cast<std::uint64_t>(st.st_dev);
    stamp->inode = static_cast<std::uint64_t>(st.st_ino);
    stamp->size = static_cast<std::uint64_t>(st.st_size);
    stamp->mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    stamp->mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

// Errors that say the kernel cannot copy between these two files, not that the data or
// the disk failed: the copy goes on through reads and writes.
bool KernelCannotCopy(int error)
{
    // EBADF belongs here as well: the fallback's pread or write then fails on the file that is at
    // fault, and the errno is stored on that side.
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM ||
           error == ETXTBSY || error == EBADF;
}

} // namespace

bool StampOf(const std::string& path, FileStamp* stamp)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    ToStamp(st, stamp);
    return true;
}

bool StampOfDescriptor(int fd, FileStamp* stamp)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    ToStamp(st, stamp);
    return true;
}

RawFile::~RawFile()
{
    Close();
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
RawFile::RawFile(RawFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error) {}

RawFile& RawFile::operator=(RawFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep -1.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

bool RawFile::OpenRead(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return false;
    }
    // Only advice: a failure changes nothing but the read-ahead.
    (void)::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool RawFile::OpenWrite(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_error = errno;
        return false;
    }
    return true;
}

bool RawFile::Close()
{
    if (m_fd < 0)
        return true;
    // m_fd becomes -1 before the result is known. A second Close, or the destructor, then cannot
    // close a number the system may have given to another file.
    const int rc = ::close(std::exchange(m_fd, -1));
    if (rc != 0 && errno != EINTR) {
        m_error = errno;
        return false;
    }
    return true;
}

bool RawFile::Stamp(FileStamp* stamp) const
{
    return StampOfDescriptor(m_fd, stamp);
}

long long RawFile::Read(void* data, std::size_t size)
{
    while (true) {
        const ssize_t n = ::read(m_fd, data, size);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            m_error = errno;
            return -1;
        }
    }
}

bool RawFile::ReadAt(void* data, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero marks a file that ended early, as pread sets no errno for it. CopyRange relies
            // on this to tell SourceEnded from ReadFailure.
            m_error = n < 0 ? errno : 0;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool RawFile::Write(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk instead of
            // looping for ever.
            m_error = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

CopyResult CopyRange(RawFile& in, std::uint64_t offset, RawFile& out, std::uint64_t length)
{
    const CopyMode mode = Mode();
    bool kernel = mode != CopyMode::ReadWriteOnly;
    while (kernel && length > 0) {
        // The kernel advances this copy and leaves the position of in alone, while the null output
        // offset makes it move the position of out.
        off_t from = static_cast<off_t>(offset);
        const std::uint64_t chunk = length < kKernelChunk ? length : kKernelChunk;
        ssize_t n = -1;
        if (mode == CopyMode::KernelFails)
            errno = EXDEV;
        else
            n = ::copy_file_range(in.m_fd, &from, out.m_fd, nullptr, static_cast<std::size_t>(chunk), 0);
        if (n > 0) {
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0)
            return CopyResult::SourceEnded;
        if (errno == EINTR)
            continue;
        if (!KernelCannotCopy(errno)) {
            // The kernel does not say which side failed; a full disk and a size limit are
            // the writer's, anything else is taken as the source's.
            const int error = errno;
            if (error == ENOSPC || error == EFBIG || error == EDQUOT) {
                out.m_error = error;
                return CopyResult::WriteFailure;
            }
            in.m_error = error;
            return CopyResult::ReadFailure;
        }
        kernel = false;
    }
    if (length == 0)
        return CopyResult::Done;
    // offset and length already count what the kernel moved. If it copies 1 GiB of 3 GiB and then
    // refuses, this loop starts 1 GiB further on with 2 GiB left.
    std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
    while (length > 0) {
        // The last piece is cut to what is left: 10 MiB goes as 4, 4 and 2 MiB, since ReadAt fails
        // when it cannot fill the whole size asked for.
        const std::size_t chunk = length < kCopyBuffer ? static_cast<std::size_t>(length) : kCopyBuffer;
        if (!in.ReadAt(buffer.get(), chunk, offset))
            return in.m_error == 0 ? CopyResult::SourceEnded : CopyResult::ReadFailure;
        if (!out.Write(buffer.get(), chunk))
            return CopyResult::WriteFailure;
        offset += chunk;
        length -= chunk;
    }
    return CopyResult::Done;
}

void SetCopyMode(CopyMode mode)
{
    Mode() = mode;
}

} // namespace fileio
