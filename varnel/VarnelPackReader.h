#pragma once

// Folder-private: the sequential pack reading that the scan and the VOB writer share.

#include "varnel/VarnelError.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVob.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

inline std::uint32_t VarnelGet32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

/// Reads a program stream 2048 bytes at a time, checking each block and reporting the
/// share read to a progress sink.
class VarnelPackReader {
public:
    static constexpr int END = 1;

    /// VARNEL_OPEN_FILE_FAILURE when the file cannot be opened.
    int Open(const std::string& path)
    {
        m_file.reset(std::fopen(path.c_str(), "rb"));
        if (!m_file)
            return VARNEL_OPEN_FILE_FAILURE;
        // Large reads: a title is read once from start to end, 2048 bytes at a time. The
        // buffer is our own because the C library ignores the size without one.
        std::setvbuf(m_file.get(), m_buffer.get(), _IOFBF, BUFFER_SIZE);
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        m_size = ec ? 0 : size;
        return VARNEL_OK;
    }

    /// The next pack into `pack`: 0, END at the end of the file, or the failure.
    int Next(std::uint8_t* pack, VarnelProgress* progress)
    {
        const size_t n = std::fread(pack, 1, VARNEL_SECTOR_SIZE, m_file.get());
        if (n == 0)
            return std::ferror(m_file.get()) ? VARNEL_READ_FILE_FAILURE : END;
        if (n < VARNEL_SECTOR_SIZE)
            return std::ferror(m_file.get()) ? VARNEL_READ_FILE_FAILURE : VARNEL_MPEG_TRUNCATED;
        m_read += n;
        if (progress && m_size && !progress->SetPos(static_cast<int>(m_read * 100.0 / m_size + 0.5)))
            return VARNEL_USER_INTERRUPT;
        if (!VarnelIsPackStart(pack))
            return VARNEL_MPEG_BAD_PACK;
        return VARNEL_OK;
    }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    static constexpr size_t BUFFER_SIZE = 1 << 20;
    std::unique_ptr<char[]> m_buffer{new char[BUFFER_SIZE]}; // outlives m_file
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_read = 0;
};
