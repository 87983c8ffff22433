// The button colour panes: the shared state-0 record, sliders and combos,
// group buttons on the menu-level and per-button panes, key colours in all
// nine records, the menu's own palette, and the container's report.

#include "MenuPanesTestSupport.h"

#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "ui/inspector/CWndInspBtnColor.h"

using namespace insptest;

namespace {

// Both panes are created with this message number and use it to report to the frame, whose log the
// tests count.
constexpr UINT kReport = WM_USER + 78;

// A menu-level pane and a per-button pane stand side by side over the same menu. They share one
// report message, so Count(kReport) is the sum for both. The panes are declared last and therefore
// destroyed first, while the project and the frame still exist.
struct ColorPaneTest : ::testing::Test {
    TestParent frame;
    CDvdProject project;
    CDvdMenu* menu = nullptr;
    CDvdMenuButton* button = nullptr;
    CWndInspBtnColor pane;
    CWndInspBtnColorComp buttonPane;

    void SetUp() override
    {
        ASSERT_TRUE(frame.Make(420, 700));
        menu = project.AddMenu(-1, nullptr);
        CDvdMenuButton prototype;
        button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
        ASSERT_TRUE(pane.Create(&frame, RECT{0, 0, 200, 340}, WS_CHILD | WS_VISIBLE, 1, kReport));
        ASSERT_TRUE(buttonPane.Create(&frame, RECT{200, 0, 400, 340}, WS_CHILD | WS_VISIBLE, 2, kReport));
        pane.SetMenu(menu);
        buttonPane.SetButton(button);
        // Dropping what creation and binding logged lets the tests count from zero.
        frame.log.clear();
    }
    // Acts as a user picking from the combo: the selection is set first because the page reads it
    // when the notification arrives, and SetCurSel sends none itself.
    void SelectContrast(CWndInspBtnColorSmp& page, int state, int contrast)
    {
        page.GetContrastCombo(state).SetCurSel(contrast);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(page.ContrastId(state), CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(page.GetContrastCombo(state).m_hWnd));
    }
    // Takes the common base, so it serves the simple and the advanced page of either pane. Group 2
    // is sent as ID_FIRST_GROUP + 2.
    void ClickGroup(CWndInspBtnColorCommon& page, int group)
    {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspBtnColorCommon::ID_FIRST_GROUP + group, BN_CLICKED),
                         reinterpret_cast<LPARAM>(page.GetGroupButton(group).m_hWnd));
    }
};

}  // namespace

TEST_F(ColorPaneTest, SliderComboAndTableFollowEachOther)
{
    CWndInspBtnColorSmp& page = pane.GetSimplePage();
    // The slider moves the combo and the table.
    page.GetSlider(1).SetPos(9);
    panestest::Scroll(page, page.GetSlider(1), SB_THUMBPOSITION, 9);
    EXPECT_EQ(page.GetContrastCombo(1).GetCurSel(), 9);
    EXPECT_EQ(menu->GetButtonContrast(0, 1, 3), 9);
    // The combo moves the slider and the table.
    SelectContrast(page, 2, 4);
    EXPECT_EQ(page.GetSlider(2).GetPos(), 4);
    EXPECT_EQ(menu->GetButtonContrast(0, 2, 3), 4);
    EXPECT_TRUE(menu->GetColorPalette().HasOwnPalette()) << "a simple-page edit gives the menu its own palette";
    // The container passes each edit on to its owner and refreshes the other page.
    EXPECT_EQ(frame.Count(kReport), 2);
}

