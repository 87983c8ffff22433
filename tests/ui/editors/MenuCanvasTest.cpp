// The menu canvas and the menu editor over a project built in code: markers
// of the TV-safe area, jump targets from the button menu, paste at the button
// limit, the hint caption, context menus, a lost device, one undo step per
// command, and the editor's switches, rulers and linked submenus.

#include "EditorsTestSupport.h"
#include "ui/editors/CCanvasMenuObj.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndMenuEditor.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/objects/CDvdProject.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinUser.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using editorstest::CountingDocument;
using editorstest::Pump;

// The canvas's owner: records the owner messages it is sent and, as the
// menu editor does, reports each change.
class CanvasOwner : public CWnd {
public:
    std::vector<std::pair<UINT, WPARAM>> messages;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER + 14 && message <= WM_USER + 21)
            messages.emplace_back(message, wParam);
        if (message >= WM_USER + 14 && message <= WM_USER + 19)
            CGlobal::Instance().NotifyChange(nullptr, 1024, 0x20000);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.first == message ? 1 : 0;
        return n;
    }
};

std::vector<UINT> MenuIds(HWND receiver, UINT menuId)
{
    CExtPopupMenuWnd menu;
    EXPECT_TRUE(menu.LoadMenu(receiver, menuId)) << menuId;
    std::vector<UINT> ids;
    for (int i = 0; i < menu.ItemGetCount(); ++i)
        ids.push_back(menu.ItemGetCmdID(i));
    return ids;
}

struct CanvasFixture : ::testing::Test {
    CDvdProject project;
    CountingDocument document;
    CanvasOwner owner;
    CWndMenuCanvas canvas;
    CDvdMenu* menu = nullptr;

    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        menu = project.AddMenu(-1, nullptr);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        ASSERT_TRUE(canvas.Create(WS_CHILD | WS_VISIBLE, &owner, 4100, WM_USER + 14, WM_USER + 15, WM_USER + 16,
                                  WM_USER + 17, WM_USER + 18, WM_USER + 19, WM_USER + 20, WM_USER + 21));
    }
    void TearDown() override
    {
        canvas.SetMenu(nullptr);
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        CGlobal::Instance().ClearSelection();
        CModalResponder::Get().Clear();
    }
    CDvdMenuButton* AddButton(RECT r)
    {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(r);
        return static_cast<CDvdMenuButton*>(canvas.InsertObject(&prototype));
    }
    static std::vector<int> Positions(const CCanvasMarkerSet& set)
    {
        std::vector<int> positions;
        for (const CCanvasMarker* m : set.GetObjectMarkers())
            positions.push_back(m->position);
        return positions;
    }
};

TEST_F(CanvasFixture, SafeAreaAndCentreMarkersFollowTheCanvasSize)
{
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_TVSAFE, 90);
    struct Row {
        const char* name;
        BOOL pal;
        std::vector<int> x;
        std::vector<int> y;
    };
    const Row rows[] = {{"PAL", TRUE, {384, 38, 730}, {288, 28, 548}},
                        {"NTSC", FALSE, {360, 36, 684}, {270, 27, 513}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        menu->SetPAL(row.pal);
        ASSERT_EQ(canvas.SetMenu(menu), 0);
        EXPECT_EQ(Positions(canvas.GetHorizontalSet()), row.x);
        EXPECT_EQ(Positions(canvas.GetVerticalSet()), row.y);
    }
}

TEST_F(CanvasFixture, TargetMenuChoosesAndClearsTheButtonsTarget)
{
    CDvdMenu* other = project.AddMenu(-1, nullptr);
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    CDvdMenuButton* button = AddButton({100, 100, 200, 150});
    // The context menu builds the target list.
    CModalResponder::Get().LoadCommand(0);
    canvas.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(150, 120));
    const std::vector<CObject*> targets = canvas.GetTargets();
    const auto at = std::find(targets.begin(), targets.end(), static_cast<CObject*>(other));
    ASSERT_NE(at, targets.end());
    const UINT chooseOther = CWndMenuCanvas::ID_FIRST_TARGET + UINT(at - targets.begin());
    const UINT none = CWndMenuCanvas::ID_FIRST_TARGET + UINT(targets.size());

    owner.messages.clear();
    canvas.SendMessage(WM_COMMAND, chooseOther, 0);
    EXPECT_EQ(button->GetTarget(), other);
    canvas.SendMessage(WM_COMMAND, chooseOther, 0);  // the same target: nothing
    EXPECT_EQ(owner.Count(WM_USER + 17), 1);
    canvas.SendMessage(WM_COMMAND, none, 0);
    EXPECT_EQ(button->GetTarget(), nullptr);
    EXPECT_EQ(owner.Count(WM_USER + 17), 2);
    // Past the list nothing is chosen.
    canvas.SendMessage(WM_COMMAND, none + 1, 0);
    EXPECT_EQ(owner.Count(WM_USER + 17), 2);
}

