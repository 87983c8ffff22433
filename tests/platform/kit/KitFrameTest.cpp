// The kit: a frame of panes that restores after a restart and resets from a
// snapshot, status panes, tab page ids, the interface colours by pixel.

#include "tests/platform/kit/KitShowcaseFrame.h"

#include "platform/kit/CExtMemoryDC.h"
#include "platform/mfc/CFile.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinHost.h"

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

RECT BarRect(CWnd& bar)
{
    RECT r;
    bar.GetWindowRect(&r);
    return r;
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct KitFixture : ::testing::Test {
    std::unique_ptr<CWinApp> app;
    void SetUp() override
    {
        app = std::make_unique<CWinApp>(u"KitTest");
        app->SetRegistryKey(u"TestMaker");
    }
};

TEST_F(KitFixture, DefaultArrangementSharesTheLeftColumnAndHidesTheJobs)
{
    ShowcaseFrame shown;
    ASSERT_TRUE(shown.Build());
    const RECT tree = BarRect(shown.tree);
    const RECT properties = BarRect(shown.properties);
    const RECT tabs = BarRect(shown.tabs);
    EXPECT_EQ(tree.right - tree.left, 220);
    EXPECT_EQ(properties.left, tree.left) << "half-split: the same column";
    EXPECT_EQ(properties.top, tree.bottom);
    EXPECT_EQ(tabs.right - tabs.left, 200);
    EXPECT_FALSE(shown.jobs.IsWindowVisible());
    RECT view;
    shown.view.GetWindowRect(&view);
    EXPECT_EQ(view.left, tree.right);
    EXPECT_EQ(view.right, tabs.left);
}

TEST_F(KitFixture, LayoutRestoresAfterARestartAndResetsFromTheSnapshot)
{
    RECT savedTree{}, savedJobs{};
    CMemFile snapshot;
    {
        ShowcaseFrame first;
        ASSERT_TRUE(first.Build());
        {
            CArchive store(&snapshot, CArchive::store, 4096);
            ASSERT_TRUE(CExtControlBar::ProfileBarStateSerialize(store, &first.frame));
            store.Close();
        }
        // The user shows the jobs and widens the tree.
        first.tree.m_sizeDockedV.cx = 260;
        CExtControlBar::ShowControlBar(&first.frame, kJobPane, true);
        savedTree = BarRect(first.tree);
        savedJobs = BarRect(first.jobs);
        WINDOWPLACEMENT placement;
        first.frame.GetWindowPlacement(&placement);
        ASSERT_TRUE(CExtControlBar::ProfileBarStateSave(&first.frame, u"Layout", &placement));
    }
    ShowcaseFrame second;
    ASSERT_TRUE(second.Build());
    EXPECT_FALSE(Same(BarRect(second.tree), savedTree));
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(CExtControlBar::ProfileBarStateLoad(&second.frame, u"Layout", &placement));
    EXPECT_TRUE(Same(BarRect(second.tree), savedTree));
    EXPECT_TRUE(second.jobs.IsWindowVisible());
    EXPECT_TRUE(Same(BarRect(second.jobs), savedJobs));
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 900);
    // Reset: the snapshot taken at start-up brings the default back.
    snapshot.SeekToBegin();
    CArchive load(&snapshot, CArchive::load, 4096);
    ASSERT_TRUE(CExtControlBar::ProfileBarStateSerialize(load, &second.frame));
    EXPECT_FALSE(second.jobs.IsWindowVisible());
    EXPECT_EQ(BarRect(second.tree).right - BarRect(second.tree).left, 220);
}

TEST_F(KitFixture, DamagedStateLeavesTheArrangement)
{
    ShowcaseFrame shown;
    ASSERT_TRUE(shown.Build());
    const RECT before = BarRect(shown.tree);
    std::vector<BYTE> state = WriteBarState({}, nullptr);
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
    } rows[] = {
        {"empty", {}},
        {"wrong magic", {'X', 'Q', 'B', 'S', 1, 0, 0, 0}},
        {"cut", std::vector<BYTE>(state.begin(), state.end() - 1)},
        {"count beyond the bytes", [&] {
             auto bytes = state;
             bytes[6] = 3;
             return bytes;
         }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        app->WriteProfileBinary(u"Damaged", u"BarState", row.bytes.data(), UINT(row.bytes.size()));
        EXPECT_FALSE(CExtControlBar::ProfileBarStateLoad(&shown.frame, u"Damaged"));
        EXPECT_TRUE(Same(BarRect(shown.tree), before));
    }
}

