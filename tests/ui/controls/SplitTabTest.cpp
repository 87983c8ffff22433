// The editor container: tab drags that split, move and reorder, drop zones,
// the split bar's proportion and drag, the 4-pixel drop-zone frame by pixel,
// and chained procedure hooks.

#include "tests/platform/win/WinTestWindow.h"

#include "ui/controls/CExtSplitTabWnd.h"

#include "platform/win/WinHost.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Any private message: the hooks only count it.
constexpr UINT kHookedMessage = WM_USER + 77;

// Turns an offset inside the page's window into the screen point that the drag handlers and
// GetDropZone take. Nothing clips it, so callers keep the offset within the page.
POINT PageScreenPoint(CWnd* page, int dx, int dy)
{
    RECT rect;
    page->GetWindowRect(&rect);
    return POINT{rect.left + dx, rect.top + dy};
}

// Finds a tab by probing ItemHitTest column by column, so it needs no knowledge of the tab sizes.
// The first hit is the tab's leftmost column, and the answer lies 2 pixels further in on both
// axes, off the tab's edge. If no pixel matches, the test is marked failed but goes on with the
// point (0, 0).
POINT TabClientPoint(CExtTabWnd& strip, int index)
{
    RECT client;
    strip.GetClientRect(&client);
    for (int x = 0; x < client.right; ++x) {
        for (int y = 0; y < client.bottom; ++y) {
            if (strip.ItemHitTest(POINT{x, y}) == index)
                return POINT{x + 2, y + 2};
        }
    }
    ADD_FAILURE() << "no tab " << index;
    return POINT{0, 0};
}

// Gives the tests a 600 x 400 container with three loose pages that each test adds as views when
// it needs them. The container is the last member, so it is destroyed before the pages and the
// host it refers to.
struct ContainerFixture : ::testing::Test {
    CWnd host;
    CWnd pageA, pageB, pageC;
    CExtSplitTabWnd container;

    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 600, 400}, nullptr, 0));
        for (CWnd* page : {&pageA, &pageB, &pageC})
            ASSERT_TRUE(page->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &host, 0));
        ASSERT_TRUE(container.Create(&host));
        container.MoveWindow(0, 0, 600, 400);
    }
    // The first pane in the container's list. A split puts the new pane at the back, so this stays
    // the original pane after a drop.
    CExtTabPane* Root() { return container.GetPanes().front().get(); }
};

// A pane's single tab dropped on that same pane would leave it empty, so the move shows no frame
// and the drop changes nothing. The tracker object does exist after the move, it is just not
// shown.
TEST_F(ContainerFixture, OnlyTabOverItsOwnPaneShowsNothingAndDropsNothing)
{
    container.AddView(&pageA, u"A");
    CExtTabPane* pane = Root();
    const POINT at = PageScreenPoint(&pageA, 5, 100);
    container.OnTabDragStart(pane, 0, at);
    container.OnTabDragMove(pane, 0, at);
    ASSERT_NE(container.GetTracker(), nullptr);
    EXPECT_FALSE(container.GetTracker()->IsShown());
    container.OnTabDragDrop(pane, 0, at);
    EXPECT_EQ(container.GetPanes().size(), 1u);
    EXPECT_TRUE(container.GetSplits().empty());
}

