// The application's colour grid popup and button: wrap-around keys inside the
// grid, the kit's cell numbering, sizes, notifications with the cookie, and a
// kit table that stays as it was.

#include "tests/platform/win/WinTestWindow.h"

#include "ui/controls/CExtCustomColorButton.h"

#include "platform/kit/CExtControlBar.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives the colour popup directly by keys, points and item choices, then through the button that
// opens it, and checks the colours and messages that come out. Grid supplies colours that differ
// from index to index, so a colour tells which element a cell shows. ColorReceiver stands where
// the application's window would and records the notifications, which are read only after the
// pending messages have been pumped. The button tests load an answer into the modal responder
// before opening the popup, in place of a user's choice.
std::vector<COLORREF> Grid(int count)
{
    std::vector<COLORREF> colors;
    for (int i = 0; i < count; ++i)
        colors.push_back(RGB(i, 255 - i, 7));
    return colors;
}

struct Notified {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Keeps the three colour messages in order of arrival and answers them with 0. Returning true
// marks a message as handled; for others the handler returns false and leaves them to the base
// window.
struct ColorReceiver : LoggingWnd {
    std::vector<Notified> seen;
    ColorReceiver()
    {
        handler = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message == CExtPopupColorMenuWnd::g_nMsgNotifyColorChanged()
                || message == CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally()
                || message == CExtPopupColorMenuWnd::g_nMsgNotifyCustColor()) {
                seen.push_back({message, wParam, lParam});
                *result = 0;
                return true;
            }
            return false;
        };
    }
};

