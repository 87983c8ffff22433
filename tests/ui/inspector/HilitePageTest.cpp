// The highlight page: modes and the width controls, the preview of the
// highlight shape, and colour edits reported as the page's own.

#include "MenuPanesTestSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CVisualSource.h"
#include "model/menus/CWidget.h"
#include "ui/inspector/CWndInspBtnHilite.h"

using namespace insptest;
using namespace panestest;

namespace {

// The number handed to the page at creation, under which its reports reach the frame; the tests
// count them in the frame's log.
constexpr UINT kReport = WM_USER + 79;

// Runs the page alone in a plain frame, without the properties host, so each report can be counted
// where it arrives. SetUp clears the log last, so messages from creating and binding the page are
// not counted.
struct HilitePageTest : ::testing::Test {
    TestParent frame;
    CDvdProject project;
    CDvdMenuButton* button = nullptr;
    CWndInspBtnHilite page;

    void SetUp() override
    {
        ASSERT_TRUE(Media::Get().made);
        ASSERT_TRUE(frame.Make(320, 600));
        CDvdMenu* menu = project.AddMenu(-1, nullptr);
        CDvdMenuButton prototype;
        button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
        ASSERT_TRUE(page.Create(&frame, RECT{0, 0, 300, 560}, WS_CHILD | WS_VISIBLE, kReport, UINT(-1)));
        page.GetPageWindow()->MoveWindow(0, 0, 300, 560, TRUE);
        page.SetButton(button);
        frame.log.clear();
    }
    // SetCurSel sends no notification of its own, so the one a user's choice would cause is sent
    // by hand. Index 0 stands for width 1: index 6 stores 7.
    void ChooseWidth(int index)
    {
        page.GetWidthCombo().SetCurSel(index);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspBtnHilite::ID_WIDTH, CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(page.GetWidthCombo().m_hWnd));
    }
};

}  // namespace

TEST_F(HilitePageTest, PresentModeRefreshesAndReportsWithoutChange)
{
    button->SetHiliteMode(2);
    // The mode was set on the model directly, so the page is bound again to pick it up.
    page.SetButton(button);
    Choose(page.GetModeCombo(), 2);
    EXPECT_EQ(button->GetHiliteMode(), 2);
    EXPECT_EQ(frame.Count(kReport), 1);
    Choose(page.GetModeCombo(), 1);
    EXPECT_EQ(button->GetHiliteMode(), 1);
    EXPECT_TRUE(page.GetWidthCombo().IsWindowVisible());
    // The log is not cleared between the two choices, so 2 is the total: one report for choosing
    // the mode already set and one for the real change.
    EXPECT_EQ(frame.Count(kReport), 2);
}

TEST_F(HilitePageTest, WidthControlsOnlyForOutlines)
{
    button->SetHiliteMode(1);
    button->SetHiliteWidth(4);
    page.SetButton(button);
    EXPECT_TRUE(page.GetWidthLabel().IsWindowVisible());
    EXPECT_EQ(page.GetWidthCombo().GetCurSel(), 3);
    ChooseWidth(6);
    EXPECT_EQ(button->GetHiliteWidth(), 7);
    // A width outside 1 to 20 leaves the combo as it was.
    button->SetHiliteWidth(25);
    // Width 25 would need index 24, which the combo lacks, so the selection stays at 6 from the
    // choice above.
    page.SetButton(button);
    EXPECT_EQ(page.GetWidthCombo().GetCurSel(), 6);
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        button->SetHiliteMode(mode);
        button->SetHiliteWidth(3);
        page.SetButton(button);
        EXPECT_FALSE(page.GetWidthLabel().IsWindowVisible());
        EXPECT_FALSE(page.GetWidthCombo().IsWindowVisible());
        frame.log.clear();
        // Hiding the combo is not enough: a notification that still arrives must be ignored. Index
        // 9 would have stored width 10, yet the width stays 3 and nothing is reported.
        ChooseWidth(9);
        EXPECT_EQ(button->GetHiliteWidth(), 3);
        EXPECT_EQ(frame.Count(kReport), 0);
    }
}

TEST_F(HilitePageTest, PreviewShowsOneChosenLayerOnly)
{
    CWidget widget;
    ASSERT_EQ(widget.Load(Media::Get().Token("widget.psd")), 0);
    button->SetWidget(&widget);
    button->SetHiliteMode(3);
    page.SetButton(button);
    EXPECT_NE(page.GetPreview().m_bitmap, nullptr);
    CString caption = page.GetPreview().m_caption;
    EXPECT_FALSE(caption.IsEmpty());
    // The layers are reached through the button's widget, the one the page draws from, not through
    // the local one.
    auto* layers = dynamic_cast<CVisualLayers*>(button->GetWidget()->GetHighlight());
    ASSERT_NE(layers, nullptr);
    layers->m_layerNames = {u"Highlight", u"Mask"};
    // Two chosen layer names leave the preview without a bitmap, and going back to one brings it
    // back. The page has to be bound again each time, as editing the names does not notify it.
    page.SetButton(button);
    EXPECT_EQ(page.GetPreview().m_bitmap, nullptr);
    layers->m_layerNames = {u"Mask"};
    page.SetButton(button);
    EXPECT_NE(page.GetPreview().m_bitmap, nullptr);
}

TEST_F(HilitePageTest, ColourEditIsThePagesOwnReport)
{
    CWndInspBtnColorSmp& simple = page.GetColorPane().GetSimplePage();
    simple.GetContrastCombo(1).SetCurSel(12);
    simple.SendMessage(WM_COMMAND, MAKEWPARAM(simple.ContrastId(1), CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(simple.GetContrastCombo(1).m_hWnd));
    // The contrast is read from the owner menu, not from the button. The edit happens in a nested
    // page, but the frame hears it once, under the highlight page's own number.
    EXPECT_EQ(button->GetOwnerMenu()->GetButtonContrast(0, 1, 3), 12);
    EXPECT_EQ(frame.Count(kReport), 1);
}