TEST_F(ContainerFixture, DropNearTheLeftEdgeSplitsAndMovingTheLastTabCollapses)
{
    container.AddView(&pageA, u"A");
    container.AddView(&pageB, u"B");
    container.AddView(&pageC, u"C");
    CExtTabPane* old = Root();
    // Page A has to be the selected one, because its rectangle and its pixels are what the checks
    // below read.
    old->PageSelectionSet(0);
    RECT page;
    pageA.GetClientRect(&page);
    const int y = page.bottom / 2;
    // A deep copy, taken before the drag draws on this image. The reference named shown below
    // keeps following the live pixels instead.
    const QImage before = WinHost::FromWnd(&pageA)->Backing().copy();
    const POINT at = PageScreenPoint(&pageA, 5, y);
    container.OnTabDragStart(old, 1, at);
    container.OnTabDragMove(old, 1, at);
    ASSERT_TRUE(container.GetTracker()->IsShown());
    // The frame over the left half, 4 pixels wide, in the halftone pattern:
    // half the pixels of each bar are inverted, none beside it.
    const QImage& shown = WinHost::FromWnd(&pageA)->Backing();
    // Counts the changed pixels in columns x0 up to but not including x1, over two rows at
    // mid-height. A 4-pixel bar covers 4 x 2 = 8 of them, and the halftone changes half, which
    // gives the 4 expected below.
    auto changed = [&](int x0, int x1) {
        int count = 0;
        for (int x = x0; x < x1; ++x) {
            for (int yy = y; yy < y + 2; ++yy)
                count += shown.pixel(x, yy) != before.pixel(x, yy) ? 1 : 0;
        }
        return count;
    };
    const int half = page.right / 2;
    EXPECT_EQ(changed(0, 4), 4);
    EXPECT_EQ(changed(4, half - 4), 0);
    EXPECT_EQ(changed(half - 4, half), 4);
    EXPECT_EQ(changed(half, page.right), 0);
    // Outside every pane the frame goes and the page's pixels are back.
    container.OnTabDragMove(old, 1, POINT{-500, -500});
    EXPECT_FALSE(container.GetTracker()->IsShown());
    EXPECT_EQ(WinHost::FromWnd(&pageA)->Backing(), before);
    // The drag comes back over the left zone before the drop, so the split also has to work after
    // the frame was once taken away.
    container.OnTabDragMove(old, 1, at);
    container.OnTabDragDrop(old, 1, at);

    ASSERT_EQ(container.GetSplits().size(), 1u);
    ASSERT_EQ(container.GetPanes().size(), 2u);
    CExtSplitWnd* split = container.GetSplits().front().get();
    CExtTabPane* fresh = container.GetPanes().back().get();
    EXPECT_TRUE(split->IsSideBySide());
    // A drop at the left makes the new pane the first side and leaves the old one second. The bar
    // lands in the middle of the container, 600 / 2 = 300. Tab 1 was dragged, so B moves while A
    // and C stay.
    EXPECT_EQ(split->GetFirst(), fresh);
    EXPECT_EQ(split->GetSecond(), old);
    EXPECT_EQ(split->GetPosition(), 300);
    EXPECT_EQ(fresh->PageGetCount(), 1);
    EXPECT_EQ(fresh->GetPageWindow(0), &pageB);
    EXPECT_EQ(old->PageGetCount(), 2);

    // B back into the old pane's strip: the emptied pane and its split go.
    RECT strip;
    old->GetSafeTabWindow().GetWindowRect(&strip);
    // The drop handler is called without a start or move; the point inside the strip is enough to
    // make B join that pane. From here on fresh and split must not be used, since both leave the
    // container's lists.
    container.OnTabDragDrop(fresh, 0, POINT{strip.right - 2, strip.top + 2});
    PumpPendingMessages();
    EXPECT_EQ(container.GetPanes().size(), 1u);
    EXPECT_TRUE(container.GetSplits().empty());
    // With the split gone the old pane is a direct child of the container again and takes its full
    // width and height.
    EXPECT_EQ(old->GetParent(), &container);
    RECT rect;
    old->GetWindowRect(&rect);
    container.ScreenToClient(&rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 600);
    EXPECT_EQ(rect.bottom, 400);
    EXPECT_EQ(old->PageGetCount(), 3);
}

