// The scroll container: centring, stretch options, scrolling and the
// position posted to the owner.

#include "ControlsTestSupport.h"
#include "ui/controls/CCtrlScroll.h"

#include <gtest/gtest.h>

namespace {

// Places a page window inside a scroll container and checks where it ends up. SetUp builds parent,
// scroller and page and hands the page over; each test then sets a client or content size and
// reads the page's rectangle in the scroller's client coordinates. The scroll position is read
// from the scroller and from the message with this number, which reaches the parent's log only
// once events are processed.
constexpr UINT kScrolled = WM_USER + 50;

struct ScrollFixture : ::testing::Test {
    TestParent parent;
    CCtrlScroll scroll{300, 200, RGB(10, 20, 30)};
    CWnd page;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make(800, 600));
        ASSERT_TRUE(scroll.Create(WS_CHILD | WS_VISIBLE, &parent, 9, kScrolled));
        // The page starts as a child of the parent; SetChild moves it under the scroller, while
        // the owner set here stays.
        ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 10));
        page.SetOwner(&parent);
        scroll.SetChild(&page);
    }
    // Sizes the scroller so that its client area is width x height.
    void SetClient(int width, int height)
    {
        // Room for both bars is added because they stay visible, though disabled, when the page
        // fits.
        scroll.MoveWindow(0, 0, width + GetSystemMetrics(SM_CXVSCROLL), height + GetSystemMetrics(SM_CYHSCROLL));
        CRect client;
        scroll.GetClientRect(&client);
        ASSERT_EQ(client.Width(), width);
        ASSERT_EQ(client.Height(), height);
    }
    CRect PageRect()
    {
        CRect r;
        page.GetWindowRect(&r);
        scroll.ScreenToClient(&r);
        return r;
    }
};

TEST_F(ScrollFixture, SmallPageIsCentredWithDisabledBars)
{
    EXPECT_EQ(page.GetParent(), &scroll);
    EXPECT_EQ(page.GetOwner(), &parent);
    SetClient(500, 400);
    // Margins are (500 - 300) / 2 = 100 and (400 - 200) / 2 = 100.
    EXPECT_EQ(PageRect(), CRect(100, 100, 400, 300));
    SCROLLINFO info;
    scroll.GetScrollInfo(SB_HORZ, &info);
    // The range is inclusive, so 300 pixels end at 299; a page of 300 covers it all.
    EXPECT_EQ(info.nMax, 299);
    EXPECT_EQ(info.nPage, 300u);
    EXPECT_EQ(info.nPos, 0);
}

TEST_F(ScrollFixture, WidthOptionsStretchThePage)
{
    SetClient(500, 400);
    scroll.SetContentSize(300, 200, -1, 0);
    EXPECT_EQ(PageRect(), CRect(0, 100, 500, 300));
    // A width of 400 leaves (500 - 400) / 2 = 50 on each side.
    scroll.SetContentSize(300, 200, 400, 0);
    EXPECT_EQ(PageRect(), CRect(50, 100, 450, 300));
}

TEST_F(ScrollFixture, ScrollingPostsThePositionAndWideningClipsIt)
{
    scroll.SetContentSize(400, 200, 0, 0);
    SetClient(250, 300);
    scroll.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0);
    EXPECT_EQ(scroll.m_scrollX, 120);
    EXPECT_EQ(PageRect().left, -120);
    // The posted message is still queued here, so clearing drops only what was logged before it.
    parent.log.clear();
    QApplication::processEvents();
    int posted = 0;
    for (const Received& r : parent.log) {
        if (r.message == kScrolled) {
            ++posted;
            EXPECT_EQ(r.wParam, 120u);
            EXPECT_EQ(r.lParam, 0);
        }
    }
    EXPECT_EQ(posted, 1);
    // The limit falls from 400 - 250 = 150 to 400 - 300 = 100, which pulls the position of 120
    // back.
    SetClient(300, 300);
    EXPECT_EQ(scroll.m_scrollX, 100);
    EXPECT_EQ(PageRect().left, -100);
    // A line step moves a page, clipped at the end.
    SetClient(250, 300);
    // 100 + 250 would be 350, so the step ends at the limit of 150.
    scroll.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(scroll.m_scrollX, 150);
    scroll.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(scroll.m_scrollX, 150);
    scroll.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    EXPECT_EQ(scroll.m_scrollX, 0);
}

TEST_F(ScrollFixture, BackgroundFillsAroundThePage)
{
    // The page starts at (100, 100), so pixel (5, 5) lies in the margin.
    SetClient(500, 400);
    scroll.RedrawWindow();
    const QImage image = Grab(&scroll);
    EXPECT_EQ(PixelAt(image, 5, 5), RGB(10, 20, 30));
}

}  // namespace
