// The page container: the row of title and chooser over the page frame,
// pages shown one at a time, their owners kept and a refused early page.

#include "ControlsTestSupport.h"
#include "platform/win/CModalResponder.h"
#include "ui/controls/CCtrlComboPageContainer.h"

#include <gtest/gtest.h>

namespace {

// Drives a real page container through creation, page adding, a choice and a resize, and checks
// the resulting window rectangles, parents and visibility. Each fixture test starts with a visible
// parent, a 300 by 200 container and two pages that are still children of the parent, so AddPage
// has to move them. Placement is compared as text in client coordinates of a chosen window. The
// last test skips the fixture because it needs a container without a window.
struct PageFixture : ::testing::Test {
    TestParent parent;
    CCtrlComboPageContainer container;
    // Declared last and so destroyed first, before the container and the parent that hold them.
    CWnd pages[2];
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(container.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 60, u"Pages"));
        for (CWnd& page : pages)
            ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 0));
        QApplication::processEvents();
    }
    // Converts the child's screen rectangle into client coordinates of the given window, so
    // results don't depend on where the parent sits on screen.
    static std::string Placed(CWnd& child, CWnd& in)
    {
        CRect rect;
        child.GetWindowRect(&rect);
        in.ScreenToClient(&rect);
        return Text(rect);
    }
    static std::string Text(const CRect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + ","
            + std::to_string(r.bottom);
    }
};

TEST_F(PageFixture, RowOfTitleAndChooserOverTheFrame)
{
    // Laid out at creation: no resize needed.
    const CSize text = GetWindowTextExtent(&container.m_title);
    // The title is 4 wider than its text and 4 more separate it from the chooser: a text 30 wide
    // gives a title from 0 to 34 and a chooser from 38 to 300. The row is 20 high and the frame
    // starts 4 below it, at 24.
    EXPECT_EQ(Placed(container.m_title, container), Text(CRect(0, 0, text.cx + 4, 20)));
    EXPECT_EQ(Placed(container.m_chooser, container), Text(CRect(text.cx + 8, 0, 300, 20)));
    EXPECT_EQ(Placed(container.m_frame, container), Text(CRect(0, 24, 300, 200)));
    EXPECT_TRUE(container.m_frame.GetStyle() & WS_BORDER);
}

TEST_F(PageFixture, FirstPageShowsAndAChoiceSwaps)
{
    EXPECT_EQ(container.AddPage(&pages[0], u"One"), 1);
    // Still 1 for the second page, so the result is a success flag and not an index or a count.
    EXPECT_EQ(container.AddPage(&pages[1], u"Two"), 1);
    EXPECT_EQ(pages[0].GetParent(), &container.m_frame);
    EXPECT_EQ(pages[0].GetOwner(), &parent);  // still reports where it did
    EXPECT_TRUE(pages[0].IsWindowVisible());
    EXPECT_FALSE(pages[1].IsWindowVisible());
    EXPECT_EQ(container.m_chooser.GetCurSel(), 0);

    // Must be loaded before the click, which takes it as the menu's answer; the offset 1 picks the
    // second page.
    CModalResponder::Get().LoadCommand(CCtrlComboBtn::ID_FIRST_ITEM + 1);
    container.m_chooser.SendMessage(WM_COMMAND, MAKEWPARAM(CCtrlComboBtn::ID_BUTTON, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(container.m_chooser.m_button.m_hWnd));
    QApplication::processEvents();
    EXPECT_FALSE(pages[0].IsWindowVisible());
    EXPECT_TRUE(pages[1].IsWindowVisible());

    // Page 0 is hidden by now, yet the new layout must resize it too. The expected size is the
    // frame's client area, which its border makes smaller than the frame.
    container.MoveWindow(0, 0, 200, 150, TRUE);
    CRect inside;
    container.m_frame.GetClientRect(&inside);
    EXPECT_EQ(Placed(pages[0], container.m_frame), Text(CRect(0, 0, inside.Width(), inside.Height())));
}

TEST(PageContainer, PageBeforeTheWindowIsRefused)
{
    CCtrlComboPageContainer container;
    TestParent parent;
    ASSERT_TRUE(parent.Make());
    CWnd page;
    ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_CHILD, RECT{0, 0, 10, 10}, &parent, 0));
    // Without Create there is no frame to take the page, so the call returns 0 and the page keeps
    // its parent.
    EXPECT_EQ(container.AddPage(&page, u"Early"), 0);
    EXPECT_EQ(page.GetParent(), &parent);
}

}  // namespace