// Pins the zone numbers: 0 outside the pane, 1 the tab strip, 2 top, 3 bottom, 4 left and 5 right.
// The point (10, 10) is equally far from the left and top edges and answers 2, so top wins that
// tie.
TEST_F(ContainerFixture, TiesGoToTopThenBottom)
{
    container.AddView(&pageA, u"A");
    CExtTabPane* pane = Root();
    RECT page;
    pageA.GetClientRect(&page);
    EXPECT_EQ(pane->GetDropZone(PageScreenPoint(&pageA, 10, 10)), 2);
    EXPECT_EQ(pane->GetDropZone(PageScreenPoint(&pageA, page.right / 2, page.bottom / 2)), 3);
    EXPECT_EQ(pane->GetDropZone(PageScreenPoint(&pageA, 3, 100)), 4);
    EXPECT_EQ(pane->GetDropZone(PageScreenPoint(&pageA, page.right - 3, 100)), 5);
    EXPECT_EQ(pane->GetDropZone(POINT{-500, -500}), 0);
    RECT strip;
    pane->GetSafeTabWindow().GetWindowRect(&strip);
    EXPECT_EQ(pane->GetDropZone(POINT{strip.left + 1, strip.top + 1}), 1);
}

// Drives the reorder through real mouse messages to the strip, not the container's drag handlers.
// A goes from index 0 to 2, and B and C each move down one place.
TEST_F(ContainerFixture, ReorderFromZeroToTwo)
{
    container.AddView(&pageA, u"A");
    container.AddView(&pageB, u"B");
    container.AddView(&pageC, u"C");
    CExtTabPane* pane = Root();
    CExtTabWnd& strip = pane->GetSafeTabWindow();
    // Both points are measured before the press, while the tabs still stand in their starting
    // order.
    const POINT first = TabClientPoint(strip, 0);
    const POINT last = TabClientPoint(strip, 2);
    strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(first.x), WORD(first.y)));
    // The drag index holds the pressed tab during the drag and goes back to -1 on release.
    EXPECT_EQ(pane->GetDragIndex(), 0);
    strip.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(last.x), WORD(last.y)));
    strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(WORD(last.x), WORD(last.y)));
    EXPECT_EQ(pane->GetDragIndex(), -1);
    EXPECT_EQ(pane->GetPageWindow(0), &pageB);
    EXPECT_EQ(pane->GetPageWindow(1), &pageC);
    EXPECT_EQ(pane->GetPageWindow(2), &pageA);
    EXPECT_EQ(pane->GetPageTitle(2), CString(u"A"));
    // Control ids follow the position, not the page: 257 plus the index, so A at index 2 now has
    // 259. The selection ends on the moved page too.
    EXPECT_EQ(pageB.GetDlgCtrlID(), 257);
    EXPECT_EQ(pageC.GetDlgCtrlID(), 258);
    EXPECT_EQ(pageA.GetDlgCtrlID(), 259);
    EXPECT_EQ(pane->PageSelectionGet(), 2);
}

TEST_F(ContainerFixture, TabOrientationAnswersThePreviousOneAndTabsScroll)
{
    CExtTabPane* pane = Root();
    // The setter returns the value it replaces: first 0, then the 1 set here. The 7 passed next
    // ends up as orientation 3, which the style reports as STYLE_RIGHT.
    EXPECT_EQ(pane->SetTabOrientation(1), 0);
    EXPECT_EQ(pane->SetTabOrientation(7), 1);
    EXPECT_EQ(pane->GetSafeTabWindow().OrientationGet(), 3);
    EXPECT_EQ(pane->TabStripStyleGet(), CExtTabWnd::STYLE_SCROLL_TABS | CExtTabWnd::STYLE_RIGHT)
        << "the orientation leaves the scrolling tabs as they were";
}

struct SplitFixture : ::testing::Test {
    CWnd host;
    CWnd first, second;
    CExtSplitWnd split;
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 400, 200}, nullptr, 0));
        for (CWnd* child : {&first, &second})
            ASSERT_TRUE(child->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 5, 5}, &host, 0));
        // The 4 is the bar's thickness. It is centred on the position, so the children end 2
        // pixels before it and start 2 pixels after it.
        ASSERT_TRUE(split.Create(WS_CHILD | WS_VISIBLE | 1, &host, &first, &second, RECT{0, 0, 200, 100}, &host, 4,
                                 UINT(-1)));
    }
    // Sends a mouse message at a fixed height of 50. A button-up carries no MK_LBUTTON, since the
    // flag tells which buttons are still held.
    void Mouse(UINT message, int x)
    {
        split.SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(WORD(x), 50));
    }
};

