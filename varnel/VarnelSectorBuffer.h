#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int VARNEL_SECTOR_SIZE = 2048;

/// Stores the low `n` bytes (n at most 4) of `value` at `address`, most significant first.
void VarnelStoreBigEndian(std::uint8_t* address, std::uint32_t value, int n);

/// A growable buffer in which IFO tables are assembled. Its capacity is always the
/// smallest whole number of sectors that holds its content, and Flush writes all of it,
/// zero-padded, so every table ends on a sector boundary.
class VarnelSectorBuffer {
public:
    VarnelSectorBuffer() = default;
    VarnelSectorBuffer(const VarnelSectorBuffer&) = delete;
    VarnelSectorBuffer& operator=(const VarnelSectorBuffer&) = delete;

    /// Each append returns 0, or VARNEL_OUT_OF_MEMORY when the buffer cannot grow.
    int PutFill(std::uint8_t byte, size_t n);
    int PutBytes(const void* data, size_t n);
    /// Appends the low n bytes of value, most significant first; n above 4 counts as 4.
    int PutBigEndian(std::uint32_t value, int n);

    size_t GetLength() const { return m_length; }
    const std::uint8_t* GetData() const { return m_data.data(); }
    std::uint8_t* GetData() { return m_data.data(); }
    size_t GetCapacity() const { return GetSectorCount() * VARNEL_SECTOR_SIZE; }
    size_t GetSectorCount() const { return (m_length + VARNEL_SECTOR_SIZE - 1) / VARNEL_SECTOR_SIZE; }
    void Reset();

    /// Writes the whole capacity (content plus zero padding); VARNEL_WRITE_FILE_FAILURE
    /// when fewer bytes were written. An empty buffer writes nothing.
    int Flush(std::FILE* file, bool release);

private:
    // Grows to hold n more bytes; the bytes past m_length are always zero.
    int Reserve(size_t n);

    std::vector<std::uint8_t> m_data;
    size_t m_length = 0;
};
