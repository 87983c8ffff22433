#pragma once
// A growing table of plain records that keeps only a few blocks of them in
// memory: once it outgrows those, the least recently used block goes to an
// unnamed temporary file and comes back when it is reached again. An hour of
// video makes tables of a hundred thousand pictures and more; the index and
// the multiplexer walk them almost in order, so a handful of blocks serves
// nearly every access and memory stays the same whatever the length.
//
// Records are read by value and written with Set or through Edit, whose
// reference holds only until the next call on the table. When no temporary
// file can be made or written, the table simply keeps every block; a block
// that cannot be read back reads as zeros and marks the table Failed.
// Not safe for concurrent use, not even by readers only (a read may move blocks).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include <unistd.h>

namespace tq::mpeg {

template <class T>
class SpillTable {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied to and from the file as bytes");

public:
    /// Records per block: the largest power of two that fits in 64 KB.
    static constexpr std::size_t kBlockRecords = std::bit_floor(std::max<std::size_t>(1, (64u << 10) / sizeof(T)));
    static constexpr std::size_t kCachedBlocks = 4;

    SpillTable() = default;
    SpillTable(const SpillTable&) = delete;
    SpillTable& operator=(const SpillTable&) = delete;
    SpillTable(SpillTable&& other) noexcept { Swap(other); }
    SpillTable& operator=(SpillTable&& other) noexcept
    {
        if (this != &other) {
            SpillTable().Swap(*this);
            Swap(other);
        }
        return *this;
    }
    ~SpillTable()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    /// True once a block could not be read back from the file.
    bool Failed() const { return m_failed; }

    T operator[](std::size_t i) const { return Record(i); }
    T front() const { return Record(0); }
    T back() const { return Record(m_size - 1); }

    /// The record to change in place; valid until the next call on the table.
    T& Edit(std::size_t i)
    {
        Block& block = Reach(i / kBlockRecords);
        block.dirty = true;
        return block.data[i % kBlockRecords];
    }
    void Set(std::size_t i, const T& value) { Edit(i) = value; }

    void push_back(const T& value)
    {
        const std::size_t i = m_size;
        if (i % kBlockRecords == 0)
            AddBlock();
        ++m_size;
        Set(i, value);
    }

    /// Grows with value-initialised records, or drops records from the end.
    void resize(std::size_t count)
    {
        if (count < m_size) {
            const std::size_t blocks = (count + kBlockRecords - 1) / kBlockRecords;
            for (std::size_t i = count; i < std::min(m_size, blocks * kBlockRecords); ++i)
                Set(i, T{}); // records regrown later start value-initialised
            m_size = count;
            for (std::size_t b = blocks; b < m_blocks.size(); ++b)
                Drop(b);
            m_blocks.resize(blocks);
            return;
        }
        while (m_size < count) {
            if (m_size % kBlockRecords == 0)
                AddBlock();
            m_size = std::min(count, (m_size / kBlockRecords + 1) * kBlockRecords);
        }
    }

    void clear() { SpillTable().Swap(*this); }

    /// Every record in order (tests and one-time copies).
    std::vector<T> ToVector() const
    {
        std::vector<T> all;
        all.reserve(m_size);
        for (std::size_t i = 0; i < m_size; ++i)
            all.push_back(Record(i));
        return all;
    }

private:
    struct Block {
        std::unique_ptr<T[]> data; // null while the block is in the file
        bool dirty = false;
        std::uint64_t used = 0;
    };

    void Swap(SpillTable& other) noexcept
    {
        std::swap(m_blocks, other.m_blocks);
        std::swap(m_resident, other.m_resident);
        std::swap(m_size, other.m_size);
        std::swap(m_clock, other.m_clock);
        std::swap(m_file, other.m_file);
        std::swap(m_keepAll, other.m_keepAll);
        std::swap(m_failed, other.m_failed);
        std::swap(m_last, other.m_last);
        std::swap(m_lastData, other.m_lastData);
    }

