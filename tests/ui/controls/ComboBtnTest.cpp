// The drop-down chooser: its menu (placeholder, items, check), picking an
// item, the caption rules and the overrides.

#include "ControlsTestSupport.h"
#include "platform/win/CModalResponder.h"
#include "ui/controls/CCtrlComboBtn.h"

#include <gtest/gtest.h>

namespace {

// Works a chooser made of a button, a drop-down menu and a list that stays hidden. Pick loads a
// menu answer, sends the button's click and runs the events that follow, after which the tests
// look at the selection, the caption and the commands logged by the parent. The menu shows the
// list's own texts, while the button's caption may come from an override set for the item's index.
struct ComboBtnFixture : ::testing::Test {
    TestParent parent;
    CCtrlComboBtn combo;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 170, 34}, &parent, 77));
        QApplication::processEvents();
    }
    // Clicks the button with the menu answer loaded and runs what it posted.
    void Pick(UINT command)
    {
        // Loaded before the click, because the click opens the menu that takes the answer.
        CModalResponder::Get().LoadCommand(command);
        combo.SendMessage(WM_COMMAND, MAKEWPARAM(CCtrlComboBtn::ID_BUTTON, BN_CLICKED),
                          reinterpret_cast<LPARAM>(combo.m_button.m_hWnd));
        QApplication::processEvents();
    }
    CMenu* Popup() { return combo.m_button.m_menu.GetSubMenu(0); }
    CString Caption()
    {
        CString text;
        combo.m_button.GetWindowText(text);
        return text;
    }
    // Counts only the end-of-selection commands that reached the parent; those sent to another
    // owner do not show here.
    int Selections() const
    {
        int n = 0;
        for (const Received& r : parent.log)
            n += (r.message == WM_COMMAND && HIWORD(r.wParam) == CBN_SELENDOK) ? 1 : 0;
        return n;
    }
};

TEST_F(ComboBtnFixture, EmptyMenuHoldsOneGreyPlaceholder)
{
    ASSERT_NE(Popup(), nullptr);
    ASSERT_EQ(Popup()->GetMenuItemCount(), 1);
    EXPECT_EQ(Popup()->GetMenuItemID(0), CCtrlComboBtn::ID_PLACEHOLDER);
    // Even when the answer names the grey placeholder's command, nothing may be selected and
    // nobody told.
    Pick(CCtrlComboBtn::ID_PLACEHOLDER);
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu);
    ASSERT_EQ(seen.items.size(), 1u);
    EXPECT_EQ(seen.items[0].first, CString(u"(no choices)"));
    EXPECT_TRUE(seen.items[0].second & MF_GRAYED);
    EXPECT_EQ(Selections(), 0);
    EXPECT_EQ(combo.GetCurSel(), -1);
}

TEST_F(ComboBtnFixture, ItemsCheckTheSelectionAndAPickNotifiesWithTheHandle)
{
    combo.AddString(u"one");
    combo.AddString(u"two");
    combo.AddString(u"three");
    combo.SetItemCaption(1, u"Second");
    EXPECT_EQ(combo.SetCurSel(1), 1);
    // Brings the menu in line with the list and the selection before its ids and check are read.
    combo.Rebuild();
    ASSERT_EQ(Popup()->GetMenuItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Popup()->GetMenuItemID(i), CCtrlComboBtn::ID_FIRST_ITEM + UINT(i));
        EXPECT_EQ((Popup()->GetMenuState(UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0, i == 1);
    }
    // Moves the selection away from item 1, so that the pick of 8194, the second item's command,
    // has something to change.
    combo.SetCurSel(0);
    Pick(8194);
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu);
    ASSERT_EQ(seen.items.size(), 3u);
    EXPECT_EQ(seen.items[1].first, CString(u"two"));  // the menu shows list texts
    EXPECT_FALSE(seen.items[1].second & MF_GRAYED);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(Caption(), CString(u"Second"));
    // Only the pick is reported. The two SetCurSel calls before it change the selection silently.
    ASSERT_EQ(Selections(), 1);
    for (const Received& r : parent.log)
        if (r.message == WM_COMMAND && HIWORD(r.wParam) == CBN_SELENDOK) {
            EXPECT_EQ(LOWORD(r.wParam), 77);
            EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(combo.m_hWnd));
        }
}

TEST_F(ComboBtnFixture, PicksGoToTheOwnerBeforeTheParent)
{
    TestParent owner;
    ASSERT_TRUE(owner.Make(50, 50));
    combo.SetOwner(&owner);
    combo.AddString(u"a");
    Pick(CCtrlComboBtn::ID_FIRST_ITEM);
    EXPECT_EQ(owner.Count(WM_COMMAND), 1);
    EXPECT_EQ(Selections(), 0);
}

TEST_F(ComboBtnFixture, SetCurSelCaptionRules)
{
    combo.AddString(u"a");
    combo.AddString(u"b");
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(Caption(), CString(u"b"));
    // An index past the end returns -1 and leaves the caption standing, whereas asking for -1
    // itself clears it.
    EXPECT_EQ(combo.SetCurSel(9), -1);
    EXPECT_EQ(Caption(), CString(u"b"));
    combo.SetCurSel(-1);
    EXPECT_EQ(Caption(), CString());
    EXPECT_EQ(Selections(), 0);
}

TEST_F(ComboBtnFixture, OverridesSurviveResetContent)
{
    combo.AddString(u"old");
    // Given a number instead of a text, the override is looked up as a string resource; this one
    // reads "no choices".
    combo.SetItemCaption(0, UINT(CCtrlComboBtn::TEXT_NO_ITEMS));
    // Item 1 does not exist yet. An override belongs to the index and waits for an item, and the
    // later of two for one index wins.
    combo.SetItemCaption(1, u"Later");
    combo.SetItemCaption(1, u"Latest");
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    // With the list empty, the override for index 0 gives no text, though it is still kept for the
    // next item.
    EXPECT_EQ(combo.GetItemText(0), CString());
    combo.AddString(u"x");
    combo.AddString(u"y");
    EXPECT_EQ(combo.GetItemText(0), CString(u"no choices"));
    EXPECT_EQ(combo.GetItemText(1), CString(u"Latest"));
    // An id that yields no string gives an empty text and does not fall back to the list's "x".
    combo.SetItemCaption(0, UINT(60000));
    EXPECT_EQ(combo.GetItemText(0), CString());
}

TEST_F(ComboBtnFixture, ButtonCoversTheClientArea)
{
    // Made at its size, then resized: the button follows both times.
    CRect rect;
    combo.m_button.GetWindowRect(&rect);
    combo.ScreenToClient(&rect);
    // The control was made from (10, 10) to (170, 34), so its client area is 160 x 24.
    EXPECT_EQ(rect, CRect(0, 0, 160, 24));
    combo.MoveWindow(0, 0, 120, 30, TRUE);
    combo.m_button.GetWindowRect(&rect);
    combo.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(0, 0, 120, 30));
    EXPECT_FALSE(combo.m_list.IsWindowVisible());
    EXPECT_FALSE(combo.m_button.GetDrawFocusRect());
}

}  // namespace