TEST_F(ColorPaneTest, StateZeroIsOneSharedRecord)
{
    CWndInspBtnColorSmp& page = pane.GetSimplePage();
    // The edit is made with group 2 shown, yet the contrast must read 11 through each of the three
    // groups, because state 0 has one record for them.
    ClickGroup(page, 2);
    SelectContrast(page, 0, 11);
    for (int group = 0; group < 3; ++group)
        EXPECT_EQ(menu->GetButtonContrast(group, 0, 3), 11) << group;
    CWndInspBtnColorAdv& advanced = pane.GetAdvancedPage();
    // Changing the selection from code raises no notification, so the page is refreshed by hand to
    // follow the state.
    advanced.GetStateCombo().SetCurSel(0);
    advanced.Refresh();
    // In state 0 the group makes no difference, so its buttons are grey; with state 2 below they
    // work again.
    for (int group = 0; group < 3; ++group)
        EXPECT_FALSE(advanced.GetGroupButton(group).IsWindowEnabled());
    // Pointer equality: the colour page edits the menu's record in place.
    EXPECT_EQ(advanced.GetColorPage().GetColor(), menu->GetButtonColor(0, 0));
    advanced.GetStateCombo().SetCurSel(2);
    advanced.Refresh();
    EXPECT_TRUE(advanced.GetGroupButton(1).IsWindowEnabled());
    ClickGroup(advanced, 1);
    EXPECT_EQ(advanced.GetColorPage().GetColor(), menu->GetButtonColor(1, 2));
}

TEST_F(ColorPaneTest, GroupButtonsMoveOnlyAButton)
{
    ClickGroup(pane.GetSimplePage(), 1);
    EXPECT_EQ(button->GetColorGroup(), 0) << "the menu-level pane only shows the group";
    EXPECT_EQ(pane.GetSimplePage().ShownGroup(), 1);
    EXPECT_EQ(frame.Count(kReport), 0);
    // On the per-button pane the same click moves the button to group 2, takes the advanced page
    // along and sends one report.
    ClickGroup(buttonPane.GetSimplePage(), 2);
    EXPECT_EQ(button->GetColorGroup(), 2);
    EXPECT_EQ(buttonPane.GetAdvancedPage().ShownGroup(), 2);
    EXPECT_EQ(frame.Count(kReport), 1);
}

TEST_F(ColorPaneTest, KeyColourChangesAllNineRecords)
{
    CWndInspBtnColorAdv& advanced = pane.GetAdvancedPage();
    advanced.GetStateCombo().SetCurSel(1);
    advanced.Refresh();
    CDvdColor* record = advanced.GetColorPage().GetColor();
    ASSERT_NE(record, nullptr);
    // Writing to the record first and reporting afterwards is the order the colour page uses.
    // Until the message is sent just this one record holds the new colour; its handler must carry
    // it to the 3 x 3 = 9 records.
    record->SetRGB(2, RGB(1, 2, 3));
    advanced.SendMessage(CWndInspBtnColorAdv::WM_COLOR_REPORT, reinterpret_cast<WPARAM>(record), 0);
    for (int group = 0; group < 3; ++group)
        for (int state = 0; state < 3; ++state)
            EXPECT_EQ(menu->GetButtonColor(group, state)->GetRGB(2), RGB(1, 2, 3)) << group << state;
    EXPECT_EQ(frame.Count(kReport), 1);
}

TEST_F(ColorPaneTest, ColourInNoPaletteEntryKeepsTheIndex)
{
    CWndInspBtnColorSmp& page = buttonPane.GetSimplePage();
    // Index 5 is the value that must survive. It is written to the menu directly, so the page is
    // refreshed before its buttons are changed.
    menu->SetButtonColorIndex(0, 1, 3, 5);
    COLORREF palette[16] = {};
    menu->GetPalette(palette);
    page.Refresh();
    page.GetPaletteButton(2).m_clrSelected = palette[7];
    page.GetPaletteButton(1).m_clrSelected = RGB(1, 254, 3);
    // The message names no button, so the page goes through the colours its buttons hold. State 2
    // finds its colour at palette entry 7 and takes that index; the colour given to state 1 is
    // found nowhere, so 5 stays.
    page.SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally(), 0, 0);
    EXPECT_EQ(menu->GetButtonColorIndex(0, 2, 3), 7);
    EXPECT_EQ(menu->GetButtonColorIndex(0, 1, 3), 5);
}
