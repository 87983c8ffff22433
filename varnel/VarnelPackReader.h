#pragma once

// Folder-private: the sequential pack reading that the scan and the VOB writer share.

#include "varnel/VarnelError.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVob.h"

#include "platform/fileio/RawFile.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

inline std::uint32_t VarnelGet32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

/// Reads a program stream 2048 bytes at a time, checking each block and reporting the
/// share read to a progress sink. The file is read in large blocks; a pack is handed out
/// in place, valid until the next call.
class VarnelPackReader {
public:
    static constexpr int END = 1;

    /// VARNEL_OPEN_FILE_FAILURE when the file cannot be opened.
    int Open(const std::string& path)
    {
        if (!m_file.OpenRead(path))
            return VARNEL_OPEN_FILE_FAILURE;
        m_stampValid = m_file.Stamp(&m_stamp);
        m_size = m_stampValid ? m_stamp.size : 0;
        m_begin = m_end = 0;
        m_read = 0;
        m_failed = false;
        return VARNEL_OK;
    }

    /// The next pack, in place: 0, END at the end of the file, or the failure.
    int Next(const std::uint8_t** pack, VarnelProgress* progress)
    {
        if (m_end - m_begin < VARNEL_SECTOR_SIZE && !Fill())
            return VARNEL_READ_FILE_FAILURE;
        const size_t n = m_end - m_begin;
        if (n == 0)
            return END;
        if (n < VARNEL_SECTOR_SIZE)
            return VARNEL_MPEG_TRUNCATED;
        *pack = m_buffer.get() + m_begin;
        m_begin += VARNEL_SECTOR_SIZE;
        m_read += VARNEL_SECTOR_SIZE;
        if (progress && m_size && !progress->SetPos(static_cast<int>(m_read * 100.0 / m_size + 0.5)))
            return VARNEL_USER_INTERRUPT;
        if (!VarnelIsPackStart(*pack))
            return VARNEL_MPEG_BAD_PACK;
        return VARNEL_OK;
    }

    /// The next pack copied into `pack`.
    int Next(std::uint8_t* pack, VarnelProgress* progress)
    {
        const std::uint8_t* in = nullptr;
        const int rc = Next(&in, progress);
        if (in && (rc == VARNEL_OK || rc == VARNEL_MPEG_BAD_PACK))
            std::memcpy(pack, in, VARNEL_SECTOR_SIZE);
        return rc;
    }

    /// What the file was when it was opened; false when that could not be read.
    bool GetStamp(fileio::FileStamp* stamp) const
    {
        *stamp = m_stamp;
        return m_stampValid;
    }

private:
    // Moves the rest of the block to the front and reads until the buffer is full or the
    // file ends; false on a read failure.
    bool Fill()
    {
        if (m_failed)
            return false;
        const size_t rest = m_end - m_begin;
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, rest);
        m_begin = 0;
        m_end = rest;
        while (m_end < BUFFER_SIZE) {
            const long long n = m_file.Read(m_buffer.get() + m_end, BUFFER_SIZE - m_end);
            if (n < 0) {
                m_failed = true;
                return false;
            }
            if (n == 0)
                break;
            m_end += static_cast<size_t>(n);
        }
        return true;
    }

    struct AlignedFree {
        void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(4096)); }
    };

    // A whole number of packs, aligned for the page cache's copies.
    static constexpr size_t BUFFER_SIZE = 4u << 20;
    std::unique_ptr<std::uint8_t[], AlignedFree> m_buffer{
        static_cast<std::uint8_t*>(::operator new[](BUFFER_SIZE, std::align_val_t(4096)))};
    fileio::RawFile m_file;
    fileio::FileStamp m_stamp;
    bool m_stampValid = false;
    bool m_failed = false;
    size_t m_begin = 0;
    size_t m_end = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_read = 0;
};
