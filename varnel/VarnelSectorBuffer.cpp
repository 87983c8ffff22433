/*
 * Collects table bytes in memory and writes them to a file in whole sectors. Each append first
 * reserves room, then stores its bytes and moves the length on, so a failed append leaves content
 * and length as they were. The byte vector is sized in full sectors, which lets the flush write
 * straight from it.
 */
#include "varnel/VarnelSectorBuffer.h"

#include "varnel/VarnelError.h"

#include <cstring>
#include <new>
#include <stdexcept>

void VarnelStoreBigEndian(std::uint8_t* address, std::uint32_t value, int n)
{
    if (n > 4)
        n = 4;
    for (int i = 0; i < n; ++i)
        address[i] = static_cast<std::uint8_t>(value >> (8 * (n - 1 - i)));
}

int VarnelSectorBuffer::Reserve(size_t n)
{
    const size_t needed = m_length + n;
    if (needed <= m_data.size())
        return VARNEL_OK;
    // Rounds up: 2049 needed bytes give 4096 / 2048 = 2 sectors, while 2048 give 1.
    const size_t sectors = (needed + VARNEL_SECTOR_SIZE - 1) / VARNEL_SECTOR_SIZE;
    // The vector may keep more memory than the sectors in use; only whole sectors of
    // zeros are ever exposed past the content.
    try {
        m_data.resize(sectors * VARNEL_SECTOR_SIZE, 0);
    } catch (const std::bad_alloc&) {
        return VARNEL_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        return VARNEL_OUT_OF_MEMORY;
    }
    return VARNEL_OK;
}

int VarnelSectorBuffer::PutFill(std::uint8_t byte, size_t n)
{
    if (int rc = Reserve(n))
        return rc;
    std::memset(m_data.data() + m_length, byte, n);
    m_length += n;
    return VARNEL_OK;
}

int VarnelSectorBuffer::PutBytes(const void* data, size_t n)
{
    if (int rc = Reserve(n))
        return rc;
    // memcpy must not get a null pointer, even for zero bytes.
    if (n)
        std::memcpy(m_data.data() + m_length, data, n);
    m_length += n;
    return VARNEL_OK;
}

int VarnelSectorBuffer::PutBigEndian(std::uint32_t value, int n)
{
    if (n > 4)
        n = 4;
    if (n <= 0)
        return VARNEL_OK;
    if (int rc = Reserve(static_cast<size_t>(n)))
        return rc;
    VarnelStoreBigEndian(m_data.data() + m_length, value, n);
    m_length += static_cast<size_t>(n);
    return VARNEL_OK;
}

void VarnelSectorBuffer::Reset()
{
    // Swapping with an empty vector gives the memory back; clear() would keep it allocated.
    std::vector<std::uint8_t>().swap(m_data);
    m_length = 0;
}

int VarnelSectorBuffer::Flush(std::FILE* file, bool release)
{
    int rc = VARNEL_OK;
    if (m_length) {
        const size_t size = GetCapacity();
        if (!file || std::fwrite(m_data.data(), 1, size, file) != size)
            rc = VARNEL_WRITE_FILE_FAILURE;
    }
    if (release)
        Reset();
    return rc;
}
