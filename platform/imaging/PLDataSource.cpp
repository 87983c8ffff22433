/*
 * Gives decoders one contiguous block of bytes from either kind of source. The base class only
 * records pointer, size and name; the memory source points at the caller's bytes, while the file
 * source fills its own buffer and points at that. A pointer from GetData therefore must not be
 * used after a file source is closed or reopened.
 */
#include "platform/imaging/PLDataSource.h"

#include "platform/imaging/PLTextException.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include <sys/stat.h>

PLDataSource::~PLDataSource() = default;

// Only the pointer is kept, so the bytes must outlive their use here; the name is held as a string
// of its own.
void PLDataSource::SetBlock(const PLBYTE* data, std::size_t size, std::string name)
{
    m_data = data;
    m_size = size;
    m_name = std::move(name);
}

void PLDataSource::Close()
{
    SetBlock(nullptr, 0, std::string());
}

int PLMemSource::Open(const PLBYTE* data, std::size_t size)
{
    // A refused call returns before SetBlock and leaves an earlier block in place.
    if (data == nullptr || size == 0)
        return PL_ERRBAD_PARAMETER;
    SetBlock(data, size, "memory");
    return PL_ERROK;
}

int PLFileSource::Open(const char* path)
{
    // Closing first means that a failure further down leaves an empty source, not the previous
    // file's data.
    Close();
    if (path == nullptr)
        return PL_ERRFILE_NOT_FOUND;
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file)
        return errno == EACCES ? PL_ERRACCESS_DENIED : PL_ERRFILE_NOT_FOUND;
    struct stat st {};
    // Directories, pipes and devices are refused, as their reported size says nothing useful about
    // how much can be read.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return PL_ERRFILE_NOT_FOUND;
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes)
        return PL_ERRDIB_TOO_LARGE;
    try {
        m_buffer.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return PL_ERRNO_MEMORY;
    }
    // The file may have shrunk since fstat; keep what was really read.
    const std::size_t got = std::fread(m_buffer.data(), 1, m_buffer.size(), file.get());
    m_buffer.resize(got);
    // The pointer is taken after the last resize, since resizing a vector can move its storage.
    SetBlock(m_buffer.data(), m_buffer.size(), path);
    return PL_ERROK;
}

void PLFileSource::Close()
{
    PLDataSource::Close();
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    std::vector<PLBYTE>().swap(m_buffer);
}