TEST(ColorPopup, ArrowsWrapInsideTheGrid)
{
    struct Case {
        const char* name;
        int rows, columns;
        int from;
        UINT key;
        int to;
    };
    // A cell's number is row x 8 + column, however few columns the grid has. In a 4 x 4 grid,
    // right from 1 x 8 + 3 = 11 wraps to 8, and up from cell 1 wraps to row 3, 3 x 8 + 1 = 25. A
    // grid of 7 rows and 10 columns is cut to 5 by 8, so right from 7 gives 0 and down from 33
    // gives 1.
    const Case cases[] = {
        {"4 x 4: right from column 3 of row 1", 4, 4, 1 * 8 + 3, VK_RIGHT, 8},
        {"4 x 4: down from row 3 of column 2", 4, 4, 3 * 8 + 2, VK_DOWN, 2},
        {"4 x 4: left from column 0", 4, 4, 8, VK_LEFT, 11},
        {"4 x 4: up from row 0", 4, 4, 1, VK_UP, 25},
        {"nothing hovered goes to cell 0", 4, 4, -1, VK_UP, 0},
        {"default button hovered goes to cell 0", 4, 4, -4, VK_LEFT, 0},
        {"10 x 7 shows 8 columns", 7, 10, 7, VK_RIGHT, 0},
        {"10 x 7 shows 5 rows", 7, 10, 4 * 8 + 1, VK_DOWN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto colors = Grid(c.rows * c.columns);
        CExtPopupColorMenuWnd2 popup;
        popup.SetColors(c.rows, c.columns, colors.data());
        popup.SetHover(c.from);
        // The key must be reported as handled even when nothing was hovered and the hover only
        // jumps to cell 0.
        EXPECT_TRUE(popup.OnPickerKey(c.key));
        EXPECT_EQ(popup.GetHover(), c.to);
    }
}

TEST(ColorPopup, GridsLargerThanTheKitsShowTheirTopLeft)
{
    // 7 rows of 10 columns, two more each way than the popup shows.
    const auto colors = Grid(70);
    CExtPopupColorMenuWnd2 popup;
    popup.SetColors(7, 10, colors.data());
    EXPECT_EQ(popup.GetRows(), 5);
    EXPECT_EQ(popup.GetColumns(), 8);
    // Cell (column 3, row 2) shows the given grid's element 2 x 10 + 3.
    EXPECT_EQ(popup.CellColor(2 * 8 + 3), colors[2 * 10 + 3]);
    // Cut to 8 columns, the popup must be exactly as wide as the kit's own.
    EXPECT_EQ(popup.MeasureSize().cx, CExtPopupColorMenuWnd().MeasureSize().cx);
    // No grid: the kit's own popup, and the arrows divide by nothing.
    popup.SetColors(0, 4, colors.data());
    EXPECT_FALSE(popup.HasGrid());
    EXPECT_TRUE(popup.OnPickerKey(VK_RIGHT));
}

TEST(ColorPopup, HitTestAndSizeFollowTheGrid)
{
    const auto colors = Grid(16);
    CExtPopupColorMenuWnd2 popup;
    popup.SetColors(4, 4, colors.data());
    const SIZE standard = CExtPopupColorMenuWnd().MeasureSize();
    const SIZE size = popup.MeasureSize();
    // Cells are 20 pixels square. Against the kit's 8 by 5 cells, four columns fewer take off 80
    // pixels and one row fewer takes off 20.
    EXPECT_EQ(size.cx, standard.cx - 80);
    EXPECT_EQ(size.cy, standard.cy - 20);
    // The first row of cells starts below a 4 pixel margin, the button at the top and another 4
    // pixels.
    const int top = 4 + CExtPopupColorMenuWnd::kButtonHeight + 4;
    // Cell 5 of the kit's 8-column layout lies outside a 4-column grid.
    EXPECT_EQ(popup.HitTest(POINT{4 + 5 * 20 + 10, top + 10}), -1);
    // The point is the middle of column 2, row 3, and the answer is numbered by the 8-column
    // layout: 26, not the 14 that a 4-column count would give.
    EXPECT_EQ(popup.HitTest(POINT{4 + 2 * 20 + 10, top + 3 * 20 + 10}), 3 * 8 + 2);
    EXPECT_EQ(popup.HitTest(POINT{20, 10}), -4);
    // Measured from the bottom edge, because the popup's height changes with the number of rows.
    EXPECT_EQ(popup.HitTest(POINT{20, size.cy - 10}), -5);
    EXPECT_EQ(popup.HitTest(POINT{1, 1}), -1);
}

TEST(ColorPopup, NotificationsCarryTheCookieAndCustomStoresMinusTwo)
{
    ColorReceiver receiver;
    ASSERT_TRUE(receiver.CreateEx(0, nullptr, u"r", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    const auto colors = Grid(16);
    COLORREF result = 0;
    {
        CExtPopupColorMenuWnd2 popup;
        popup.SetColors(4, 4, colors.data());
        popup.SetReceiver(receiver.m_hWnd);
        popup.m_lParamCookie = 0x77;
        popup.m_pClrResult = &result;
        // Hovering cell 0 first makes the right arrow land on cell 1, whose colour is then
        // expected in the result and in both messages. Return makes the choice final and closes
        // the popup.
        popup.SetHover(0);
        popup.OnPickerKey(VK_RIGHT);
        popup.OnPickerKey(VK_RETURN);
        EXPECT_TRUE(popup.IsClosed());
    }
    EXPECT_EQ(result, colors[1]);
    {
        CExtPopupColorMenuWnd2 popup;
        popup.SetColors(4, 4, colors.data());
        popup.SetReceiver(receiver.m_hWnd);
        // A cookie different from the first popup's shows which of the two popups a recorded
        // message came from.
        popup.m_lParamCookie = 0x78;
        popup.m_pClrResult = &result;
        popup.ChooseItem(CExtPopupColorMenuWnd2::HT_CUSTOM2);
    }
    // The custom choice carries no colour: the result becomes -2 as a COLORREF, 0xFFFFFFFE, while
    // the message's wParam stays 0.
    EXPECT_EQ(result, COLORREF(-2));
    PumpPendingMessages();
    // Two messages come from the first popup and one from the second. Setting the hover from code
    // must add none, or the count and the order below would be off.
    ASSERT_EQ(receiver.seen.size(), 3u);
    EXPECT_EQ(receiver.seen[0].message, CExtPopupColorMenuWnd::g_nMsgNotifyColorChanged());
    EXPECT_EQ(receiver.seen[0].wParam, WPARAM(colors[1]));
    EXPECT_EQ(receiver.seen[1].message, CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally());
    EXPECT_EQ(receiver.seen[1].wParam, WPARAM(colors[1]));
    EXPECT_EQ(receiver.seen[1].lParam, 0x77);
    EXPECT_EQ(receiver.seen[2].message, CExtPopupColorMenuWnd::g_nMsgNotifyCustColor());
    EXPECT_EQ(receiver.seen[2].wParam, 0u);
    EXPECT_EQ(receiver.seen[2].lParam, 0x78);
}

TEST(ColorPopup, ButtonKeepsItsGridAndLeavesTheKitTableAlone)
{
    // A copy taken before the button exists, to compare the kit's shared table with at the end.
    std::vector<ExtColorEntry> before(ExtColorTable().begin(), ExtColorTable().end());
    CModalResponder::Get().SetTestMode(true);
    ColorReceiver parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    CExtCustomColorButton button;
    ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 20}, &parent, 9));
    const auto colors = Grid(16);
    button.SetColorGrid(4, 4, colors.data());
    button.m_lParamCookie = 0x99;
    std::vector<COLORREF> out(100);
    // The return value is the number of colours in the grid, 4 x 4 = 16, not the room of 100
    // offered.
    EXPECT_EQ(button.GetColorGrid(out.data(), 100), 16);
    EXPECT_EQ(out[15], colors[15]);
    EXPECT_EQ(CExtCustomColorButton().GetColorGrid(out.data(), 100), 0);

    CModalResponder::Answer answer;
    answer.kind = CModalResponder::Kind::Color;
    answer.color = colors[5];
    // Loaded before the click, since the popup opened by the click takes its answer from the
    // responder.
    CModalResponder::Get().Load(answer);
    QTest::mouseClick(WinHost::FromWnd(&button)->Widget(), Qt::LeftButton);
    PumpPendingMessages();
    EXPECT_EQ(button.m_clrSelected, colors[5]);
    ASSERT_FALSE(parent.seen.empty());
    EXPECT_EQ(parent.seen.back().lParam, 0x99);
    // The custom-colour notification reaching the button goes on to the parent.
    button.SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyCustColor(), 0, 0x99);
    EXPECT_EQ(parent.seen.back().message, CExtPopupColorMenuWnd::g_nMsgNotifyCustColor());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(ExtColorTable()[i].color, before[i].color);
        EXPECT_EQ(CString(ExtColorTable()[i].name), CString(before[i].name));
    }
}