TEST_F(CanvasFixture, PasteStopsAtTheButtonLimitWithItsMessage)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    const int limit = menu->GetMaxButtons();
    for (int i = 0; i < limit - 1; ++i)
        AddButton({10 + (i % 6) * 100, 10 + (i / 6) * 80, 60 + (i % 6) * 100, 50 + (i / 6) * 80});
    std::vector<CObject*> copies;
    for (int i = 0; i < 3; ++i) {
        auto* copy = new CDvdMenuButton;
        copy->SetButtonRect({0, 0, 40, 30});
        copies.push_back(copy);
    }
    CGlobal::Instance().SetSelectionList(copies);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    canvas.SendMessage(WM_COMMAND, CWndMenuCanvas::ID_PASTE, 0);
    EXPECT_EQ(menu->GetButtonCount(), limit);
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, CResString(324));
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

TEST_F(CanvasFixture, HintCaptionShowsOnlyOnAnEmptyMenu)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    EXPECT_TRUE(canvas.GetOverlay().GetHint().IsVisible());
    AddButton({100, 100, 200, 150});
    EXPECT_FALSE(canvas.GetOverlay().GetHint().IsVisible());
    canvas.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(menu->GetItemCount(), 0);
    EXPECT_TRUE(canvas.GetOverlay().GetHint().IsVisible());
}

TEST_F(CanvasFixture, ContextMenusByWhatIsUnderThePointer)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    CDvdMenuDropZone zone;
    zone.SetFrameRect({300, 300, 400, 400});
    canvas.InsertObject(&zone);
    struct Row {
        POINT p;
        UINT menuId;
    };
    for (const Row& row : {Row{{50, 50}, 53}, Row{{350, 350}, 385}}) {
        SCOPED_TRACE(row.menuId);
        CModalResponder::Get().LoadCommand(0);
        canvas.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(row.p.x, row.p.y));
        const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu).items;
        const std::vector<UINT> expected = MenuIds(canvas.m_hWnd, row.menuId);
        ASSERT_EQ(seen.size(), expected.size());
    }
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

TEST_F(CanvasFixture, LostDeviceIsResetByLaterPaints)
{
    canvas.MoveWindow(0, 0, 768, 576);
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    ASSERT_NE(canvas.GetDevice(), nullptr);
    canvas.SendMessage(WM_PAINT);
    D3DTestLoseDevice(canvas.GetDevice());
    canvas.SendMessage(WM_PAINT);
    EXPECT_TRUE(CWndMenuCanvas::IsResetPending());
    // The first retry finds the device still lost; a later one resets it.
    for (int i = 0; i < 3 && CWndMenuCanvas::IsResetPending(); ++i)
        canvas.SendMessage(WM_PAINT);
    EXPECT_FALSE(CWndMenuCanvas::IsResetPending());
    EXPECT_EQ(canvas.GetDevice()->TestCooperativeLevel(), D3D_OK);
}

TEST_F(CanvasFixture, DeleteOfManyItemsIsOneUndoStep)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    for (int i = 0; i < 5; ++i)
        AddButton({10 + i * 100, 10, 60 + i * 100, 60});
    CGlobal::Instance().SetModified(true, true);
    const int modified = document.modified;
    canvas.SendMessage(WM_COMMAND, CWndMenuCanvas::ID_SELECT_ALL, 0);
    canvas.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(menu->GetItemCount(), 0);
    EXPECT_GT(document.modified, modified);
    canvas.SetMenu(nullptr);
    ASSERT_TRUE(project.GetUndoHistory().Undo());
    ASSERT_EQ(project.GetMenuCount(), 1);
    EXPECT_EQ(project.GetMenuAt(0)->GetItemCount(), 5);
}

// ---- The menu editor ---------------------------------------------------------------------

struct MenuEditorFixture : ::testing::Test {
    CDvdProject project;
    CountingDocument document;
    CWnd host;
    CWndMenuEditor editor;

    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 700}, nullptr, 0));
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, &host));
        editor.MoveWindow(0, 0, 900, 700);
        CGlobal::Instance().SetListener(&editor, 4);
    }
    void TearDown() override
    {
        CGlobal::Instance().SetListener(nullptr, 4);
        editor.ShowMenu(nullptr);
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        CModalResponder::Get().Clear();
    }
};

