// The colour picker: the shared table, the cell geometry, and a choice that
// posts ChangedFinally with the cookie.

#include "platform/kit/CExtColorCtrl.h"
#include "platform/kit/CExtPopupColorMenuWnd.h"
#include "platform/win/WinHost.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class ColorReceiver : public CWnd {
public:
    std::vector<std::pair<COLORREF, LPARAM>> finally;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally()) {
            finally.emplace_back(COLORREF(wParam), lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(KitColorTest, ChoiceFromTheButtonPostsChangedFinallyWithTheCookie)
{
    CModalResponder::Get().SetTestMode(true);
    ColorReceiver parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    CExtColorButton button;
    ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 20}, &parent, 9));
    button.m_lParamCookie = 0x1234;
    CModalResponder::Answer answer;
    answer.kind = CModalResponder::Kind::Color;
    answer.color = RGB(255, 102, 0);
    CModalResponder::Get().Load(answer);
    QTest::mouseClick(WinHost::FromWnd(&button)->Widget(), Qt::LeftButton);
    PumpPendingMessages();
    ASSERT_EQ(parent.finally.size(), 1u);
    EXPECT_EQ(parent.finally[0].first, RGB(255, 102, 0));
    EXPECT_EQ(parent.finally[0].second, 0x1234);
    EXPECT_EQ(button.m_clrSelected, RGB(255, 102, 0));
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

TEST(KitColorTest, FortyColoursInEightByFiveCellsOfTwentyPixels)
{
    EXPECT_EQ(ExtColorTable().size(), 40u);
    EXPECT_EQ(ExtColorTable()[0].color, RGB(0, 0, 0));
    EXPECT_EQ(ExtColorTable()[39].color, RGB(255, 255, 255));
    CExtPopupColorMenuWnd popup;
    const SIZE size = popup.MeasureSize();
    EXPECT_EQ(size.cx, 8 * 20 + 8);
    EXPECT_EQ(popup.HitTest(POINT{4 + 20 * 3 + 5, 4 + 26 + 20 * 2 + 5}), 8 * 2 + 3);
    EXPECT_EQ(popup.HitTest(POINT{20, 10}), CExtPopupColorMenuWnd::HT_DEFAULT);
    EXPECT_EQ(popup.HitTest(POINT{20, size.cy - 10}), CExtPopupColorMenuWnd::HT_CUSTOM);
}

}  // namespace

namespace {

class ColorCtrlParent : public CWnd {
public:
    std::vector<std::pair<WPARAM, COLORREF>> changes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CExtColorCtrl::g_nMsgColorChanged()) {
            changes.emplace_back(wParam, reinterpret_cast<const ColorChangedRecord*>(lParam)->m_clrCurrent);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(KitColorTest, ColorCtrlModesPickAndNotifyWithTheId)
{
    ColorCtrlParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    CExtColorCtrl ctrl;
    ASSERT_TRUE(ctrl.Create(&parent, RECT{0, 0, 180, 100}, 77, 5));
    COLORREF color = 0;
    ctrl.SetColor(RGB(0, 0, 0));
    ASSERT_TRUE(ctrl.ColorAt(POINT{159, 0}, &color));
    EXPECT_EQ(color, RGB(255, 255, 0)) << "mode 5: red across, green up";
    ASSERT_TRUE(ctrl.ColorAt(POINT{170, 0}, &color));
    EXPECT_EQ(color, RGB(0, 0, 255)) << "the blue bar";
    ctrl.SetMode(6);
    ASSERT_TRUE(ctrl.ColorAt(POINT{1, 1}, &color));
    EXPECT_EQ(color, ExtColorTable()[0].color);
    ASSERT_TRUE(ctrl.ColorAt(POINT{179, 99}, &color));
    EXPECT_EQ(color, ExtColorTable()[39].color);
    ctrl.SetMode(0);
    ASSERT_TRUE(ctrl.ColorAt(POINT{0, 0}, &color));
    EXPECT_EQ(color, RGB(0, 0, 0)) << "lightness 0 stays black whatever the hue";
    ctrl.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(170, 50));
    ASSERT_EQ(parent.changes.size(), 1u);
    EXPECT_EQ(parent.changes[0].first, 77u);
    EXPECT_NE(parent.changes[0].second, RGB(0, 0, 0));
    const QImage image = WinHost::FromWnd(&ctrl)->Widget()->grab().toImage();
    EXPECT_EQ(image.width(), 180);
}

}  // namespace
