#include "platform/mpeg/mux/MuxHoldPlan.h"

#include <algorithm>

namespace tq::mpeg::mux {

void MuxHoldPlan::Reset(const std::vector<std::size_t>& unitCounts)
{
    m_early.assign(unitCounts.size(), {});
    for (std::size_t i = 0; i < unitCounts.size(); ++i)
        m_early[i].assign(unitCounts[i], false);
    m_holds.clear();
    m_noted.assign(unitCounts.size(), 0);
    m_failedAt = -1;
    m_blamedThere = 0;
    m_replays = 0;
}

void MuxHoldPlan::MarkAllEarly()
{
    for (std::vector<bool>& stream : m_early)
        stream.assign(stream.size(), true);
    m_holds.clear();
    m_noted.assign(m_noted.size(), 0);
}

MuxHoldPlan::Retry MuxHoldPlan::Blame(std::int64_t at, ScheduleState& state)
{
    if (m_holds.empty())
        return Retry::None;
    // A failure well past the last one's point is a new one: the unit held
    // last is the likeliest cause. Met again, the units blamed for it were
    // not enough: as many again are blamed, so the replays stay few however
    // many holds lie behind the failure.
    std::size_t count = 1;
    if (m_failedAt >= 0 && at <= m_failedAt + kSameFailure) {
        count = std::max<std::size_t>(1, m_blamedThere);
        m_failedAt = std::max(m_failedAt, at);
    } else {
        m_failedAt = at;
        m_blamedThere = 0;
    }
    count = std::min(count, m_holds.size());
    m_blamedThere += count;
    ++m_replays;
    bool kept = true;
    for (std::size_t k = 0; k < count; ++k) {
        Hold& hold = m_holds[m_holds.size() - 1 - k];
        m_early[hold.stream][hold.unit] = true;
        kept = kept && hold.state != nullptr;
    }
    if (!kept) {
        // Replayed from the start, every hold is met and noted again.
        m_holds.clear();
        m_noted.assign(m_noted.size(), 0);
        return Retry::FromStart;
    }
    state = std::move(*m_holds[m_holds.size() - count].state);
    m_holds.resize(m_holds.size() - count);
    // The holds left all came before these; each stream's last of them is
    // the one it may still be in.
    m_noted.assign(m_noted.size(), 0);
    for (const Hold& h : m_holds)
        m_noted[h.stream] = h.unit + 1;
    return Retry::FromState;
}

} // namespace tq::mpeg::mux
