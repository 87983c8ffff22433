// The colour picker pane and popup, the palette window and dialog.

#include "ui/shell/CDlgColorWnd.h"
#include "ui/shell/CDlgPaletteWnd.h"

#include "core/state/CGlobal.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Fields {
    int red, green, blue, hue, saturation, lightness;
    bool operator==(const Fields& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && hue == o.hue && saturation == o.saturation &&
               lightness == o.lightness;
    }
};

std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << f.red << "," << f.green << "," << f.blue << " / " << f.hue << "," << f.saturation << ","
               << f.lightness;
}

Fields Read(CDlgColorWnd& pane)
{
    int v[CDlgColorWnd::kFields];
    for (int i = 0; i < CDlgColorWnd::kFields; ++i) {
        CString text;
        pane.Field(i).GetWindowText(text);
        v[i] = text.IsEmpty() ? -1 : std::stoi(text.ToUtf8());
    }
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Types into a field and confirms it with Enter (the field's notification).
void Enter(CDlgColorWnd& pane, UINT id, LPCTSTR text)
{
    pane.Field(int(id - CDlgColorWnd::ID_RED)).SetWindowText(text);
    pane.SendMessage(CCtrlEdit::EditEnterMessage(), 13, LPARAM(id));
}

class PaneHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"host", WS_POPUP, RECT{0, 0, 400, 320}, nullptr, 0));
        ASSERT_TRUE(pane.Create(&parent, RECT{0, 0, 400, 320}, WS_CHILD | WS_VISIBLE, 4096));
    }
    CWnd parent;
    CDlgColorWnd pane{RGB(0, 0, 0)};
};

} // namespace

TEST(ColorModelTest, HslFieldsBothWays)
{
    struct Row {
        COLORREF color;
        int h, s, l;
    };
    const Row shown[] = {
        {RGB(255, 0, 0), 0, 255, 128},
        {RGB(100, 100, 100), 0, 0, 100},
        {RGB(0, 0, 0), 0, 0, 0},
        {RGB(0, 255, 0), 85, 255, 128},
        {RGB(0, 0, 255), 170, 255, 128},
    };
    for (const Row& r : shown) {
        int h = -1, s = -1, l = -1;
        ColorToHsl(r.color, h, s, l);
        EXPECT_EQ((std::vector<int>{h, s, l}), (std::vector<int>{r.h, r.s, r.l})) << std::hex << r.color;
    }
    // Fields read as (value + 0.5) / 255: a round trip may move a channel.
    EXPECT_EQ(HslToColor(0, 255, 128), RGB(255, 4, 1));
    EXPECT_EQ(HslToColor(0, 0, 100), RGB(100, 100, 100));
    EXPECT_EQ(HslToColor(300, -7, 255), RGB(255, 255, 255));
}

TEST_F(PaneHost, FieldsFollowTheColourAndEachOther)
{
    pane.SetColor(RGB(255, 0, 0));
    EXPECT_EQ(Read(pane), (Fields{255, 0, 0, 0, 255, 128}));

    Enter(pane, CDlgColorWnd::ID_RED, u"300");
    EXPECT_EQ(pane.GetColor() & 0xFF, 255u);
    Enter(pane, CDlgColorWnd::ID_GREEN, u"77");
    EXPECT_EQ(pane.GetColor(), RGB(255, 77, 0));
    Enter(pane, CDlgColorWnd::ID_RED, u"");
    EXPECT_EQ(pane.GetColor(), RGB(0, 77, 0));

    Enter(pane, CDlgColorWnd::ID_SATURATION, u"0");
    Enter(pane, CDlgColorWnd::ID_LIGHTNESS, u"100");
    EXPECT_EQ(pane.GetColor(), RGB(100, 100, 100));
    EXPECT_EQ(Read(pane), (Fields{100, 100, 100, 0, 0, 100}));

    // The colour control's pick reaches the fields and the swatch.
    pane.ColorControl().SetColor(RGB(10, 20, 30), true);
    EXPECT_EQ(Read(pane).blue, 30);
    auto* swatch = static_cast<CCtrlColor*>(pane.GetDlgItem(CDlgColorWnd::ID_SWATCH));
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->m_fillColor, RGB(10, 20, 30));

    // The mode choice sets the control's display mode.
    pane.ModeBox().SetCurSel(2);
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgColorWnd::ID_MODE, CBN_SELENDOK), LPARAM(pane.ModeBox().m_hWnd));
    EXPECT_EQ(pane.ColorControl().GetMode(), 6);
}

