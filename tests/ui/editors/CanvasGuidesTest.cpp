// Snapping one axis and the ruler that places guide markers.

#include "ui/editors/CCanvasGuides.h"
#include "ui/editors/CCanvasObj.h"
#include "ui/editors/CCanvasRuler.h"
#include "ui/editors/CWndMenuEditor.h"

#include "platform/msg/MsgCore.h"
#include "platform/win/WinUser.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of the snap table: a marker at mover is shifted by offset among guide markers at
// targets. expected is the offset that Snap returns, so the marker ends at mover + expected;
// snapped lists the targets it landed on.
struct SnapCase {
    const char* name;
    int distance;
    int mover;
    std::vector<int> targets;
    int offset;
    int expected;
    std::vector<int> snapped;  // empty: none
};

TEST(MarkerSetTest, SnapPullsTheNearestTargetWithinTheDistance)
{
    // Distances count from the shifted place, not from the start. With offset 6 the marker goes
    // from 100 to 106, 4 short of 110, so 10 is used. With offset 2 the targets 92 and 112 are
    // both 10 away from 102, and the higher one wins. With distance 0 only an exact hit counts as
    // a snap.
    const SnapCase cases[] = {
        {"no target", 50, 100, {}, 6, 6, {}},
        {"up within distance", 5, 100, {93, 110}, 6, 10, {110}},
        {"neither within distance", 5, 100, {93, 110}, 1, 1, {}},
        {"halfway goes up", 20, 100, {92, 112}, 2, 12, {112}},
        {"distance 0 never snaps", 0, 100, {103}, 2, 2, {}},
        {"distance 0 lands exactly", 0, 100, {103}, 3, 3, {103}},
        {"down within distance", 5, 100, {97, 120}, 1, -3, {97}},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCanvasMarkerSet set;
        set.SetSnapDistance(c.distance);
        // The pointer is read again after guide markers were added, so adding must not move the
        // markers already in the set.
        CCanvasMarker* mover = set.AddObjectMarker(c.mover);
        for (int t : c.targets)
            set.AddGuideMarker(t);
        set.BeginMove({mover});
        EXPECT_EQ(set.Snap(c.offset), c.expected);
        EXPECT_EQ(mover->position, c.mover + c.expected);
        // The -1 shows whether the vector was written: without a snap it must come back as it was.
        std::vector<int> snapped{-1};
        EXPECT_EQ(set.GetSnappedPositions(snapped), !c.snapped.empty());
        EXPECT_EQ(snapped, c.snapped.empty() ? std::vector<int>{-1} : c.snapped);
        set.EndMove();
        EXPECT_FALSE(set.GetSnappedPositions(snapped));
    }
}

TEST(MarkerSetTest, GuidesTrackObjectsAndSnapOnlyMovedAxes)
{
    CCanvasMarkerSet horizontal;
    CCanvasMarkerSet vertical;
    horizontal.SetSnapDistance(10);
    vertical.SetSnapDistance(10);
    vertical.AddGuideMarker(52);
    // An object marker set without objects: removing a foreign marker does nothing.
    CCanvasMarker foreign;
    horizontal.RemoveObjectMarker(&foreign);
    horizontal.RemoveGuideMarker(&foreign);
    EXPECT_TRUE(horizontal.GetObjectMarkers().empty());
    {
        CCanvasGuides guides(&horizontal, &vertical);
        struct Box : CCanvasObj {
            explicit Box(RECT r) : CCanvasObj(nullptr) { SetRect(r); }
        } box({10, 20, 31, 41});
        guides.AddObject(&box);
        // Near edge, middle and far edge of the box on this axis: 10, 20 and 31 here, 20, 30 and
        // 41 in the vertical set.
        ASSERT_EQ(horizontal.GetObjectMarkers().size(), 3u);
        EXPECT_EQ(horizontal.GetObjectMarkers()[1]->position, 20);  // (10 + 31) div 2
        EXPECT_EQ(vertical.GetObjectMarkers()[2]->position, 41);
        guides.BeginMove({&box});
        // The zero component leaves its set alone; the other snaps 41 onto 52.
        const SIZE used = guides.Snap(SIZE{0, 8});
        EXPECT_EQ(used.cx, 0);
        // 41 + 8 is 49, which is 3 short of the guide at 52, so 3 is added to the 8.
        EXPECT_EQ(used.cy, 11);
        std::vector<int> snapped;
        EXPECT_FALSE(horizontal.GetSnappedPositions(snapped));
        guides.EndMove();
        guides.RemoveObject(&box);
        EXPECT_TRUE(horizontal.GetObjectMarkers().empty());
        EXPECT_TRUE(vertical.GetObjectMarkers().empty());
        // Registered again so that the guides go while they still hold an object.
        guides.AddObject(&box);
    }
    // Clearing the guides leaves the markers in the sets until they go.
    EXPECT_EQ(horizontal.GetObjectMarkers().size(), 3u);
    horizontal.RemoveAll();
    EXPECT_TRUE(horizontal.GetObjectMarkers().empty());
}

