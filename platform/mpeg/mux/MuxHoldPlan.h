#pragma once
// Which timed subtitle units the multiplexer may hold back for the VOBU whose
// pictures show their start. Holding a unit bunches its packs next to that
// VOBU's video; near the multiplex rate this can make a unit of some stream
// arrive after its decoding time, where sending the subtitle earlier would
// have spread its packs over the spare rate before. So the multiplexer plans
// first: it schedules every pack without writing any. A held unit changes the
// schedule first at the pack where it would have been sent had it not been
// held; the plan notes the state there. When the plan fails, the unit held
// last is marked to go early (as if it were never held) and the plan carries
// on from its noted state: up to there a run with the mark is the same as one
// without, so the plan always equals a fresh run with the marks it has.
//
// A failure met again at (or a little after) the same point blames more units
// at once (one, one, two, four, ...), so the replays a failure costs grow with
// the log of the holds behind it, never with the title. A failure with no hold behind
// it is one the multiplex would meet without holding anything. Internal to
// the multiplexer.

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
    /// Subtitles: the unit `next` has found its buffers without room for it.
    bool waitedForRoom = false;
};

/// The video kept from a GOP's VOBU by a subtitle unit owed to the VOBU
/// before, which could not enter its buffers then.
struct SubtitleStall {
    std::int64_t gop = -1; ///< the GOP that waited; -1: none
    std::size_t stream = 0;
    std::size_t unit = 0;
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
    SubtitleStall stall;
};

class MuxHoldPlan {
public:
    /// Where a failed plan carries on.
    enum class Retry { None, FromStart, FromState };
    /// Holds whose state is kept; an older one that is blamed starts the plan over.
    static constexpr std::size_t kKeptStates = 256;
    /// A failure this soon after the last one's point (1 s of 27 MHz ticks)
    /// counts as that one met again: blaming a unit may put it off a little.
    static constexpr std::int64_t kSameFailure = 27000000;

    /// Forgets every hold and mark; `unitCounts`: units of each stream.
    void Reset(const std::vector<std::size_t>& unitCounts);
    /// Marks every unit early: nothing is held.
    void MarkAllEarly();
    /// True when `unit` of `stream` is not to be held.
    bool IsEarly(std::size_t stream, std::size_t unit) const
    {
        return stream < m_early.size() && unit < m_early[stream].size() && m_early[stream][unit];
    }
    /// The plan holds `unit` of `stream` where it would otherwise send it; the
    /// first time since the plan reached this point, `save` gives the state
    /// to carry on from.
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
    /// The plan failed with its clock at `at`: marks the units held last as
    /// early (one, or more when the failure comes again by the last one's
    /// point and kSameFailure after). None when nothing was held (the failure stands);
    /// FromState with `state` the state before the oldest of them; FromStart
    /// when that state was not kept.
    Retry Blame(std::int64_t at, ScheduleState& state);
    /// The failures blamed so far.
    std::size_t Replays() const { return m_replays; }

private:
    struct Hold {
        std::size_t stream = 0;
        std::size_t unit = 0;
        std::unique_ptr<ScheduleState> state;
    };
    std::vector<std::vector<bool>> m_early;
    std::vector<Hold> m_holds;          // in the order the plan met them
    std::vector<std::size_t> m_noted;   // per stream: 1 + the unit held last, 0: none
    std::int64_t m_failedAt = -1;       // the latest point a failure was met
    std::size_t m_blamedThere = 0;      // units blamed for failures up to that point
    std::size_t m_replays = 0;
};

} // namespace tq::mpeg::mux
