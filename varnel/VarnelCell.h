#pragma once

#include "varnel/VarnelNode.h"

#include <cstdint>

class VarnelVob;

/// A start point in a stream source: the cells of a source are kept in time order, and
/// program chains list them. The scan of the source fills duration and sectors.
class VarnelCell : public VarnelNode {
public:
    static constexpr int FLAG_PROGRAM = 1;
    static constexpr int FLAG_CHAPTER = 2;
    static constexpr std::uint8_t STILL_INFINITE = 255;

    /// A new cell at time 0, used, or null when memory is exhausted.
    static VarnelCell* Create(int flags, VarnelVob* source);

    /// Stores the time and re-sorts the cell's chain by start time.
    void SetStartTime(double seconds);
    double GetStartTime() const { return m_startTime; }
    /// Start time in 90 kHz ticks, rounded; 0 for a negative or non-finite time.
    std::int64_t GetStartTime90k() const;
    void SetStillTime(std::uint8_t seconds) { m_stillTime = seconds; }
    std::uint8_t GetStillTime() const { return m_stillTime; }
    void SetUserOps(std::uint32_t mask) { m_userOps = mask; }
    std::uint32_t GetUserOps() const { return m_userOps; }
    void SetUsed(bool used) { m_used = used ? 1 : 0; }
    bool IsUsed() const { return m_used != 0; }
    bool IsProgram() const { return (m_flags & FLAG_PROGRAM) != 0; }
    bool IsChapter() const { return (m_flags & (FLAG_PROGRAM | FLAG_CHAPTER)) != 0; }
    int GetFlags() const { return m_flags; }
    VarnelVob* GetVob() const { return m_vob; }

    /// Base list operations followed by a sort of the whole chain by start time; whoever
    /// keeps the head takes GetFirst again afterwards.
    VarnelNode* Insert(VarnelNode* chain, bool after) override;
    VarnelNode* Append(VarnelNode* node) override;
    /// Orders by start time.
    int Compare(const VarnelNode* other) const override;

    // Filled by the scan of the stream source, in its sector numbering.
    std::uint32_t m_duration = 0; ///< 90 kHz ticks
    std::uint32_t m_firstVobuStart = 0;
    std::uint32_t m_lastVobuStart = 0;
    std::uint32_t m_lastVobuEnd = 0;

private:
    VarnelCell(int flags, VarnelVob* source) : m_flags(flags), m_vob(source) {}
    void Resort();

    int m_flags;
    double m_startTime = 0.0;
    std::uint8_t m_stillTime = 0;
    VarnelVob* m_vob;
    std::uint32_t m_userOps = 0;
    std::uint8_t m_used = 1;
};
