// The hold plan's bookkeeping: which unit a failure blames, and where the
// plan carries on from, including holds too old to have kept their state.

#include "platform/mpeg/mux/MuxHoldPlan.h"

#include <gtest/gtest.h>

using tq::mpeg::mux::MuxHoldPlan;
using tq::mpeg::mux::ScheduleState;

namespace {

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
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::None) << "nothing held: the failure stands";

    plan.NoteHold(1, 0, [] { return At(10); });
    plan.NoteHold(2, 0, [] { return At(20); });
    plan.NoteHold(1, 0, [] { return At(30); }); // still the same hold
    plan.NoteHold(2, 1, [] { return At(40); });
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 40);
    EXPECT_TRUE(plan.IsEarly(2, 1));
    EXPECT_FALSE(plan.IsEarly(2, 0));

    // Back at that point, the unit still held is not noted again; a new one is.
    plan.NoteHold(2, 0, [] { return At(41); });
    plan.NoteHold(1, 1, [] { return At(50); });
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 50);
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 20);
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::FromState);
    EXPECT_EQ(state.now, 10);
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::None);
    for (const auto& [stream, unit] : {std::pair{1, 0}, {1, 1}, {2, 0}, {2, 1}})
        EXPECT_TRUE(plan.IsEarly(stream, unit)) << stream << "/" << unit;
    EXPECT_FALSE(plan.IsEarly(1, 2));
    EXPECT_FALSE(plan.IsEarly(0, 0)) << "a stream that is never held";
    EXPECT_FALSE(plan.IsEarly(7, 0)) << "no such stream";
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
        ASSERT_EQ(plan.Blame(state), MuxHoldPlan::Retry::FromState);
        EXPECT_EQ(state.now, static_cast<std::int64_t>(holds - 1 - k));
    }
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::FromStart);
    EXPECT_TRUE(plan.IsEarly(0, 1));
    // Replayed from the start, the holds met again are noted afresh.
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::None);
    EXPECT_FALSE(plan.IsEarly(0, 0));
    plan.NoteHold(0, 0, [] { return At(0); });
    EXPECT_EQ(plan.Blame(state), MuxHoldPlan::Retry::FromState);
    EXPECT_TRUE(plan.IsEarly(0, 0));
}
