#pragma once
// Which timed subtitle units the multiplexer may hold back for the VOBU whose
// pictures show their start. Holding a unit bunches its packs next to that
// VOBU's video; near the multiplex rate this can make a unit of some stream
// arrive after its decoding time, where sending the subtitle earlier would
// have spread its packs over the spare rate before. So the multiplexer plans
// first: it schedules every pack without writing any, noting the state each
// time it starts to hold a unit. When the plan fails, the unit held last is
// marked to go early (as if it were never held) and the plan carries on from
// the state before that hold: everything up to there is the same with or
// without the mark. A failure with no hold behind it is one the multiplex
// would meet without holding anything, so a multiplex that works without
// holds always works with them. Internal to the multiplexer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tq::mpeg::mux {

/// How far one stream has been sent (the counters the scheduler moves).
struct StreamCursor {
    std::int64_t sent = 0;
    std::size_t next = 0;
    std::size_t removed = 0;
    std::size_t completed = 0;
    std::size_t gop = 0;
};

/// The scheduler's state between two packs: enough to carry on from there.
struct ScheduleState {
    std::vector<StreamCursor> streams;
    std::int64_t now = 0;
    std::int64_t sentBytes = 0;
    std::uint32_t packs = 0;
    bool inVobu = false;
    bool vobuVideo = false;
    std::int64_t vobuStartPts = 0;
    std::int64_t vobuEndPts = 0;
    std::int64_t vobuGop = -1;
    std::int64_t lastAudioEnd = 0;
};

class MuxHoldPlan {
public:
    /// Where a failed plan carries on.
    enum class Retry { None, FromStart, FromState };
    /// Holds whose state is kept; an older one that is blamed starts the plan over.
    static constexpr std::size_t kKeptStates = 256;

    /// Forgets every hold and mark; `unitCounts`: units of each stream.
    void Reset(const std::vector<std::size_t>& unitCounts);
    /// True when `unit` of `stream` is not to be held.
    bool IsEarly(std::size_t stream, std::size_t unit) const
    {
        return stream < m_early.size() && unit < m_early[stream].size() && m_early[stream][unit];
    }
    /// The plan holds `unit` of `stream`; the first time since the plan
    /// reached this point, `save` gives the state to carry on from.
    template <typename Save>
    void NoteHold(std::size_t stream, std::size_t unit, Save&& save)
    {
        if (stream >= m_noted.size() || m_noted[stream] == unit + 1)
            return;
        m_noted[stream] = unit + 1;
        m_holds.push_back({stream, unit, std::make_unique<ScheduleState>(save())});
        if (m_holds.size() > kKeptStates)
            m_holds[m_holds.size() - kKeptStates - 1].state.reset();
    }
    /// The plan failed: marks the unit held last as early. None when nothing
    /// was held (the failure stands); FromState with `state` the state before
    /// that hold; FromStart when that state was not kept.
    Retry Blame(ScheduleState& state);

private:
    struct Hold {
        std::size_t stream = 0;
        std::size_t unit = 0;
        std::unique_ptr<ScheduleState> state;
    };
    std::vector<std::vector<bool>> m_early;
    std::vector<Hold> m_holds;          // in the order the plan met them
    std::vector<std::size_t> m_noted;   // per stream: 1 + the unit held last, 0: none
};

} // namespace tq::mpeg::mux
