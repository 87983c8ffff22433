// The kit's dialog controls: a button's drop-down goes to its parent, a
// label draws through its override, anchors follow the dialog's size.

#include "platform/kit/CExtControls.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinHost.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CommandParent : public CWnd {
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

class RedLabel : public CExtLabel {
protected:
    void OnDrawLabelText(CDC& dc, const RECT& rect, const CString&, UINT, bool) override
    {
        dc.FillSolidRect(&rect, RGB(255, 0, 0));
    }
};

TEST(KitControlsTest, DropDownCommandGoesToTheParentAndLabelsDrawThroughTheirOverride)
{
    CModalResponder::Get().SetTestMode(true);
    CommandParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    CButton plain;
    ASSERT_TRUE(plain.Create(u"Build", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 20}, &parent, 40));
    // The kit button takes over a button that already exists.
    CExtButton button;
    ASSERT_TRUE(button.SubclassWindow(plain.m_hWnd));
    button.m_menu.CreatePopupMenu();
    button.m_menu.AppendMenu(MF_STRING, 33995, u"Build now");
    CModalResponder::Get().LoadCommand(33995);
    QTest::mouseClick(WinHost::FromWnd(&button)->Widget(), Qt::LeftButton);
    PumpPendingMessages();
    EXPECT_EQ(parent.commands, std::vector<UINT>{33995}) << "the menu's command, not the click, reaches the parent";
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
    button.UnsubclassWindow();

    RedLabel label;
    ASSERT_TRUE(label.Create(u"Name", WS_CHILD | WS_VISIBLE, RECT{0, 30, 80, 50}, &parent));
    const QImage image = WinHost::FromWnd(&label)->Widget()->grab().toImage();
    EXPECT_EQ(image.pixel(40, 10) & 0xFFFFFF, 0xFF0000u);
}

class AnchoredDialog : public CExtResizableDialog {
public:
    AnchoredDialog() : CExtResizableDialog(11) {}
    CEdit edit;
    CButton ok;

protected:
    void CreateControls() override
    {
        edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 30}, this, 100);
        ok.Create(u"OK", WS_CHILD | WS_VISIBLE, RECT{120, 40, 180, 60}, this, IDOK);
    }
    BOOL OnInitDialog() override
    {
        AddAnchor(100, SIZE{0, 0}, SIZE{100, 0});
        AddAnchor(IDOK, SIZE{100, 100}, SIZE{100, 100});
        return TRUE;
    }
};

TEST(KitControlsTest, AnchorsMoveByPercentOfTheGrowth)
{
    CModalResponder::Get().SetTestMode(true);
    AnchoredDialog dialog;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* shown) {
        RECT window;
        shown->GetWindowRect(&window);
        shown->MoveWindow(window.left, window.top, window.right - window.left + 40, window.bottom - window.top + 20);
        RECT edit, ok;
        dialog.edit.GetWindowRect(&edit);
        dialog.ok.GetWindowRect(&ok);
        shown->ScreenToClient(&edit);
        shown->ScreenToClient(&ok);
        EXPECT_EQ(edit.right - edit.left, 140) << "stretched by the whole growth";
        EXPECT_EQ(ok.left, 160);
        EXPECT_EQ(ok.top, 60);
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

}  // namespace


namespace {

// A wizard on a template with controls: the kit's buttons take over the
// template's "Button" windows.
class WizardDialog : public CExtResizableDialog {
public:
    WizardDialog() : CExtResizableDialog(384) {}
    CExtButton back, next, cancel;

protected:
    BOOL OnInitDialog() override
    {
        back.SubclassWindow(GetDlgItem(388)->m_hWnd);
        next.SubclassWindow(GetDlgItem(389)->m_hWnd);
        cancel.SubclassWindow(GetDlgItem(IDCANCEL)->m_hWnd);
        AddAnchor(389, SIZE{100, 100}, SIZE{100, 100});
        return TRUE;
    }
};

TEST(KitControlsTest, TemplateControlsAreMadeWithTheDialog)
{
    QTemporaryDir dir;
    QFile res(dir.path() + QStringLiteral("/wizard.res"));
    ASSERT_TRUE(res.open(QIODevice::WriteOnly));
    res.write("[dialogs]\n384 = 300 200\n"
              "[dialog 384]\ncaption New project\n"
              "control 386 Static 100 10 190 150 0x50000000 \\s\n"
              "control 388 Button 130 175 50 14 0x50010000 < &Back\n"
              "control 389 Button 185 175 50 14 0x50010001 &Next >\n"
              "control 2 Button 245 175 50 14 0x50010000 Cancel\n");
    res.close();
    ASSERT_TRUE(CLangModule::Get().LoadFile(res.fileName().toStdString()));
    CModalResponder::Get().SetTestMode(true);
    WizardDialog wizard;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* shown) {
        CString caption;
        shown->GetWindowText(caption);
        EXPECT_EQ(caption, CString(u"New project"));
        CWnd* next = shown->GetDlgItem(389);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next, &wizard.next) << "the kit button took the template's window over";
        EXPECT_EQ(next->GetClassName(), CString(u"Button"));
        RECT rect;
        next->GetWindowRect(&rect);
        shown->ScreenToClient(&rect);
        EXPECT_EQ(rect.left, 185 * 6 / 4);
        EXPECT_EQ(rect.top, 175 * 13 / 8);
        CString text;
        next->GetWindowText(text);
        EXPECT_EQ(text, CString(u"&Next >"));
        shown->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    CLangModule::Get().Unload();
}

}  // namespace