TEST_F(PaneHost, FieldsLeftUnchangedApplyNothing)
{
    // Hue, saturation and lightness of (27, 34, 229) read back give another
    // colour: leaving a field nobody edited keeps the colour.
    pane.SetColor(RGB(27, 34, 229));
    const Fields shown = Read(pane);
    ASSERT_NE(HslToColor(shown.hue, shown.saturation, shown.lightness), RGB(27, 34, 229));
    for (UINT id = CDlgColorWnd::ID_RED; id <= CDlgColorWnd::ID_LIGHTNESS; ++id) {
        pane.SendMessage(CCtrlEdit::EditEnterMessage(), 0, LPARAM(id));
        pane.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(pane.Field(int(id - CDlgColorWnd::ID_RED)).m_hWnd));
        Enter(pane, id, pane.Field(int(id - CDlgColorWnd::ID_RED)).GetText());
        EXPECT_EQ(pane.GetColor(), RGB(27, 34, 229)) << id;
    }
    // An edited field applies its group, also with the value it showed
    // before another field changed the colour.
    Enter(pane, CDlgColorWnd::ID_HUE, u"0");
    EXPECT_NE(pane.GetColor(), RGB(27, 34, 229));
    pane.SetColor(RGB(27, 34, 229));
    Enter(pane, CDlgColorWnd::ID_RED, u"27");
    EXPECT_EQ(pane.GetColor(), RGB(27, 34, 229));
    Enter(pane, CDlgColorWnd::ID_LIGHTNESS, CString(std::to_string(shown.lightness - 1).c_str()));
    EXPECT_EQ(pane.GetColor(), HslToColor(shown.hue, shown.saturation, shown.lightness - 1));
}

TEST(ColorPopupTest, EnterDoesNotPressOk)
{
    CDlgColorPopup popup(RGB(1, 2, 3), nullptr);
    bool endedByEnter = true;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
        auto* dialog = static_cast<CDlgColorPopup*>(d);
        CCtrlEditInteger& red = dialog->GetPane()->Field(0);
        red.SetFocus();
        red.SetWindowText(u"200");
        QTest::keyClick(WinHost::FromWnd(&red)->Widget(), Qt::Key_Return);
        QApplication::processEvents();
        endedByEnter = !::IsWindowVisible(d->m_hWnd);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(popup.DoModal(), IDOK);
    EXPECT_FALSE(endedByEnter);
    EXPECT_EQ(popup.GetColor(), RGB(200, 2, 3));
}

TEST(PaletteDialogTest, EditsOnlyTheSelectedEntry)
{
    COLORREF palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = RGB(i * 10, 0, 0);
    const COLORREF grey3 = CGlobal::Instance().GetColor(3);
    const COLORREF grey0 = CGlobal::Instance().GetColor(0);

    CDlgPalettePopup dialog(palette, nullptr);
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
        auto* pane = static_cast<CDlgPaletteWnd*>(static_cast<CDlgPalettePopup*>(d)->GetPane());
        EXPECT_EQ(pane->GetSelectedEntry(), 0);
        EXPECT_EQ(pane->GetColor(), palette[0]);
        EXPECT_EQ(pane->Swatch(0).m_backColor, grey3);
        EXPECT_EQ(pane->Swatch(1).m_backColor, grey0);

        // A click selects and shows without changing; a pick changes only it.
        pane->Swatch(5).SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(pane->GetSelectedEntry(), 5);
        EXPECT_EQ(pane->GetColor(), palette[5]);
        EXPECT_EQ(pane->Swatch(5).m_backColor, grey3);
        EXPECT_EQ(pane->Swatch(0).m_backColor, grey0);
        pane->ColorControl().SetColor(RGB(1, 2, 3), true);
        Enter(*pane, CDlgColorWnd::ID_BLUE, u"99");

        // Each swatch takes an eighth of its row, narrower as the dialog narrows.
        RECT row0{}, wide{};
        pane->Swatch(0).GetWindowRect(&row0);
        pane->GetClientRect(&wide);
        EXPECT_NEAR(row0.right - row0.left, (wide.right - wide.left) / 8, 1);
        d->SetWindowPos(nullptr, 0, 0, 300, 400, SWP_NOMOVE | SWP_NOZORDER);
        RECT narrow{};
        pane->Swatch(0).GetWindowRect(&narrow);
        EXPECT_LT(narrow.right - narrow.left, row0.right - row0.left);

        d->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgPalettePopup::ID_KEEP, BN_CLICKED), 0);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetStoreAsDefault(), 1);
    COLORREF edited[16];
    dialog.GetPalette(edited);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(edited[i], i == 5 ? RGB(1, 2, 99) : palette[i]) << i;

    // Cancel: the caller reads nothing back, its palette stays.
    COLORREF kept[16];
    std::copy(palette, palette + 16, kept);
    CDlgPalettePopup cancelled(kept, nullptr);
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [](CWnd* d) {
        static_cast<CDlgPaletteWnd*>(static_cast<CDlgPalettePopup*>(d)->GetPane())->ColorControl().SetColor(0xFFFFFF, true);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetStoreAsDefault(), 0);
    EXPECT_TRUE(std::equal(kept, kept + 16, palette));
}