TEST_F(MenuEditorFixture, SnappingAndGuidesSwitchTogether)
{
    project.AddMenu(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, 1, 0);
    ASSERT_NE(editor.GetCanvas().GetMenu(), nullptr);
    // Guides off: distance 0, snapping stays on.
    editor.SendMessage(WM_COMMAND, 34012, 0);
    EXPECT_FALSE(editor.GuidesShown());
    EXPECT_TRUE(editor.Snapping());
    EXPECT_EQ(editor.GetCanvas().GetHorizontalSet().GetSnapDistance(), 0);
    // Snapping "on" while the guides are off turns them on.
    editor.SendMessage(WM_COMMAND, 34022, 0);
    EXPECT_TRUE(editor.GuidesShown());
    EXPECT_TRUE(editor.Snapping());
    EXPECT_EQ(editor.GetCanvas().GetVerticalSet().GetSnapDistance(), 10);
    EXPECT_TRUE(editor.GetHorizontalRuler().AreMarkersShown());
}

TEST_F(MenuEditorFixture, RulerDragMovesLinesAtOnceAndStoresOnRelease)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, 1, 0);
    CCanvasRuler& ruler = editor.GetHorizontalRuler();
    const int pixel = ruler.ValueToPixel(200);
    ruler.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pixel, 10));
    ruler.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pixel + 20, 10));
    Pump();
    EXPECT_EQ(menu->GetGuides(true).GetSize(), 0);
    ASSERT_EQ(editor.GetCanvas().GetOverlay().GetLineSet(0).GetLineCount(), 1);
    ruler.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pixel + 20, 10));
    Pump();
    ASSERT_EQ(menu->GetGuides(true).GetSize(), 1);
    EXPECT_EQ(int(menu->GetGuides(true)[0]), 220);
}

TEST_F(MenuEditorFixture, PointerOutsideTheMenuHidesBothHoverLines)
{
    project.AddMenu(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, 1, 0);
    editor.SendMessage(WM_USER + 20, 100, 100);
    EXPECT_TRUE(editor.GetHorizontalRuler().IsHoverLineShown());
    EXPECT_TRUE(editor.GetVerticalRuler().IsHoverLineShown());
    editor.SendMessage(WM_USER + 20, 5000, 100);
    EXPECT_FALSE(editor.GetHorizontalRuler().IsHoverLineShown());
    EXPECT_FALSE(editor.GetVerticalRuler().IsHoverLineShown());
}

TEST_F(MenuEditorFixture, LinkedSubmenusAreNumberedAndLeadBack)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    menu->SetName(u"M");
    CGlobal::Instance().NotifyChange(nullptr, 1, 0);
    ASSERT_EQ(editor.AddLinkedMenu(menu, 120, 90), 0);
    ASSERT_EQ(editor.AddLinkedMenu(menu, 120, 90), 0);
    ASSERT_EQ(project.GetMenuCount(), 3);
    CString one;
    one.Format(CResString(327), 1);
    CString two;
    two.Format(CResString(327), 2);
    EXPECT_EQ(CString(project.GetMenuAt(1)->GetName()), CString(u"M-") + one);
    EXPECT_EQ(CString(project.GetMenuAt(2)->GetName()), CString(u"M-") + two);
    CDvdMenuButton* button = menu->GetButtonAt(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTarget(), project.GetMenuAt(1));
    EXPECT_EQ(project.GetMenuAt(1)->GetLinkSlotTarget(1), button->GetTargetProxy());
}

TEST_F(MenuEditorFixture, ApplyToAllAnsweredNoChangesNothing)
{
    CDvdMenu* a = project.AddMenu(-1, nullptr);
    CDvdMenu* b = project.AddMenu(-1, nullptr);
    project.SetCurrentMenu(a);
    CGlobal::Instance().NotifyChange(nullptr, 1, 0);
    a->SetDuration(12.0);
    const double before = b->GetDuration();
    const int modified = document.modified;
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
    editor.SendMessage(WM_COMMAND, 34151, 0);
    EXPECT_EQ(b->GetDuration(), before);
    EXPECT_EQ(document.modified, modified);
    // Yes: every other menu changes and the document is marked once.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
    editor.SendMessage(WM_COMMAND, 34151, 0);
    EXPECT_EQ(b->GetDuration(), 12.0);
    EXPECT_EQ(document.modified, modified + 1);
}

TEST_F(MenuEditorFixture, HidingTheTabStopsThePreview)
{
    project.AddMenu(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, 1, 0);
    editor.SendMessage(WM_COMMAND, 32812, 0);
    EXPECT_TRUE(editor.IsPreviewPlaying());
    editor.ShowWindow(SW_HIDE);
    Pump();
    EXPECT_FALSE(editor.IsPreviewPlaying());
    EXPECT_FALSE(editor.GetCanvas().IsPlaying());
}

}  // namespace