TEST_F(KitFixture, StatusPanesTabPagesAndInterfaceColours)
{
    ShowcaseFrame shown;
    ASSERT_TRUE(shown.Build());
    RECT pane1, pane2;
    shown.status.GetItemRect(1, &pane1);
    shown.status.GetItemRect(2, &pane2);
    EXPECT_EQ(pane1.right - pane1.left, 100);
    EXPECT_EQ(pane2.right - pane2.left, 200);
    EXPECT_EQ(shown.status.CommandToIndex(33998), 1);
    RECT selector;
    shown.discType.GetWindowRect(&selector);
    shown.status.ScreenToClient(&selector);
    EXPECT_EQ(selector.left, pane1.left);
    EXPECT_EQ(shown.palette.GetDlgCtrlID(), 257);
    EXPECT_EQ(shown.explorer.GetDlgCtrlID(), 258);
    shown.pages.PageRemove(0);
    EXPECT_EQ(shown.explorer.GetDlgCtrlID(), 257) << "ids follow the tab index";
    EXPECT_EQ(shown.pages.PageSelectionGet(), 0);
    EXPECT_TRUE(shown.explorer.IsWindowVisible());

    QImage image(60, 20, QImage::Format_RGB32);
    CDC dc;
    ASSERT_TRUE(dc.CreateOnImage(&image));
    {
        CExtMemoryDC memory(&dc, nullptr);
        g_PaintManager->PaintMenuItem(memory, RECT{0, 0, 60, 20}, u"", false, true, 24);
    }
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0xDDDDDDu) << "colour 2001: the icon band";
    EXPECT_EQ(image.pixel(40, 5) & 0xFFFFFF, 0xF6F6F6u) << "colour 2000: the menu body";
    const QImage bar = WinHost::FromWnd(&shown.tree)->Widget()->grab().toImage();
    EXPECT_EQ(bar.pixel(100, 3) & 0xFFFFFF, 0xDDDDDDu) << "the caption strip";
}

TEST_F(KitFixture, ANewCaptionTextShowsWithoutAnyOtherRepaint)
{
    ShowcaseFrame shown;
    ASSERT_TRUE(shown.Build());
    QWidget* widget = WinHost::FromWnd(&shown.properties)->Widget();
    const auto caption = [&] {
        return widget->grab().toImage().copy(0, 0, widget->width(), CExtControlBar::kCaptionHeight);
    };
    const QImage before = caption();
    shown.properties.SetWindowText(u"Button");
    const QImage changed = caption();
    EXPECT_NE(changed, before) << "the caption still shows the old text";
    shown.properties.Invalidate(FALSE);
    EXPECT_EQ(changed, caption()) << "what a whole repaint shows";
}

}  // namespace

namespace {

TEST_F(KitFixture, FloatingBarIsAWindowOfItsOwnAndDocksBack)
{
    ShowcaseFrame shown;
    ASSERT_TRUE(shown.Build());
    const RECT docked = BarRect(shown.tabs);
    ASSERT_TRUE(shown.tabs.FloatControlBar(POINT{400, 300}));
    QWidget* widget = WinHost::FromWnd(&shown.tabs)->Widget();
    EXPECT_TRUE(widget->isWindow());
    const RECT floating = BarRect(shown.tabs);
    EXPECT_EQ(floating.left, 400);
    EXPECT_EQ(floating.top, 300);
    RECT view;
    shown.view.GetWindowRect(&view);
    RECT frame;
    shown.frame.GetClientRect(&frame);
    shown.frame.ClientToScreen(&frame);
    EXPECT_EQ(view.right, frame.right) << "the view takes the right side the bar left";
    shown.tabs.DockControlBar(AFX_IDW_DOCKBAR_RIGHT, 1, &shown.frame);
    EXPECT_FALSE(widget->isWindow());
    EXPECT_TRUE(Same(BarRect(shown.tabs), docked));
}

}  // namespace

namespace {

TEST_F(KitFixture, AutoHiddenBarLeavesATabOnItsEdgeAndDocksBack)
{
    ShowcaseFrame shown;
    ASSERT_TRUE(shown.Build());
    RECT before;
    shown.view.GetWindowRect(&before);
    const RECT tabsDocked = BarRect(shown.tabs);
    ASSERT_TRUE(shown.tabs.AutoHideModeSet(true));
    EXPECT_TRUE(shown.tabs.AutoHideModeGet());
    RECT view;
    shown.view.GetWindowRect(&view);
    EXPECT_EQ(view.right, before.right + 200 - CExtControlBar::kAutoHideTab) << "the slot goes to the view";
    ASSERT_NE(shown.tabs.AutoHideTabWidget(), nullptr);
    EXPECT_TRUE(shown.tabs.AutoHideTabWidget()->isVisibleTo(WinHost::FromWnd(&shown.frame)->Widget()));
    EXPECT_FALSE(WinHost::FromWnd(&shown.tabs)->Widget()->isVisibleTo(WinHost::FromWnd(&shown.frame)->Widget()));
    ASSERT_TRUE(shown.tabs.AutoHideSlideOut());
    EXPECT_TRUE(WinHost::FromWnd(&shown.tabs)->Widget()->isVisibleTo(WinHost::FromWnd(&shown.frame)->Widget()));
    shown.tabs.AutoHideModeSet(false);
    EXPECT_TRUE(Same(BarRect(shown.tabs), tabsDocked));
    EXPECT_FALSE(shown.tabs.AutoHideTabWidget()->isVisibleTo(WinHost::FromWnd(&shown.frame)->Widget()));
}

}  // namespace
