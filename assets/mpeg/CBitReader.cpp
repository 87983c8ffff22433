/*
 * Reads a file or a byte feed as a run of bits, the highest bit of each byte first, one block of
 * up to kBufferSize bytes at a time. Fill loads a block and reports progress, and NextByte calls
 * it when a full block is used up. Between calls either m_end is set or m_pos stands on a byte
 * with m_bitsLeft unread bits, 8 meaning a byte boundary. At the end ReadBit, ReadBits and
 * SkipBytes throw CExceptionEOBS, while PeekBits gives 0 and ReadInto a short count.
 */
#include "assets/mpeg/CBitReader.h"

#include "core/tasks/CProgressTask.h"

#include <algorithm>
#include <cstring>

CBitReader::CBitReader() : m_buffer(std::make_unique<BYTE[]>(kBufferSize)), m_data(m_buffer.get()) {}

CBitReader::~CBitReader() { Close(); }

// False when the file cannot be opened or gives no bytes. A limit of 0 means none. The first Fill
// reports progress, so CExceptionInterrupt can already come from here.
bool CBitReader::Open(LPCTSTR path, ULONGLONG limit, CProgressTask* progress)
{
    Close();
    if (!m_file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    m_limit = limit;
    m_progress = progress;
    m_total = 0;
    m_end = false;
    try {
        m_fileLength = m_file.GetLength();
    } catch (const CFileException&) {
        // The length serves only the percentage, so reading goes on without it.
        m_fileLength = 0;
    }
    Fill();
    return m_count > 0 || !m_end;
}

bool CBitReader::Open(CByteFeed* feed, ULONGLONG length)
{
    Close();
    // The feed is borrowed: it must outlive the reading, and Close only drops the pointer.
    m_feed = feed;
    m_limit = 0;
    m_progress = nullptr;
    m_total = 0;
    m_end = false;
    m_fileLength = length;
    Fill();
    return m_count > 0 || !m_end;
}

void CBitReader::Close()
{
    // Abort closes without throwing and accepts a file that is not open, which the destructor
    // relies on.
    m_file.Abort();
    m_feed = nullptr;
    m_pos = 0;
    m_bitsLeft = 8;
    m_count = 0;
    m_end = true;
}

void CBitReader::Report(int percent)
{
    if (m_progress != nullptr && !m_progress->SetProgress(percent))
        throw CExceptionInterrupt();
}

void CBitReader::Fill()
{
    m_pos = 0;
    m_bitsLeft = 8;
    m_count = 0;
    // The limit is tested between blocks only, so the last block may run past it.
    if (m_limit != 0 && m_total >= m_limit) {
        m_end = true;
        Report(100);
        return;
    }
    UINT got = 0;
    try {
        // An earlier block may have left m_data pointing into the feed.
        m_data = m_buffer.get();
        if (m_feed == nullptr) {
            got = m_file.Read(m_buffer.get(), kBufferSize);
        } else if (const BYTE* view = m_feed->Map(kBufferSize)) {
            m_data = view; // the feed's bytes in place
            got = kBufferSize;
        } else {
            got = m_feed->Read(m_buffer.get(), kBufferSize);
        }
    } catch (const CFileException&) {
        // A failed read counts as the end of the data.
        got = 0;
    }
    if (got == 0) {
        m_end = true;
        Report(100);
        return;
    }
    m_count = got;
    m_total += got;
    const ULONGLONG whole = m_limit != 0 ? m_limit : m_fileLength;
    const int percent = (whole == 0 || m_total > whole) ? 100 : static_cast<int>(m_total * 100 / whole);
    Report(percent);
}

void CBitReader::NextByte()
{
    m_bitsLeft = 8;
    if (++m_pos < m_count)
        return;
    // Only a full buffer can have more behind it.
    if (m_count == kBufferSize)
        Fill();
    else
        m_end = true;
}

UINT CBitReader::ReadBit()
{
    if (m_end)
        throw CExceptionEOBS();
    const UINT bit = (m_data[m_pos] >> (m_bitsLeft - 1)) & 1u;
    if (--m_bitsLeft == 0)
        NextByte();
    return bit;
}

// Holds up to 32 bits. When the data ends part way, the bits already taken stay consumed.
UINT CBitReader::ReadBits(int n)
{
    if (m_end)
        throw CExceptionEOBS();
    UINT value = 0;
    if (m_bitsLeft == 8 && n % 8 == 0) {
        const UINT bytes = static_cast<UINT>(n / 8);
        if (m_pos + bytes < m_count) {
            // All in the buffer, with a byte left after them: no refill on the way.
            for (UINT i = 0; i < bytes; ++i)
                value = (value << 8) | m_data[m_pos + i];
            m_pos += bytes;
            return value;
        }
        for (int i = 0; i < n; i += 8) {
            if (m_end)
                throw CExceptionEOBS();
            value = (value << 8) | m_data[m_pos];
            NextByte();
        }
        return value;
    }
    // Off a byte boundary: the bits of each byte at once.
    while (n > 0) {
        if (m_end)
            throw CExceptionEOBS();
        // With 5 bits left and n = 7, the first round takes those 5 and the second the top 2 of
        // the next byte.
        const int take = std::min(n, m_bitsLeft);
        const UINT bits = (static_cast<UINT>(m_data[m_pos]) >> (m_bitsLeft - take)) & ((1u << take) - 1u);
        value = (value << take) | bits;
        n -= take;
        m_bitsLeft -= take;
        if (m_bitsLeft == 0)
            NextByte();
    }
    return value;
}

// Leaves the position alone. A 0 can also mean that fewer than n bits remain.
UINT CBitReader::PeekBits(int n)
{
    if (m_end || n <= 0 || n > 32)
        return 0;
    // Up to 40 bits of look-ahead: the rest of the current byte plus four more bytes.
    BYTE window[5] = {};
    UINT have = std::min<UINT>(5, m_count - m_pos);
    std::memcpy(window, m_data + m_pos, have);
    // For n = 12 with 3 bits left, needBits is 17 and needBytes 3; the shift below drops the 7
    // bits after the wanted ones.
    const int needBits = n + (8 - m_bitsLeft);
    const UINT needBytes = static_cast<UINT>((needBits + 7) / 8);
    if (have < needBytes) {
        // Past the buffer only when it was full and the limit leaves room: read ahead
        // straight from the file and go back.
        const bool more = m_count == kBufferSize && (m_limit == 0 || m_total < m_limit);
        if (!more)
            return 0;
        try {
            UINT extra = 0;
            if (m_feed != nullptr) {
                extra = m_feed->Peek(window + have, needBytes - have);
            } else {
                extra = m_file.Read(window + have, needBytes - have);
                // The next Fill must start right behind the current block.
                m_file.Seek(-static_cast<LONGLONG>(extra), CFile::current);
            }
            have += extra;
        } catch (const CFileException&) {
            return 0;
        }
        if (have < needBytes)
            return 0;
    }
    std::uint64_t bits = 0;
    for (UINT i = 0; i < needBytes; ++i)
        bits = (bits << 8) | window[i];
    bits >>= (needBytes * 8 - static_cast<UINT>(needBits));
    const std::uint64_t mask = (std::uint64_t{1} << n) - 1;
    return static_cast<UINT>(bits & mask);
}

void CBitReader::SkipBytes(UINT count)
{
    if (m_bitsLeft != 8) {
        for (UINT i = 0; i < count; ++i)
            ReadBits(8);
        return;
    }
    while (count > 0) {
        if (m_end)
            throw CExceptionEOBS();
        const UINT step = std::min(count, m_count - m_pos);
        // Stops on the step's last byte so that NextByte crosses it and refills if needed.
        m_pos += step - 1;
        count -= step;
        NextByte();
    }
}

// Returns the bytes stored; off a boundary, a last incomplete byte is consumed but not counted.
UINT CBitReader::ReadInto(BYTE* dest, UINT count)
{
    UINT done = 0;
    if (m_bitsLeft != 8) {
        try {
            for (; done < count; ++done)
                dest[done] = static_cast<BYTE>(ReadBits(8));
        } catch (const CExceptionEOBS&) {
        }
        return done;
    }
    while (done < count && !m_end) {
        const UINT step = std::min(count - done, m_count - m_pos);
        std::memcpy(dest + done, m_data + m_pos, step);
        done += step;
        m_pos += step - 1;
        NextByte();
    }
    return done;
}
