// The play-list pane's general page: the running time of the tracks a play
// list plays and the number of its entries.

#include "InspectorTestSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/inspector/CWndInspPlayls.h"

#include <map>

using namespace insptest;

namespace {

// Checks the pane at two levels: the summing function and the text fields on their own, then the
// same fields as the properties host fills them. Set-up hosts the pane first and then adds an
// empty play list to the project. The first test hands its figures straight to the page; the
// second makes the list current, changes the model and delivers the change hint itself.
struct PlayListPaneTest : HostFixture {
    CWndInspPlayls* pane = nullptr;
    CDvdPlayList* list = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        pane = HostPane<CWndInspPlayls>();
        ASSERT_NE(pane, nullptr);
        list = project.AddPlayList(-1, nullptr);
    }
    CString Time() { return pane->GetGeneralPage().GetTimeField().GetText(); }
    CString Count() { return pane->GetGeneralPage().GetCountField().GetText(); }
};

TEST_F(PlayListPaneTest, RunningTimeSumsTheTracksThenRounds)
{
    CDvdTrack* a = project.AddTrack(-1, nullptr);
    CDvdTrack* b = project.AddTrack(-1, nullptr);
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    list->InsertAt(a, -1);
    list->InsertAt(menu, -1);
    list->InsertAt(b, -1);
    const std::map<const CDvdTrack*, double> seconds = {{a, 59.6}, {b, 0.6}};
    // The fractions are added first: 59.6 + 0.6 = 60.2 gives 60, where rounding each track would
    // give 60 + 1 = 61. The menu adds nothing.
    EXPECT_EQ(PlayListSeconds(*list, [&](const CDvdTrack& t) { return seconds.at(&t); }), 60);
    // 2 x 1800.25 = 3600.5, and the half rounds up.
    EXPECT_EQ(PlayListSeconds(*list, [](const CDvdTrack&) { return 1800.25; }), 3601);
    pane->GetGeneralPage().ShowFacts(3601, 2);
    EXPECT_EQ(Time(), CString(u"01:00:01"));
    EXPECT_EQ(Count(), CString(u"2"));
}

TEST_F(PlayListPaneTest, ShownFactsOfTheCurrentList)
{
    MakeCurrent(list->GetKindTag());
    EXPECT_EQ(Time(), CString(u"00:00:00"));
    EXPECT_EQ(Count(), CString(u"0"));
    // Menus and a track without video add no time but count as entries.
    list->InsertAt(project.AddMenu(-1, nullptr), -1);
    list->InsertAt(project.AddMenu(-1, nullptr), -1);
    list->InsertAt(project.AddTrack(-1, nullptr), -1);
    // The inserts are made on the model directly, so the hint is delivered by hand to make the
    // pane read the list again.
    host.OnProjectChange(nullptr, ChangeHint::PLAYLIST_REMOVED, 0);
    EXPECT_EQ(Time(), CString(u"00:00:00"));
    EXPECT_EQ(Count(), CString(u"3"));
    EXPECT_TRUE(Heard().empty());
}

}  // namespace