class RulerParent : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> notes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CWndMenuEditor::WM_RULER_CHANGED)
            notes.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Runs queued window messages, then Qt's events, so that notes and paints still waiting are
// through before a check.
void Pump()
{
    PumpPendingMessages();
    QApplication::processEvents();
}

TEST(CanvasRulerTest, ClickAddsAndDragsMarkersDraggedOffEitherEndAreDeleted)
{
    RulerParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 100}, nullptr, 0));
    CCanvasRuler ruler;
    ASSERT_TRUE(ruler.Create(TRUE, 20, WS_CHILD | WS_VISIBLE, &parent, 4097, TRUE, CWndMenuEditor::WM_RULER_CHANGED));
    ruler.MoveWindow(0, 0, 800, 20);
    ruler.SetScale(720, 10, 800, 0);
    CCanvasMarkerSet set;
    set.AddGuideMarker(100);
    ruler.SetMarkerSet(&set);
    ruler.ShowMarkers(TRUE);
    ASSERT_EQ(ruler.GetMarkerRects().size(), 1u);
    EXPECT_TRUE(CRect(ruler.GetMarkerRects()[0].rect) == CRect(96, 14, 104, 20));

    // A click where no marker is adds one there and drags it at once.
    ruler.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 10));
    ASSERT_EQ(set.GetGuideMarkers().size(), 2u);
    EXPECT_EQ(set.GetGuideMarkers()[1]->position, 300);
    ruler.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(350, 10));
    EXPECT_EQ(set.GetGuideMarkers()[1]->position, 350);
    ruler.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(350, 10));
    EXPECT_EQ(set.GetGuideMarkers().size(), 2u);
    Pump();
    ASSERT_FALSE(parent.notes.empty());
    // The last note of the gesture has lParam 1 and the first one 0, so the owner can tell a
    // finished change from one still going on.
    EXPECT_EQ(parent.notes.back(), (std::pair<WPARAM, LPARAM>{1, 1}));
    EXPECT_EQ(parent.notes.front(), (std::pair<WPARAM, LPARAM>{1, 0}));

    // Off the start, off the end (the content length): deleted.
    struct Off {
        int x;
    };
    for (const Off off : {Off{-5}, Off{720}}) {
        SCOPED_TRACE(off.x);
        // Read anew in each pass, because the first deletion makes the marker from 350 the first
        // in the list. left + 4 is its middle.
        const RECT marker = ruler.GetMarkerRects()[0].rect;
        ruler.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(marker.left + 4, 17));
        // -5 travels as 0xFFFB in the low word, so the ruler has to read it as signed to see a
        // place before the start.
        ruler.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(SHORT(off.x)), 17));
        ruler.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(WORD(SHORT(off.x)), 17));
    }
    EXPECT_TRUE(set.GetGuideMarkers().empty());
    EXPECT_TRUE(ruler.GetMarkerRects().empty());

    // The hover line is clamped into the content when drawn.
    ruler.ShowHoverLine(900);
    // Painting does the clamping, so it is forced before the position is read: 900 becomes 719,
    // the last place in a content of 720.
    ruler.UpdateWindow();
    Pump();
    EXPECT_EQ(ruler.GetHoverPosition(), 719);
    // set was declared after ruler and is destroyed first, so the ruler must not keep pointing at
    // it.
    ruler.SetMarkerSet(nullptr);
}

}  // namespace