TEST(ColorPopup, OnABarThePopupOpensAwayFromItsDockEdgeAndReportsPastTheBar)
{
    CModalResponder::Get().SetTestMode(true);
    ColorReceiver parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    CExtControlBar bar;
    ASSERT_TRUE(bar.Create(u"bar", &parent, 100, WS_CHILD | WS_VISIBLE));
    CExtCustomColorButton button;
    // The button sits on the bar and the bar on the parent, so a notification found in the
    // parent's list has gone past the bar.
    ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 20}, &bar, 9));
    const auto colors = Grid(16);
    button.SetColorGrid(4, 4, colors.data());
    button.m_lParamCookie = 0x55;
    // The low four bits of the button's menu flags give way to the dock bar's
    // alignment (a bar not docked yet sits on the left one: 1); 0x20 always, 0x40
    // for the select-any mode.
    button.SetMenuFlags(0xF00F);
    CModalResponder::Answer answer;
    answer.kind = CModalResponder::Kind::Color;
    answer.color = colors[3];
    CModalResponder::Get().Load(answer);
    EXPECT_TRUE(button.OpenPopup(true));
    // From 0xF00F the low F is dropped and 0xF000 kept; with 1, 0x20 and 0x40 that makes 0xF061.
    // The second opening, without select-any, gives 0xF021.
    EXPECT_EQ(button.GetLastTrackFlags(), 0xF000u | 1u | 0x20u | 0x40u);
    PumpPendingMessages();
    ASSERT_FALSE(parent.seen.empty());
    EXPECT_EQ(parent.seen.back().message, CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally());
    EXPECT_EQ(parent.seen.back().lParam, 0x55);

    CModalResponder::Get().Load(answer);
    EXPECT_TRUE(button.OpenPopup(false));
    EXPECT_EQ(button.GetLastTrackFlags(), 0xF000u | 1u | 0x20u);
}

}  // namespace
