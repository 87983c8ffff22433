#pragma once
// RawFile: an unbuffered file for the programs' bulk data (VOB copies, stream scans).
//
// How later code uses it: the disc writer reads a scanned stream source and appends it to
// a VOB file with CopyRange, which lets the kernel move the bytes (copy_file_range) and
// falls back to reads and writes through a buffer where the kernel cannot; the patched
// navigation packs go out with Write between the copies. Readers open with OpenRead, which
// tells the kernel the file is read from start to end.
//
// Failures are plain false returns; LastError() keeps the errno of the last failing call
// (ENOSPC or EFBIG for a full disk or a file-size limit).

#include <cstddef>
#include <cstdint>
#include <string>

namespace fileio {

/// What identifies one version of a file: a rewrite gives another size, time or inode.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the file at `path`; false when it cannot be read.
bool StampOf(const std::string& path, FileStamp* stamp);
/// The stamp of the file open on the descriptor `fd`; false when it cannot be read.
bool StampOfDescriptor(int fd, FileStamp* stamp);

enum class CopyResult { Done, SourceEnded, ReadFailure, WriteFailure };

class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    RawFile(RawFile&& other) noexcept;
    RawFile& operator=(RawFile&& other) noexcept;

    /// For reading from start to end (the kernel reads ahead accordingly).
    bool OpenRead(const std::string& path);
    /// Creates the file or empties an existing one, for writing from its start.
    bool OpenWrite(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    /// False when closing reported a failure (data that could not be written out).
    bool Close();

    bool Stamp(FileStamp* stamp) const;
    /// Reads at most `size` bytes at the file position: bytes read, 0 at the end, -1 on failure.
    long long Read(void* data, std::size_t size);
    /// Reads exactly `size` bytes at `offset`; false on failure or a short file.
    bool ReadAt(void* data, std::size_t size, std::uint64_t offset);
    /// Writes all bytes at the file position.
    bool Write(const void* data, std::size_t size);
    int LastError() const { return m_error; }

private:
    friend CopyResult CopyRange(RawFile& in, std::uint64_t offset, RawFile& out, std::uint64_t length);
    int m_fd = -1;
    int m_error = 0;
};

/// Appends `length` bytes of `in`, from `offset`, at the file position of `out`. The kernel
/// copies them where it can; otherwise, or when it refuses part way, the rest goes through
/// reads and writes. A write failure (a full disk: ENOSPC, a size limit: EFBIG) leaves its
/// errno in out.LastError().
CopyResult CopyRange(RawFile& in, std::uint64_t offset, RawFile& out, std::uint64_t length);

/// How CopyRange moves bytes; tests force the fallback or a kernel copy that fails.
enum class CopyMode { Kernel, ReadWriteOnly, KernelFails };
void SetCopyMode(CopyMode mode);

}  // namespace fileio
