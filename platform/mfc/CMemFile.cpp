/*
 * Keeps a file in one block of memory, tracking capacity, length and position separately. Write
 * and SetLength get room from GrowFile, which throws before the contents change if it cannot
 * provide it. m_bOwnsBuffer decides whether the block may be reallocated and freed or belongs to
 * the caller. The position may lie past the length: reads there return 0, and the next write fills
 * the gap.
 */
#include "platform/mfc/CFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes)
{
}

CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes) : m_nGrowBytes(growBytes)
{
    Attach(buffer, bufferSize, growBytes);
}

CMemFile::~CMemFile()
{
    Free();
}

void CMemFile::Free()
{
    if (m_bOwnsBuffer)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    // A null block counts as owned, so the next GrowFile calls realloc on null, which allocates
    // afresh.
    m_bOwnsBuffer = true;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
}

void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT growBytes)
{
    Free();
    m_lpBuffer = buffer;
    m_bOwnsBuffer = false;
    m_nBufferSize = buffer ? bufferSize : 0;
    m_nGrowBytes = growBytes;
    // With growBytes 0 the buffer's bytes are the file's contents; otherwise they are only room to
    // write into, and the length starts at 0.
    m_nFileSize = growBytes == 0 ? m_nBufferSize : 0;
}

BYTE* CMemFile::Detach()
{
    // Nothing is freed here. Take GetLength() before this call, since the length is reset to 0.
    BYTE* block = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_bOwnsBuffer = true;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    return block;
}

void CMemFile::GrowFile(std::size_t newSize)
{
    if (newSize <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        throw CMemoryException();
    // Round up to whole steps so that a run of small writes reallocates rarely.
    std::size_t size = m_nBufferSize;
    // Keeps the rounding below from wrapping around.
    if (newSize > std::numeric_limits<std::size_t>::max() - m_nGrowBytes)
        throw CMemoryException();
    // From capacity 1024 with steps of 1024, a need of 1500 gives (476 + 1023) / 1024 = 1 step, so
    // the new capacity is 2048.
    const std::size_t steps = (newSize - size + m_nGrowBytes - 1) / m_nGrowBytes;
    size += steps * m_nGrowBytes;
    BYTE* block;
    if (m_bOwnsBuffer) {
        // A failed realloc leaves the old block valid, so the result goes to a local and
        // m_lpBuffer is replaced only after the null check.
        block = static_cast<BYTE*>(std::realloc(m_lpBuffer, size));
    } else {
        // The caller's buffer is never reallocated: move to a block of our own.
        block = static_cast<BYTE*>(std::malloc(size));
        if (block && m_nFileSize)
            std::memcpy(block, m_lpBuffer, m_nFileSize);
    }
    if (!block)
        throw CMemoryException();
    m_lpBuffer = block;
    m_bOwnsBuffer = true;
    m_nBufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // Past the end, the subtraction below would wrap to a huge size.
    if (m_nPosition >= m_nFileSize || count == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(count, m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    if (m_nPosition > std::numeric_limits<std::size_t>::max() - count)
        throw CMemoryException();
    const std::size_t endPos = m_nPosition + count;
    GrowFile(endPos);
    // A write after a seek past the end fills the gap with zeros.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = endPos;
    // Overwriting inside the file must not shorten it: in 100 bytes, writing 10 at position 20
    // keeps 100, while writing them at 95 gives 105.
    m_nFileSize = std::max(m_nFileSize, endPos);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base;
    switch (from) {
    case begin:
        base = 0;
        break;
    case current:
        base = static_cast<LONGLONG>(m_nPosition);
        break;
    case end:
        base = static_cast<LONGLONG>(m_nFileSize);
        break;
    default:
        throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
    }
    // Checked without forming an overflowing sum: a negative offset cannot overflow a base of zero
    // or more, and a positive one is compared with the room left.
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && offset > std::numeric_limits<LONGLONG>::max() - base))
        throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
    m_nPosition = static_cast<std::size_t>(base + offset);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    if (newLength > std::numeric_limits<std::size_t>::max())
        throw CMemoryException();
    const auto len = static_cast<std::size_t>(newLength);
    if (len > m_nBufferSize)
        GrowFile(len);
    // New memory is uninitialised, and bytes beyond a shortened length may still hold old data, so
    // the added part is cleared.
    if (len > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, len - m_nFileSize);
    m_nFileSize = len;
    m_nPosition = std::min(m_nPosition, len);
}

void CMemFile::Close()
{
    // The contents are lost on closing unless Detach took the block first.
    Free();
}
