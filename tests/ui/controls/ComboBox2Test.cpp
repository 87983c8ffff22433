// The tool-bar combo box: item commands select and notify, keys go to the
// owner only when a message is set; the popup menu keeps its menu's checks.

#include "tests/platform/win/WinTestWindow.h"

#include "ui/controls/CExtComboBox2.h"

#include "platform/kit/CExtToolControlBar.h"
#include "platform/win/CModalResponder.h"

#include <gtest/gtest.h>

namespace {

// Runs a tool-bar combo box against a logging window that plays its bar and owner, and reads from
// the log what the combo sent. Item commands are numbered 1024 plus the item's index, both when
// sent directly and when chosen from the submenu the combo adds to a popup menu. Keys are passed
// to PreTranslateMessage by hand, without a message loop. The last test is separate: it copies a
// plain menu into the popup class and compares the checks.
constexpr UINT kKeyNotify = WM_USER + 40;

struct ComboFixture : ::testing::Test {
    // Declared before the owner, so it is destroyed after the window that holds a pointer to it.
    std::vector<LoggedMessage> log;
    LoggingWnd owner;
    CExtComboBox2 combo{u"Zoom"};

    void SetUp() override
    {
        owner.log = &log;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, u"bar", WS_POPUP, RECT{0, 0, 300, 40}, nullptr, 0));
        // Gives the width 120 and the control id 77, which the tests look for later; it has to
        // come before CreateOnBar, which takes no such values itself.
        combo.SetCreateParams(120, 200, 77, CBS_DROPDOWNLIST);
        ASSERT_TRUE(combo.CreateOnBar(&owner));
        for (const char16_t* text : {u"50%", u"100%", u"200%"})
            combo.AddString(text);
        // Drops whatever creation and filling logged, so that the tests count only their own
        // messages.
        log.clear();
    }
    std::vector<LoggedMessage> Seen(UINT message)
    {
        std::vector<LoggedMessage> out;
        for (const auto& m : log) {
            if (m.message == message)
                out.push_back(m);
        }
        return out;
    }
};

TEST_F(ComboFixture, ItemCommandSelectsAndNotifiesTheOwner)
{
    RECT rect;
    combo.GetWindowRect(&rect);
    EXPECT_EQ(rect.right - rect.left, 120);
    // 1024 + 2 stands for the item at index 2, "200%".
    combo.SendMessage(WM_COMMAND, 1024 + 2, 0);
    EXPECT_EQ(combo.GetCurSel(), 2);
    auto commands = Seen(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 77);
    EXPECT_EQ(HIWORD(commands[0].wParam), CBN_SELCHANGE);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(combo.m_hWnd));
    // Item commands are always enabled.
    CCmdUI ui;
    // There are only three items, so index 7 matches none; the command must be enabled all the
    // same.
    ui.m_nID = 1024 + 7;
    EXPECT_TRUE(ui.DoUpdate(&combo, TRUE));
    EXPECT_TRUE(ui.m_bEnableChanged);
    // An index the combo refuses sends nothing.
    log.clear();
    combo.SendMessage(WM_COMMAND, 1024 + 9, 0);
    EXPECT_TRUE(Seen(WM_COMMAND).empty());
}

TEST_F(ComboFixture, KeysReachTheOwnerOnlyWithAMessage)
{
    MSG enter{};
    enter.hwnd = combo.m_hWnd;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    // No notify message has been set yet, so Return must leave no trace in the owner's log.
    combo.PreTranslateMessage(&enter);
    EXPECT_TRUE(Seen(kKeyNotify).empty());
    combo.SetKeyNotifyMessage(kKeyNotify);
    for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE), WPARAM(VK_UP), WPARAM(VK_DOWN), WPARAM('A')}) {
        enter.wParam = key;
        combo.PreTranslateMessage(&enter);
    }
    const auto keys = Seen(kKeyNotify);
    // Five keys go in and four come out: Return, Escape, Up and Down are passed on, the letter is
    // not. The key is in wParam and the combo's id in lParam.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].wParam, WPARAM(VK_RETURN));
    EXPECT_EQ(keys[3].wParam, WPARAM(VK_DOWN));
    EXPECT_EQ(keys[0].lParam, 77);
}

TEST_F(ComboFixture, InAPopupMenuTheListIsASubmenuWhoseChoiceSelects)
{
    // Decides which submenu item must carry the check, and differs from the item chosen below so
    // that the choice is a real change.
    combo.SetCurSel(1);
    CExtPopupMenuWnd popup;
    popup.CreatePopupMenu(owner.m_hWnd);
    // The popup to fill travels in wParam, and the answer 1 tells the sender that the combo has
    // put itself in.
    EXPECT_EQ(combo.SendMessage(CExtToolControlBar::g_nMsgPutToPopupMenu(), reinterpret_cast<WPARAM>(&popup)), 1);
    ASSERT_EQ(popup.ItemGetCount(), 1);
    EXPECT_EQ(popup.ItemGetText(0), CString(u"Zoom"));
    CExtPopupMenuWnd* list = popup.ItemGetSubmenu(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ItemGetCount(), 3);
    EXPECT_EQ(list->ItemGetCmdID(2), 1026u);
    EXPECT_TRUE(list->ItemGetCheck(1));
    EXPECT_FALSE(list->ItemGetCheck(2));
    // Stands for the user's pick and must be loaded before the menu is tracked.
    CModalResponder::Get().LoadCommand(1026);
    EXPECT_EQ(popup.TrackPopupMenu(0, 10, 10), 1026u);
    // The selection is checked only after pumping, as the chosen command may still be waiting in
    // the queue.
    PumpPendingMessages();
    EXPECT_EQ(combo.GetCurSel(), 2);
    const auto commands = Seen(WM_COMMAND);
    // One notification for the pick; SetCurSel(1) above must have sent none.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(HIWORD(commands[0].wParam), CBN_SELCHANGE);
    // An empty list gives only the submenu item.
    combo.ResetContent();
    CExtPopupMenuWnd empty;
    empty.CreatePopupMenu(owner.m_hWnd);
    combo.SendMessage(CExtToolControlBar::g_nMsgPutToPopupMenu(), reinterpret_cast<WPARAM>(&empty));
    ASSERT_EQ(empty.ItemGetCount(), 1);
    EXPECT_EQ(empty.ItemGetSubmenu(0)->ItemGetCount(), 0);
}

TEST(PopupMenu2, ShowsTheMenusChecksInSubmenusToo)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 100, u"One");
    menu.AppendMenu(MF_STRING | MF_CHECKED, 101, u"Two");
    CMenu nested;
    ASSERT_TRUE(nested.CreatePopupMenu());
    nested.AppendMenu(MF_STRING | MF_CHECKED, 102, u"Three");
    nested.AppendMenu(MF_STRING, 103, u"Four");
    // Detach hands the submenu over to the outer menu, which destroys it with itself. Without it,
    // nested's destructor would destroy the same handle too.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(nested.Detach()), u"More");
    CExtPopupMenuWnd2 popup;
    ASSERT_TRUE(popup.UpdateFromMenu(nullptr, &menu));
    ASSERT_EQ(popup.ItemGetCount(), 3);
    EXPECT_FALSE(popup.ItemGetCheck(0));
    EXPECT_TRUE(popup.ItemGetCheck(1));
    CExtPopupMenuWnd* sub = popup.ItemGetSubmenu(2);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->ItemGetCheck(0));
    EXPECT_FALSE(sub->ItemGetCheck(1));
}

}  // namespace
