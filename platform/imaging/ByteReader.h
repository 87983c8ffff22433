/*
 * Keeps one cursor position that the reading methods advance: the multi-byte readers all fetch
 * through Bytes, so the range check sits in one place. Seek, Skip and Bytes test before they move,
 * and a failed call leaves the cursor where it was.
 */
#pragma once
// Folder-private: a bounds-checked cursor over a byte block. Every read past
// the end raises PL_ERREND_OF_FILE, so readers never look outside the file.

#include "platform/imaging/PLPixel32.h"
#include "platform/imaging/PLTextException.h"

#include <cstddef>
#include <cstdint>

namespace plimaging {

// Borrows the block, which has to outlive the reader. m_pos never exceeds m_size, so the
// subtraction in Remaining cannot wrap.
class ByteReader {
public:
    ByteReader(const PLBYTE* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    std::size_t Pos() const { return m_pos; }
    std::size_t Size() const { return m_size; }
    std::size_t Remaining() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos >= m_size; }
    const PLBYTE* Data() const { return m_data; }

    void Seek(std::size_t pos)
    {
        if (pos > m_size)
            Truncated();
        m_pos = pos;
    }
    void Skip(std::size_t n)
    {
        // Compared with what is left rather than as m_pos + n, because that sum could overflow for
        // a huge n.
        if (n > Remaining())
            Truncated();
        m_pos += n;
    }
    /// n bytes at the cursor, which then moves past them.
    const PLBYTE* Bytes(std::size_t n)
    {
        if (n > Remaining())
            Truncated();
        const PLBYTE* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    std::uint8_t U8() { return *Bytes(1); }
    std::uint16_t U16LE()
    {
        const PLBYTE* p = Bytes(2);
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    std::uint16_t U16BE()
    {
        const PLBYTE* p = Bytes(2);
        return std::uint16_t((p[0] << 8) | p[1]);
    }
    std::uint32_t U32LE()
    {
        // Each byte is widened before the shift, since a byte of 128 or more moved up by 24 does
        // not fit a signed int.
        const PLBYTE* p = Bytes(4);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    std::uint32_t U32BE()
    {
        const PLBYTE* p = Bytes(4);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
               std::uint32_t(p[3]);
    }

    [[noreturn]] static void Truncated()
    {
        throw PLTextException(PL_ERREND_OF_FILE, "Unexpected end of file");
    }

private:
    const PLBYTE* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace plimaging