// The release point decides, not the last move: 50, not 60. That is a quarter of 200, so at a
// width of 300 the bar goes to 75. With 2 pixels of bar on either side, the first child is 50 - 2
// = 48 wide and the second later starts at 75 + 2 = 77.
TEST_F(SplitFixture, BarKeepsItsProportion)
{
    EXPECT_EQ(split.GetPosition(), 100);
    Mouse(WM_LBUTTONDOWN, 100);
    Mouse(WM_MOUSEMOVE, 60);
    Mouse(WM_LBUTTONUP, 50);
    EXPECT_EQ(split.GetPosition(), 50);
    RECT rect;
    first.GetWindowRect(&rect);
    EXPECT_EQ(rect.right - rect.left, 48);
    split.MoveWindow(0, 0, 300, 100);
    EXPECT_EQ(split.GetPosition(), 75);
    second.GetWindowRect(&rect);
    split.ScreenToClient(&rect);
    EXPECT_EQ(rect.left, 77);
    EXPECT_EQ(rect.right, 300);
}

TEST_F(SplitFixture, ReleaseBeyondClampsAndEscapeRestores)
{
    const QImage before = WinHost::FromWnd(&split)->Backing().copy();
    Mouse(WM_LBUTTONDOWN, 100);
    EXPECT_TRUE(split.IsDragging());
    Mouse(WM_MOUSEMOVE, 30);
    split.SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(split.IsDragging());
    EXPECT_EQ(split.GetPosition(), 100);
    // The whole image must match the one from before the press, so nothing drawn while dragging
    // may stay behind after Escape.
    EXPECT_EQ(WinHost::FromWnd(&split)->Backing(), before);
    // The bar covers 98 to 101 around position 100, so 99 still grabs it. The release at 5000 is
    // cut to the client width, 200.
    Mouse(WM_LBUTTONDOWN, 99);
    Mouse(WM_LBUTTONUP, 5000);
    EXPECT_EQ(split.GetPosition(), 200);
    // A press away from the bar starts nothing.
    Mouse(WM_LBUTTONDOWN, 20);
    EXPECT_FALSE(split.IsDragging());
}

// Counts the test message and hands everything to the base class. Without that last call the
// message would stop here and reach neither the next hook nor the window.
class CountingHook : public CExtSubclassWnd {
public:
    int seen = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kHookedMessage)
            ++seen;
        return CExtSubclassWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(SubclassWnd, HooksChainAndLetGo)
{
    // Declared before the window, so the log is still there for messages the window gets while it
    // is destroyed.
    std::vector<LoggedMessage> log;
    LoggingWnd wnd;
    wnd.log = &log;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    // On the heap so that it can be destroyed while the later hook is still attached. That takes
    // out the earlier link of the chain, and the second message must still reach both the
    // remaining hook and the window.
    auto first = std::make_unique<CountingHook>();
    CountingHook second;
    ASSERT_TRUE(first->Attach(&wnd));
    ASSERT_TRUE(second.Attach(&wnd));
    wnd.SendMessage(kHookedMessage);
    EXPECT_EQ(first->seen, 1);
    EXPECT_EQ(second.seen, 1);
    EXPECT_EQ(Only(log, {kHookedMessage}).size(), 1u);
    first.reset();
    wnd.SendMessage(kHookedMessage);
    EXPECT_EQ(second.seen, 2);
    EXPECT_EQ(Only(log, {kHookedMessage}).size(), 2u);
    // Destroying the window detaches the remaining hook.
    wnd.DestroyWindow();
    EXPECT_EQ(second.GetAttachedWindow(), nullptr);
}

}  // namespace
