#include "platform/mpeg/mux/MuxHoldPlan.h"

namespace tq::mpeg::mux {

void MuxHoldPlan::Reset(const std::vector<std::size_t>& unitCounts)
{
    m_early.assign(unitCounts.size(), {});
    for (std::size_t i = 0; i < unitCounts.size(); ++i)
        m_early[i].assign(unitCounts[i], false);
    m_holds.clear();
    m_noted.assign(unitCounts.size(), 0);
}

MuxHoldPlan::Retry MuxHoldPlan::Blame(ScheduleState& state)
{
    if (m_holds.empty())
        return Retry::None;
    Hold hold = std::move(m_holds.back());
    m_holds.pop_back();
    m_early[hold.stream][hold.unit] = true;
    if (!hold.state) {
        // Replayed from the start, every hold is met and noted again.
        m_holds.clear();
        m_noted.assign(m_noted.size(), 0);
        return Retry::FromStart;
    }
    state = std::move(*hold.state);
    // The holds left all came before this one; each stream's last of them is
    // the one it may still be in.
    m_noted.assign(m_noted.size(), 0);
    for (const Hold& h : m_holds)
        m_noted[h.stream] = h.unit + 1;
    return Retry::FromState;
}

} // namespace tq::mpeg::mux
