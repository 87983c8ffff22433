/*
 * Answers reads from a heap block that mirrors the bytes directly before the underlying file
 * position. Read, Seek and GetPosition rely on one invariant: the m_valid bytes held end exactly
 * where CFile stands. Code that moves the file by other means must therefore drop the buffer, as
 * opening, closing and aborting do.
 */
#include "core/files/CBufferedFile.h"

#include <algorithm>
#include <cstring>

CBufferedFile::CBufferedFile(UINT capacity)
    : m_capacity(std::max(capacity, 1u)), m_buffer(new BYTE[std::max(capacity, 1u)])
{
}

CBufferedFile::~CBufferedFile() = default;

void CBufferedFile::DropBuffer()
{
    // Leaves the file position alone, so bytes not yet handed out are skipped unless the caller
    // seeks, closes or reopens.
    m_valid = 0;
    m_readPos = 0;
}

BOOL CBufferedFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    DropBuffer();
    return CFile::Open(fileName, openFlags, error);
}

void CBufferedFile::Close()
{
    DropBuffer();
    CFile::Close();
}

void CBufferedFile::Abort()
{
    DropBuffer();
    CFile::Abort();
}

void CBufferedFile::SetFilePath(LPCTSTR path)
{
    if (path == nullptr)
        throw CInvalidArgException();
    CFile::SetFilePath(path);
}

UINT CBufferedFile::ReadFromFile(void* buffer, UINT count)
{
    return CFile::Read(buffer, count);
}

UINT CBufferedFile::Read(void* buffer, UINT count)
{
    auto* out = static_cast<BYTE*>(buffer);
    // m_readPos never exceeds m_valid, so this unsigned difference cannot wrap.
    const UINT fromBuffer = std::min(count, m_valid - m_readPos);
    if (fromBuffer > 0) {
        std::memcpy(out, m_buffer.get() + m_readPos, fromBuffer);
        m_readPos += fromBuffer;
    }
    const UINT wanted = count - fromBuffer;
    if (wanted == 0)
        return fromBuffer;
    if (wanted >= m_capacity) {
        // The bytes held no longer sit just before the file position, so a later short seek
        // must not be served from them.
        DropBuffer();
        return fromBuffer + ReadFromFile(out + fromBuffer, wanted);
    }
    // Asks for a full block however little is wanted. With 10 bytes buffered, a read of 100 copies
    // those, refills, and leaves m_readPos at 90.
    m_valid = ReadFromFile(m_buffer.get(), m_capacity);
    m_readPos = 0;
    const UINT fromRefill = std::min(wanted, m_valid);
    std::memcpy(out + fromBuffer, m_buffer.get(), fromRefill);
    m_readPos = fromRefill;
    return fromBuffer + fromRefill;
}

ULONGLONG CBufferedFile::GetPosition() const
{
    return CFile::GetPosition() - (m_valid - m_readPos);
}

ULONGLONG CBufferedFile::Seek(LONGLONG offset, UINT from)
{
    ULONGLONG target = 0;
    switch (from) {
    case begin:
        target = static_cast<ULONGLONG>(offset);
        break;
    case current:
        // A negative offset works through unsigned wraparound: 100 plus -20 gives 80.
        target = GetPosition() + static_cast<ULONGLONG>(offset);
        break;
    case end:
        target = GetLength() + static_cast<ULONGLONG>(offset);
        break;
    default:
        throw CFileException(CFileException::none, -1, m_strFileName);
    }
    // Unsigned: a target before the start wraps to a huge value and fails the same test.
    if (target >= GetLength())
        throw CFileException(CFileException::none, -1, m_strFileName);

    const ULONGLONG filePos = CFile::GetPosition();
    // With the file at 8192 and 4096 bytes held, the window is 4096 to 8191; target 5000 just sets
    // m_readPos to 904.
    const ULONGLONG windowStart = filePos - m_valid;
    if (m_valid > 0 && target >= windowStart && target < filePos) {
        m_readPos = static_cast<UINT>(target - windowStart);
        return target;
    }
    DropBuffer();
    CFile::Seek(static_cast<LONGLONG>(target), begin);
    return target;
}