    T Record(std::size_t i) const
    {
        // Most reads fall in the block read last: no call, no lookup.
        if (i / kBlockRecords == m_last) [[likely]]
            return m_lastData[i % kBlockRecords];
        return RecordElsewhere(i);
    }

    [[gnu::noinline]] T RecordElsewhere(std::size_t i) const { return Reach(i / kBlockRecords).data[i % kBlockRecords]; }

    void AddBlock()
    {
        std::unique_ptr<T[]> data = TakeBuffer();
        std::fill_n(data.get(), kBlockRecords, T{});
        m_blocks.emplace_back();
        m_blocks.back().data = std::move(data);
        m_blocks.back().dirty = true;
        Admit(m_blocks.size() - 1);
    }

    Block& Reach(std::size_t b) const
    {
        Block& block = m_blocks[b];
        if (!block.data) {
            block.data = TakeBuffer();
            const std::size_t bytes = kBlockRecords * sizeof(T);
            if (m_file == nullptr ||
                pread(fileno(m_file), block.data.get(), bytes, Offset(b)) != static_cast<ssize_t>(bytes)) {
                std::fill_n(block.data.get(), kBlockRecords, T{});
                m_failed = true;
            }
            block.dirty = false;
            Admit(b);
        }
        block.used = ++m_clock;
        m_last = b;
        m_lastData = block.data.get();
        return block;
    }

    void Admit(std::size_t b) const
    {
        m_blocks[b].used = ++m_clock;
        m_last = b;
        m_lastData = m_blocks[b].data.get();
        m_resident.push_back(b);
    }

    // A buffer for one more block in memory: a new one while there is room,
    // else the least recently used block's, which goes to the file first.
    std::unique_ptr<T[]> TakeBuffer() const
    {
        if (m_keepAll || m_resident.size() < kCachedBlocks)
            return std::make_unique_for_overwrite<T[]>(kBlockRecords);
        std::size_t oldest = 0;
        for (std::size_t k = 1; k < m_resident.size(); ++k)
            if (m_blocks[m_resident[k]].used < m_blocks[m_resident[oldest]].used)
                oldest = k;
        const std::size_t victim = m_resident[oldest];
        Block& block = m_blocks[victim];
        if (block.dirty && !WriteOut(victim)) {
            m_keepAll = true; // no room on disk: memory it is
            return std::make_unique_for_overwrite<T[]>(kBlockRecords);
        }
        m_resident.erase(m_resident.begin() + static_cast<std::ptrdiff_t>(oldest));
        block.dirty = false;
        if (m_last == victim)
            m_last = SIZE_MAX;
        return std::move(block.data);
    }

    bool WriteOut(std::size_t b) const
    {
        if (m_file == nullptr && (m_file = std::tmpfile()) == nullptr)
            return false;
        const std::size_t bytes = kBlockRecords * sizeof(T);
        return pwrite(fileno(m_file), m_blocks[b].data.get(), bytes, Offset(b)) == static_cast<ssize_t>(bytes);
    }

    void Drop(std::size_t b)
    {
        m_blocks[b].data.reset();
        for (std::size_t k = 0; k < m_resident.size(); ++k)
            if (m_resident[k] == b) {
                m_resident.erase(m_resident.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        if (m_last == b)
            m_last = SIZE_MAX;
    }

    static off_t Offset(std::size_t b) { return static_cast<off_t>(b * kBlockRecords * sizeof(T)); }

    mutable std::vector<Block> m_blocks;
    mutable std::vector<std::size_t> m_resident;
    std::size_t m_size = 0;
    mutable std::uint64_t m_clock = 0;
    mutable std::FILE* m_file = nullptr;
    mutable bool m_keepAll = false;
    mutable bool m_failed = false;
    mutable std::size_t m_last = SIZE_MAX; // the block read or written last, and its records
    mutable const T* m_lastData = nullptr;
};

} // namespace tq::mpeg
