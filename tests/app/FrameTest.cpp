#include "AppTestSupport.h"

#include "platform/kit/CExtControlBar.h"
#include "ui/controls/CExtSplitTabWnd.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinHost.h"

#include <QImage>
#include <QWidget>

namespace {

struct PaneState {
    int side;
    bool visible;
};

// 0 left, 1 top, 2 right, 3 bottom, 4 floating.
PaneState StateOf(CMainFrame* frame, UINT id)
{
    CExtControlBar& pane = frame->GetPane(id);
    return {pane.DockSide(), pane.IsWindowVisible() != FALSE};
}

void ExpectDefaultArrangement(CMainFrame* frame)
{
    const PaneState tree = StateOf(frame, CMainFrame::ID_TREE_PANE);
    const PaneState properties = StateOf(frame, CMainFrame::ID_PROPERTIES_PANE);
    const PaneState tabs = StateOf(frame, CMainFrame::ID_TABS_PANE);
    const PaneState jobs = StateOf(frame, CMainFrame::ID_JOBS_PANE);
    EXPECT_EQ(tree.side, 0);
    EXPECT_TRUE(tree.visible);
    EXPECT_EQ(properties.side, 0);
    EXPECT_TRUE(properties.visible);
    EXPECT_EQ(tabs.side, 2);
    EXPECT_TRUE(tabs.visible);
    EXPECT_EQ(jobs.side, 3);
    EXPECT_FALSE(jobs.visible);
    // The properties share the tree's column, below it.
    RECT treeRect, propertiesRect;
    frame->GetPane(CMainFrame::ID_TREE_PANE).GetWindowRect(&treeRect);
    frame->GetPane(CMainFrame::ID_PROPERTIES_PANE).GetWindowRect(&propertiesRect);
    EXPECT_EQ(treeRect.left, propertiesRect.left);
    EXPECT_LE(treeRect.bottom, propertiesRect.top);
}

QImage GrabWindow(CWnd* wnd)
{
    QApplication::processEvents();
    return WinHost::FromWnd(wnd)->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST_F(AppFixture, TheFrameStartsInTheDefaultArrangementAndResetBringsItBack)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ExpectDefaultArrangement(frame);
    // Float the tabs, hide the tree, show the job list, auto-hide the properties.
    frame->GetPane(CMainFrame::ID_TABS_PANE).FloatControlBar(POINT{300, 300});
    CExtControlBar::ShowControlBar(frame, CMainFrame::ID_TREE_PANE, false);
    CExtControlBar::ShowControlBar(frame, CMainFrame::ID_JOBS_PANE, true);
    frame->GetPane(CMainFrame::ID_PROPERTIES_PANE).AutoHideModeSet(true);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RESET_LAYOUT);
    EXPECT_FALSE(frame->GetPane(CMainFrame::ID_PROPERTIES_PANE).AutoHideModeGet());
    ExpectDefaultArrangement(frame);
}

TEST_F(AppFixture, TheLayoutOfARegularCloseComesBackAndADamagedOneGivesTheDefault)
{
    ASSERT_TRUE(Start());
    CExtControlBar::ShowControlBar(Frame(), CMainFrame::ID_TREE_PANE, false);
    Frame()->SendMessage(WM_CLOSE);
    m_app.reset();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(StateOf(Frame(), CMainFrame::ID_TREE_PANE).visible);
    m_app.reset();

    const BYTE damaged[] = {'T', 'Q', 'B', 'S', 1, 0, 0, 0, 0xFF, 0xFF};
    CRegStore::Instance().SetValue(u"Software\\Mirolan\\Thornquaile\\Layout", u"BarState", REG_BINARY, damaged,
                                   sizeof damaged);
    ASSERT_TRUE(Start());
    ExpectDefaultArrangement(Frame());
}

