// The hold plan's bookkeeping: which units a failure blames, how many when it
// comes again, and where the plan carries on from, including holds too old to
// have kept their state.

#include "platform/mpeg/mux/MuxHoldPlan.h"

#include <gtest/gtest.h>

#include <cmath>

using tq::mpeg::mux::MuxHoldPlan;
using tq::mpeg::mux::ScheduleState;

namespace {

// Failure points further apart than one failure met again.
std::int64_t Far(std::size_t n)
{
    return static_cast<std::int64_t>(n) * 2 * MuxHoldPlan::kSameFailure;
}

ScheduleState At(std::int64_t now)
{
    ScheduleState state;
    state.now = now;
    return state;
}

} // namespace

TEST(MuxHoldPlan, AFailureBlamesTheUnitHeldLastAndGoesBackToItsFirstHold)
{
    MuxHoldPlan plan;
    plan.Reset({0, 4, 3});
    ScheduleState state;
    EXPECT_EQ(plan.Blame(Far(100), state), MuxHoldPlan::Retry::None) << "nothing held: the failure stands";

    plan.NoteHold(1, 0, [] { return At(10); });
    plan.NoteHold(2, 0, [] { return At(20); });
    plan.NoteHold(1, 0, [] { return At(30); }); // still the same hold
    plan.NoteHold(2, 1, [] { return At(40); });
    EXPECT_EQ(plan.Blame(Far(100), state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 40);
    EXPECT_TRUE(plan.IsEarly(2, 1));
    EXPECT_FALSE(plan.IsEarly(2, 0));

    // Back at that point, the unit still held is not noted again; a new one is.
    // Each failure past the one before blames one unit.
    plan.NoteHold(2, 0, [] { return At(41); });
    plan.NoteHold(1, 1, [] { return At(50); });
    EXPECT_EQ(plan.Blame(Far(200), state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 50);
    EXPECT_EQ(plan.Blame(Far(300), state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 20);
    EXPECT_EQ(plan.Blame(Far(400), state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 10);
    EXPECT_EQ(plan.Blame(Far(500), state), MuxHoldPlan::Retry::None);
    for (const auto& [stream, unit] : {std::pair{1, 0}, {1, 1}, {2, 0}, {2, 1}})
        EXPECT_TRUE(plan.IsEarly(stream, unit)) << stream << "/" << unit;
    EXPECT_FALSE(plan.IsEarly(1, 2));
    EXPECT_FALSE(plan.IsEarly(0, 0)) << "a stream that is never held";
    EXPECT_FALSE(plan.IsEarly(7, 0)) << "no such stream";
    EXPECT_EQ(plan.Replays(), 4u);
}

// A failure that comes back at the same point (or before it) after its unit
// went early blames as many units again as it has so far: one, one, two,
// four, ... so 1000 holds behind a failure that no early unit cures cost
// about ten replays, not a thousand.
TEST(MuxHoldPlan, AFailureMetAgainBlamesTwiceAsManyUnits)
{
    const std::size_t holds = 1000;
    MuxHoldPlan plan;
    plan.Reset({holds, holds});
    for (std::size_t unit = 0; unit < holds; ++unit)
        plan.NoteHold(unit % 2, unit / 2, [unit] { return At(static_cast<std::int64_t>(unit)); });
    ScheduleState state;
    std::vector<std::int64_t> from;
    MuxHoldPlan::Retry retry;
    while ((retry = plan.Blame(Far(5000), state)) == MuxHoldPlan::Retry::FromState)
        from.push_back(state.now);
    // The states of the last 256 holds are kept: back to 999, 998, 996, 992,
    // ..., 744; the next step lies further back and starts over.
    const std::vector<std::int64_t> expected = {999, 998, 996, 992, 984, 968, 936, 872, 744};
    EXPECT_EQ(from, expected);
    EXPECT_EQ(retry, MuxHoldPlan::Retry::FromStart);
    EXPECT_TRUE(plan.IsEarly(0, 500 - 256)) << "the oldest of the 256 blamed last";
    EXPECT_FALSE(plan.IsEarly(0, 487 / 2)) << "holds further back are not blamed yet";
    // Replayed from the start, the failure at the same point goes on doubling.
    for (std::size_t unit = 0; unit < holds; ++unit)
        if (!plan.IsEarly(unit % 2, unit / 2))
            plan.NoteHold(unit % 2, unit / 2, [unit] { return At(static_cast<std::int64_t>(unit)); });
    EXPECT_EQ(plan.Blame(Far(4000), state), MuxHoldPlan::Retry::FromStart) << "every hold left is blamed";
    EXPECT_EQ(plan.Blame(Far(4000), state), MuxHoldPlan::Retry::None);
    EXPECT_LE(plan.Replays(), 2 + static_cast<std::size_t>(std::log2(holds)));
    // A failure a little after the last one's point is that one met again; one
    // further on starts again with one unit.
    plan.Reset({6});
    for (std::size_t unit = 0; unit < 6; ++unit)
        plan.NoteHold(0, unit, [unit] { return At(static_cast<std::int64_t>(10 * unit)); });
    EXPECT_EQ(plan.Blame(Far(100), state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 50);
    EXPECT_EQ(plan.Blame(Far(100) + MuxHoldPlan::kSameFailure / 2, state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 40);
    EXPECT_EQ(plan.Blame(Far(100) + MuxHoldPlan::kSameFailure, state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 20) << "two units for the third time";
    EXPECT_EQ(plan.Blame(Far(150), state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 10) << "one unit for a failure well past the last";
    EXPECT_FALSE(plan.IsEarly(0, 0));
}

TEST(MuxHoldPlan, AHoldTooOldToKeepItsStateStartsThePlanOver)
{
    const std::size_t holds = MuxHoldPlan::kKeptStates + 2;
    MuxHoldPlan plan;
    plan.Reset({holds});
    for (std::size_t unit = 0; unit < holds; ++unit)
        plan.NoteHold(0, unit, [unit] { return At(static_cast<std::int64_t>(unit)); });
    ScheduleState state;
    for (std::size_t k = 0; k < MuxHoldPlan::kKeptStates; ++k) {
        ASSERT_EQ(plan.Blame(Far(1000 + k), state), MuxHoldPlan::Retry::FromState);
        EXPECT_EQ(state.now, static_cast<std::int64_t>(holds - 1 - k));
    }
    EXPECT_EQ(plan.Blame(Far(2000), state), MuxHoldPlan::Retry::FromStart);
    EXPECT_TRUE(plan.IsEarly(0, 1));
    // Replayed from the start, the holds met again are noted afresh.
    EXPECT_EQ(plan.Blame(Far(3000), state), MuxHoldPlan::Retry::None);
    EXPECT_FALSE(plan.IsEarly(0, 0));
    plan.NoteHold(0, 0, [] { return At(0); });
    EXPECT_EQ(plan.Blame(Far(4000), state), MuxHoldPlan::Retry::FromState);
    EXPECT_TRUE(plan.IsEarly(0, 0));
}

TEST(MuxHoldPlan, MarkingEveryUnitEarlyForgetsTheHolds)
{
    MuxHoldPlan plan;
    plan.Reset({2, 3});
    plan.NoteHold(1, 0, [] { return At(10); });
    plan.MarkAllEarly();
    for (const auto& [stream, unit] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 2}})
        EXPECT_TRUE(plan.IsEarly(stream, unit)) << stream << "/" << unit;
    ScheduleState state;
    EXPECT_EQ(plan.Blame(Far(20), state), MuxHoldPlan::Retry::None);
}