// A stored placement comes back whole on the screen that shows most of it, so
// its title bar can be reached; one off every screen comes to the primary
// screen's middle, and an unusable one takes the default frame there.
TEST(PlacementTest, AStoredPlacementComesWholeOntoAScreen)
{
    const std::vector<RECT> screens{{0, 0, 1024, 768}, {1024, 0, 2048, 768}};
    struct Case {
        const char* what;
        RECT stored;
        UINT show;
        RECT expected;
        UINT expectedShow;
    };
    const Case cases[] = {
        {"on the first screen", {100, 100, 900, 700}, 1, {100, 100, 900, 700}, 1},
        {"on the second", {1200, 50, 1800, 500}, 3, {1200, 50, 1800, 500}, 3},
        {"title bar above the screen", {100, -200, 900, 400}, 1, {100, 0, 900, 600}, 1},
        {"bottom below it", {100, 500, 900, 1100}, 1, {100, 168, 900, 768}, 1},
        {"mostly on the first, into the second", {700, 100, 1300, 500}, 1, {424, 100, 1024, 500}, 1},
        {"larger than the second", {1100, 0, 2200, 900}, 1, {1024, 0, 2048, 768}, 1},
        {"off every screen", {5000, 5000, 5800, 5600}, 1, {112, 84, 912, 684}, 1},
        {"left of them", {-900, 10, -100, 600}, 1, {112, 89, 912, 679}, 1},
        {"empty", {300, 300, 300, 300}, 1, {102, 77, 921, 691}, 1},
        {"beyond 32767", {0, 0, 40000, 700}, 1, {102, 77, 921, 691}, 1},
        {"unknown show state", {100, 100, 900, 700}, 77, {100, 100, 900, 700}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WINDOWPLACEMENT placement;
        placement.rcNormalPosition = c.stored;
        placement.showCmd = c.show;
        FitPlacementToScreens(placement, screens);
        const RECT& r = placement.rcNormalPosition;
        EXPECT_EQ(placement.showCmd, c.expectedShow);
        EXPECT_TRUE(::EqualRect(&r, &c.expected))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(CapacityGaugeTest, CaptionAndMark)
{
    EXPECT_EQ(CCapacityGauge::Caption(1024), CString(u"1.00 Gb"));
    EXPECT_EQ(CCapacityGauge::Caption(4800), CString(u"4.69 Gb"));
    const RECT bar{0, 0, 200, 20};
    EXPECT_EQ(CCapacityGauge::MarkX(bar, 0, 5000, 4700), 188);
    EXPECT_EQ(CCapacityGauge::MarkX(bar, 0, 10000, 8540), 171);
    EXPECT_EQ(CCapacityGauge::MarkX(bar, 0, 5000, 5000), -1);
    EXPECT_EQ(CCapacityGauge::MarkX(bar, 0, 5000, -1), -1);
}

TEST_F(AppFixture, TheGaugeShowsPinkBeyondTheMarkAndRedWhereTheProjectFillsIt)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CCapacityGauge& gauge = frame->GetGauge();
    Pump();  // the start's own change reports set the gauge to the project first
    gauge.SetPos(4800);
    gauge.Invalidate();
    QImage image = GrabWindow(&gauge);
    RECT client;
    gauge.GetClientRect(&client);
    const int mark = CCapacityGauge::MarkX(client, 0, 5000, 4700);
    const int filledEnd = int(double(client.right) * 4800 / 5000);
    const int y = client.bottom / 2 + 4;  // under the caption's glyphs
    EXPECT_EQ(image.pixel(mark + 2, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel((filledEnd + client.right) / 2, 1) & 0xFFFFFF, 0xFFDDDDu);
    EXPECT_NE(image.pixel(mark - 3, y) & 0xFFFFFF, 0xFF0000u);
    // Double layer, chosen as the selector's menu chooses it (the selector
    // reports to the status bar, which passes it on to the frame): the mark
    // moves to 8540 of 10000 and 4800 MB stays before it.
    CCtrlComboBtn& discType = frame->GetDiscType();
    discType.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(CCtrlComboBtn::ID_FIRST_ITEM + 1), 0), 0);
    EXPECT_EQ(discType.GetCurSel(), 1);
    image = GrabWindow(&gauge);
    const int doubleMark = CCapacityGauge::MarkX(client, 0, 10000, 8540);
    EXPECT_EQ(image.pixel(doubleMark + 2, 1) & 0xFFFFFF, 0xFFDDDDu);
    EXPECT_NE(image.pixel(doubleMark - 3, 1) & 0xFFFFFF, 0xFFDDDDu);
}

TEST_F(AppFixture, TheViewHoldsTheFourEditorsInTabOrderAndFillsTheirSlots)
{
    ASSERT_TRUE(Start());
    auto* view = dynamic_cast<CVellocastView*>(Frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    CGlobal& global = CGlobal::Instance();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(view->GetEditor(i), nullptr);
        EXPECT_NE(global.GetListener(CVellocastView::kPageSlots[i]), nullptr) << i;
    }
    EXPECT_TRUE(view->GetEditor(0)->IsWindowVisible());
    EXPECT_FALSE(view->GetEditor(3)->IsWindowVisible());
    // The strip at the left edge and the container one pixel to its right.
    RECT tabs;
    view->GetTabs()->GetWindowRect(&tabs);
    view->ScreenToClient(&tabs);
    EXPECT_EQ(tabs.left, 1);
    // The frame's close clears every slot and the main window.
    Frame()->SendMessage(WM_CLOSE);
    for (int slot = 0; slot < CGlobal::kListenerSlots; ++slot)
        EXPECT_EQ(global.GetListener(slot), nullptr) << slot;
    EXPECT_EQ(global.GetMainWindow(), nullptr);
}
