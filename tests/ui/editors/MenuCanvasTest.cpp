// The menu canvas and the menu editor over a project built in code: markers
// of the TV-safe area, jump targets from the button menu, paste at the button
// limit, the hint caption, context menus, a lost device, one undo step per
// edit that undo takes back byte for byte, files that do not load, and the
// editor's switches, rulers and linked submenus.

#include "EditorsTestSupport.h"
#include "ui/editors/CCanvasMenuObj.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndMenuEditor.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "create/pipeline/CMenuBuildStep.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CCopiedObjects.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/shell/CMenuDropCanvas.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Hooks.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/gdi/CDC.h"
#include "platform/imaging/PLBmp.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinUser.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using editorstest::CountingDocument;
using editorstest::Pump;
using editorstest::ProjectBytes;

// The canvas's owner: records the owner messages it is sent and, as the
// menu editor does, reports each change.
class CanvasOwner : public CWnd {
public:
    // Message and wParam in order of arrival. Tests clear the list when messages from their
    // preparation should not count.
    std::vector<std::pair<UINT, WPARAM>> messages;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Both tests are on ranges, so they depend on the numeric order of the message constants.
        // A new owner message outside the range would go unrecorded.
        if (message >= CProjObjSource::WM_OBJ_CHANGED && message <= CWndMenuEditor::WM_CANVAS_AUDIO)
            messages.emplace_back(message, wParam);
        // The narrower range: messages above WM_TRACK_CHANGED are recorded but do not report a
        // change of the menu.
        if (message >= CProjObjSource::WM_OBJ_CHANGED && message <= CWndMenuEditor::WM_TRACK_CHANGED)
            CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MENU_CHANGED, MenuChange::ITEMS_ADDED_OR_REMOVED);
        // The base still handles each message, so recording does not alter how the window behaves.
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

// Reads the command ids in menu order from the same resource the program loads. A menu that fails
// to load is reported without ending the caller's test, since this function returns a value.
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
    // Members are destroyed in reverse order, so the canvas goes before its owner, and both go
    // before the project whose menu they showed.
    CDvdProject project;
    CountingDocument document;
    CanvasOwner owner;
    CWndMenuCanvas canvas;
    CDvdMenu* menu = nullptr;

    // The project is bound before its menu is made and before the canvas exists. The canvas is
    // left without a menu, so that a test can set the menu's format or guides first and then call
    // SetMenu itself.
    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        menu = project.AddMenu(-1, nullptr);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        ASSERT_TRUE(canvas.Create(
            WS_CHILD | WS_VISIBLE, &owner, 4100, CProjObjSource::WM_OBJ_CHANGED, CWndMenuEditor::WM_ITEMS_ADDED_REMOVED,
            CWndMenuEditor::WM_ITEMS_MOVED, CWndMenuEditor::WM_BUTTON_TARGET_CHANGED, CWndMenuEditor::WM_TEXT_CHANGED,
            CWndMenuEditor::WM_TRACK_CHANGED, CWndMenuEditor::WM_CANVAS_MOUSE, CWndMenuEditor::WM_CANVAS_AUDIO));
    }
    // The canvas lets go of the menu while the project is still bound. The global state is cleared
    // too, so no selection or unused dialog answer reaches the next test.
    void TearDown() override
    {
        canvas.SetMenu(nullptr);
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        CGlobal::Instance().ClearSelection();
        CModalResponder::Get().Clear();
    }
    // The prototype ends with this call, so tests work with the returned pointer, which is the
    // button that now stands in the menu. The canvas has to show a menu first.
    CDvdMenuButton* AddButton(RECT r)
    {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(r);
        return static_cast<CDvdMenuButton*>(canvas.InsertObject(&prototype));
    }
    // Keeps the order of the set, so the expected lists depend on it: centre, near margin, far
    // margin.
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
    // The canvas is 768 x 576 or 720 x 540. At 90 percent each margin is 5 percent, cut to a whole
    // number: 768 gives 38.4, so 38, and the far marker is 768 - 38 = 730. Likewise 576 gives 28
    // and 548. Rounding 28.8 up instead would move both vertical markers.
    const Row rows[] = {{"PAL", TRUE, {384, 38, 730}, {288, 28, 548}},
                        {"NTSC", FALSE, {360, 36, 684}, {270, 27, 513}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The format is set before SetMenu, which has to place the markers anew although it is
        // given the same menu in both rows.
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
    // A copy, so the positions worked out below keep their meaning even if the canvas builds its
    // list again.
    const std::vector<CObject*> targets = canvas.GetTargets();
    const auto at = std::find(targets.begin(), targets.end(), static_cast<CObject*>(other));
    ASSERT_NE(at, targets.end());
    // A target's command is the first id plus its place in the list, and the id just after the
    // last target means no target. With three targets, the offsets 0 to 2 choose and 3 clears.
    const UINT chooseOther = CWndMenuCanvas::ID_FIRST_TARGET + UINT(at - targets.begin());
    const UINT none = CWndMenuCanvas::ID_FIRST_TARGET + UINT(targets.size());

    // Inserting the button and opening its menu may have sent messages; the counts below start
    // from here.
    owner.messages.clear();
    canvas.SendMessage(WM_COMMAND, chooseOther, 0);
    EXPECT_EQ(button->GetTarget(), other);
    canvas.SendMessage(WM_COMMAND, chooseOther, 0);  // the same target: nothing
    EXPECT_EQ(owner.Count(CWndMenuEditor::WM_BUTTON_TARGET_CHANGED), 1);
    canvas.SendMessage(WM_COMMAND, none, 0);
    // Clearing is a change like choosing, so the owner hears of it and the count rises to 2.
    EXPECT_EQ(button->GetTarget(), nullptr);
    EXPECT_EQ(owner.Count(CWndMenuEditor::WM_BUTTON_TARGET_CHANGED), 2);
    // Past the list nothing is chosen.
    canvas.SendMessage(WM_COMMAND, none + 1, 0);
    EXPECT_EQ(owner.Count(CWndMenuEditor::WM_BUTTON_TARGET_CHANGED), 2);
}

TEST_F(CanvasFixture, PasteStopsAtTheButtonLimitWithItsMessage)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    // One place is left free while three buttons are pasted, so the paste has to stop in the
    // middle. The existing buttons stand six to a row, 100 apart across and 80 down: number 6
    // begins at (10, 90).
    const int limit = menu->GetMaxButtons();
    for (int i = 0; i < limit - 1; ++i)
        AddButton({10 + (i % 6) * 100, 10 + (i / 6) * 80, 60 + (i % 6) * 100, 50 + (i / 6) * 80});
    std::vector<std::unique_ptr<CDvdProjObj>> copies;
    for (int i = 0; i < 3; ++i) {
        auto copy = std::make_unique<CDvdMenuButton>();
        copy->SetButtonRect({0, 0, 40, 30});
        copies.push_back(std::move(copy));
    }
    // The copies move into the selection object, which is handed over as a raw pointer and not
    // freed here; TearDown clears the selection.
    CGlobal::Instance().SetSelection(new CCopiedObjects(&project, std::move(copies)));
    // The answer has to be queued before the paste, because the box is answered from the queue.
    // Nothing pending afterwards shows that a box did appear.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    canvas.SendMessage(WM_COMMAND, CWndMenuCanvas::ID_PASTE, 0);
    EXPECT_EQ(menu->GetButtonCount(), limit);
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, CResString(324));
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

// Two buttons cut together, the first jumping to the second, pasted where
// only one fits: the pasted one loses its jump, and a box after the limit's
// says that its target was cut with it and left out, not deleted. Pasted
// where both fit, the jump leads to the pasted second button, silently.
TEST_F(CanvasFixture, CutButtonsLeftOutOfThePasteAreSaid)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    CDvdMenuButton* x = AddButton({10, 10, 60, 50});
    CDvdMenuButton* y = AddButton({110, 10, 160, 50});
    // A jump to a button is held through the button's target proxy, not through the button itself,
    // so the comparisons below use proxies too.
    x->SetTarget(y->GetTargetProxy());
    canvas.GetModel().SelectAll();
    canvas.SendMessage(WM_COMMAND, CWndMenuCanvas::ID_CUT, 0);
    ASSERT_EQ(menu->GetButtonCount(), 0);

    canvas.SendMessage(WM_COMMAND, CWndMenuCanvas::ID_PASTE, 0);
    ASSERT_EQ(menu->GetButtonCount(), 2);
    // Peeking may give null, and two nulls would compare equal. The next check rules that out.
    EXPECT_EQ(menu->GetButtonAt(0)->GetTarget(), menu->GetButtonAt(1)->PeekTargetProxy());
    EXPECT_NE(menu->GetButtonAt(0)->GetTarget(), nullptr);

    // Starts after the two pasted buttons and stops one short of the limit, so the second paste
    // has room for the first cut button but not for the one it jumps to.
    for (int i = menu->GetButtonCount(); i < menu->GetMaxButtons() - 1; ++i)
        AddButton({10 + (i % 6) * 100, 100 + (i / 6) * 70, 60 + (i % 6) * 100, 140 + (i / 6) * 70});
    // One answer for each of the two boxes. The responder is asked only for the last box seen, so
    // the text checked below also fixes their order.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    canvas.SendMessage(WM_COMMAND, CWndMenuCanvas::ID_PASTE, 0);
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
    ASSERT_EQ(menu->GetButtonCount(), menu->GetMaxButtons());
    EXPECT_EQ(menu->GetButtonAt(menu->GetMaxButtons() - 1)->GetTarget(), nullptr);
    // The limit's box, then this one.
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, CResString(960));
}

TEST_F(CanvasFixture, HintCaptionShowsOnlyOnAnEmptyMenu)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    EXPECT_TRUE(canvas.GetOverlay().GetHint().IsVisible());
    AddButton({100, 100, 200, 150});
    EXPECT_FALSE(canvas.GetOverlay().GetHint().IsVisible());
    // No line selects the button, so this depends on an inserted item being left selected.
    canvas.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(menu->GetItemCount(), 0);
    EXPECT_TRUE(canvas.GetOverlay().GetHint().IsVisible());
}

TEST_F(CanvasFixture, ContextMenusByWhatIsUnderThePointer)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    // The zone is a prototype like the one in AddButton: it is inserted through the canvas, not
    // added to the menu directly.
    CDvdMenuDropZone zone;
    zone.SetFrameRect({300, 300, 400, 400});
    canvas.InsertObject(&zone);
    struct Row {
        POINT p;
        UINT menuId;
    };
    // The point (50, 50) lies outside the zone's 300 to 400 square and opens menu 53, that of the
    // bare canvas; (350, 350) lies inside it and opens the zone's menu 385.
    for (const Row& row : {Row{{50, 50}, 53}, Row{{350, 350}, 385}}) {
        SCOPED_TRACE(row.menuId);
        CModalResponder::Get().LoadCommand(0);
        canvas.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(row.p.x, row.p.y));
        const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu).items;
        // The expected entries are read from the resource, so a change to the menu there needs no
        // change here.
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
    // The paint before this proves nothing by itself but gives a working frame. The paint after it
    // meets the lost device and may only note that a reset is due.
    D3DTestLoseDevice(canvas.GetDevice());
    canvas.SendMessage(WM_PAINT);
    EXPECT_TRUE(CWndMenuCanvas::IsResetPending());
    // The first retry finds the device still lost; a later one resets it.
    for (int i = 0; i < 3 && CWndMenuCanvas::IsResetPending(); ++i)
        canvas.SendMessage(WM_PAINT);
    EXPECT_FALSE(CWndMenuCanvas::IsResetPending());
    // The pending flag alone could be cleared without a working device, so the device itself is
    // asked.
    EXPECT_EQ(canvas.GetDevice()->TestCooperativeLevel(), D3D_OK);
}

TEST_F(CanvasFixture, DeleteOfManyItemsIsOneUndoStep)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    for (int i = 0; i < 5; ++i)
        AddButton({10 + i * 100, 10, 60 + i * 100, 60});
    // Takes a snapshot with the five buttons in place. Without it, the undo below would have no
    // state to return to that holds them.
    CGlobal::Instance().SetModified(true, true);
    // Read after the snapshot, which marks the document too; the deletion has to raise it further.
    const int modified = document.modified;
    canvas.SendMessage(WM_COMMAND, CWndMenuCanvas::ID_SELECT_ALL, 0);
    canvas.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(menu->GetItemCount(), 0);
    EXPECT_GT(document.modified, modified);
    // The undo replaces the project's objects, so the canvas must not keep the old menu. The
    // checks after it reach the menu through the project for the same reason.
    canvas.SetMenu(nullptr);
    ASSERT_TRUE(project.GetUndoHistory().Undo());
    ASSERT_EQ(project.GetMenuCount(), 1);
    EXPECT_EQ(project.GetMenuAt(0)->GetItemCount(), 5);
}

// A drop command that does what "New button and track" does, each part
// reported the way the shell's commands report it: a track made and reported,
// a button through the canvas, the new item announced with a snapshot, then
// both linked.
class NewButtonAndTrack : public CDropHandler {
public:
    // The project is held by reference and has to outlive the handler.
    explicit NewButtonAndTrack(CDvdProject& project) : m_project(project) {}
    BOOL DropOnMenu(CWnd* window, CDvdMenu*, UINT) override
    {
        // The window arrives as a plain CWnd; the cross cast finds its drop interface and gives
        // null for a window that has none.
        auto* canvas = dynamic_cast<CMenuDropCanvas*>(window);
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        if (!canvas || !track)
            return FALSE;
        // Noted before anything is announced, so GetCreatedTrack can already answer while
        // listeners run.
        m_made = track;
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::TRACK_CHANGED, 0);
        CDvdMenuButton prototype;
        prototype.SetButtonRect(RECT{100, 100, 200, 160});
        auto* button = dynamic_cast<CDvdMenuButton*>(canvas->InsertDroppedItem(&prototype));
        if (!button)
            return FALSE;
        // Asked for while the button and the track are still unlinked. A snapshot taken at once
        // would record that half-made state, so the canvas has to hold it back until the handler
        // returns.
        CGlobal::Instance().SetModified(true, true);
        CGlobal::Instance().SetCurrentObject(button->GetKindTag());
        button->SetTarget(track);
        // The track ends on the button through its proxy, while the button jumps to the track
        // directly. The checks after a redo follow the same two forms.
        track->SetTarget(button->GetTargetProxy());
        return TRUE;
    }

    CDvdTrack* GetCreatedTrack() override { return m_made; }

private:
    CDvdProject& m_project;
    CDvdTrack* m_made = nullptr;
};

TEST_F(CanvasFixture, ADropCommandIsOneUndoStep)
{
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    CGlobal::Instance().SetModified(true, true);  // the state before the drop
    CUndoHistory& history = project.GetUndoHistory();
    const int steps = history.GetUndoCount();
    NewButtonAndTrack handler(project);
    // The track, the button, the snapshot and both links happen inside this one call, which has to
    // come out as a single step.
    canvas.OnDropCommand(0, &handler, 0);
    ASSERT_EQ(menu->GetItemCount(), 1);
    ASSERT_EQ(project.GetTrackCount(), 1);
    EXPECT_EQ(history.GetUndoCount(), steps + 1);
    // A snapshot held back during the drop must have been taken by now; one still owed would
    // attach this drop to some later edit.
    EXPECT_FALSE(history.HasOwedStep());

    // One undo takes back all of it, one redo gives back the linked pair:
    // no step holds a button without its track or a track that ends nowhere.
    canvas.SetMenu(nullptr);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(project.GetTrackCount(), 0);
    EXPECT_EQ(project.GetMenuAt(0)->GetItemCount(), 0);
    ASSERT_TRUE(history.Redo());
    ASSERT_EQ(project.GetTrackCount(), 1);
    // Read again from the project, since the earlier menu pointer belongs to a state that undo and
    // redo replaced.
    CDvdMenu* again = project.GetMenuAt(0);
    ASSERT_EQ(again->GetItemCount(), 1);
    POSITION pos = again->GetFirstItemPosition();
    auto* button = dynamic_cast<CDvdMenuButton*>(again->GetNextItem(pos));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTarget(), project.GetTrackAt(0));
    EXPECT_EQ(project.GetTrackAt(0)->GetTarget(), button->GetTargetProxy());
}

// ---- The menu editor ---------------------------------------------------------------------

struct MenuEditorFixture : ::testing::Test {
    // The editor is declared last and so is destroyed first, before its host window and the
    // project it showed.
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
        // The editor hears project changes through this slot. That is why tests add their menus
        // first and then send REFRESH: the hint is what makes the editor show one.
        CGlobal::Instance().SetListener(&editor, 4);
    }
    void TearDown() override
    {
        // Unhooked first, so that nothing announced while the project is taken down reaches the
        // editor. The slot has to be the one used in SetUp.
        CGlobal::Instance().SetListener(nullptr, 4);
        editor.ShowMenu(nullptr);
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        CModalResponder::Get().Clear();
    }
};

TEST_F(MenuEditorFixture, SnappingAndGuidesSwitchTogether)
{
    project.AddMenu(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    ASSERT_NE(editor.GetCanvas().GetMenu(), nullptr);
    // Guides off: distance 0, snapping stays on.
    editor.SendMessage(WM_COMMAND, 34012, 0);
    EXPECT_FALSE(editor.GuidesShown());
    EXPECT_TRUE(editor.Snapping());
    // The snapping switch and the distance are separate: the switch stays on while the distance
    // drops to 0, and the distance returns to 10 with the guides.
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
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    CCanvasRuler& ruler = editor.GetHorizontalRuler();
    // The pixel is asked of the ruler because its 0 need not lie at its left edge. Both the press
    // and the moves are given relative to it.
    const int pixel = ruler.ValueToPixel(200);
    ruler.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pixel, 10));
    ruler.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pixel + 20, 10));
    Pump();
    // While the button is held, the line exists in the canvas overlay alone. Storing it in the
    // menu at each move would change the project many times during one drag.
    EXPECT_EQ(menu->GetGuides(true).GetSize(), 0);
    ASSERT_EQ(editor.GetCanvas().GetOverlay().GetLineSet(0).GetLineCount(), 1);
    ruler.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pixel + 20, 10));
    Pump();
    ASSERT_EQ(menu->GetGuides(true).GetSize(), 1);
    // The press stood at 200 and the pointer moved 20 pixels, so the stored guide is 220, the
    // place of the release and not of the press.
    EXPECT_EQ(int(menu->GetGuides(true)[0]), 220);
}

// Each ruler's 0 stands where the canvas begins, centred in the scroll box
// or scrolled.
TEST_F(MenuEditorFixture, RulersLineUpWithTheCanvas)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    // PAL makes the canvas 768 x 576, so it fits into the 1100 x 800 editor with room around it
    // and does not fit into the 500 x 400 one.
    menu->SetPAL(TRUE);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    Pump();
    struct Row {
        const char* name;
        int width;
        int height;
    };
    for (const Row& row : {Row{"centred", 1100, 800}, Row{"scrolled", 500, 400}}) {
        SCOPED_TRACE(row.name);
        editor.MoveWindow(0, 0, row.width, row.height);
        // The layout may finish through posted messages, so positions are read after they have
        // run.
        Pump();
        RECT canvas;
        editor.GetCanvas().GetWindowRect(&canvas);
        CCanvasRuler& horizontal = editor.GetHorizontalRuler();
        CCanvasRuler& vertical = editor.GetVerticalRuler();
        // Both sides are compared in screen coordinates, because ruler and canvas have different
        // parents. The value 100 has to fall 100 pixels from the canvas edge, one pixel for each
        // unit; the point's other coordinate is not used.
        POINT x{horizontal.ValueToPixel(100), 0};
        horizontal.ClientToScreen(&x);
        POINT y{0, vertical.ValueToPixel(100)};
        vertical.ClientToScreen(&y);
        EXPECT_EQ(x.x, canvas.left + 100);
        EXPECT_EQ(y.y, canvas.top + 100);
    }
}

TEST_F(MenuEditorFixture, PointerOutsideTheMenuHidesBothHoverLines)
{
    project.AddMenu(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    // The position travels as x in wParam and y in lParam.
    editor.SendMessage(CWndMenuEditor::WM_CANVAS_MOUSE, 100, 100);
    EXPECT_TRUE(editor.GetHorizontalRuler().IsHoverLineShown());
    EXPECT_TRUE(editor.GetVerticalRuler().IsHoverLineShown());
    // Only x lies outside the menu while y is still within it, and yet both lines have to go.
    editor.SendMessage(CWndMenuEditor::WM_CANVAS_MOUSE, 5000, 100);
    EXPECT_FALSE(editor.GetHorizontalRuler().IsHoverLineShown());
    EXPECT_FALSE(editor.GetVerticalRuler().IsHoverLineShown());
}

TEST_F(MenuEditorFixture, LinkedSubmenusAreNumberedAndLeadBack)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    menu->SetName(u"M");
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    // Called twice for the same parent, since the second call shows that the number moves on and
    // the name is not repeated. Zero means success.
    ASSERT_EQ(editor.AddLinkedMenu(menu, 120, 90), 0);
    ASSERT_EQ(editor.AddLinkedMenu(menu, 120, 90), 0);
    ASSERT_EQ(project.GetMenuCount(), 3);
    CString one;
    // The numbered part comes from the language texts, so the expectation is built from the same
    // text and holds in whatever words it is written.
    one.Format(CResString(327), 1);
    CString two;
    two.Format(CResString(327), 2);
    EXPECT_EQ(CString(project.GetMenuAt(1)->GetName()), CString(u"M-") + one);
    EXPECT_EQ(CString(project.GetMenuAt(2)->GetName()), CString(u"M-") + two);
    CDvdMenuButton* button = menu->GetButtonAt(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTarget(), project.GetMenuAt(1));
    // The way back leads to the very button that opens the submenu, through its proxy, and not
    // just to the parent menu.
    EXPECT_EQ(project.GetMenuAt(1)->GetLinkSlotTarget(1), button->GetTargetProxy());
}

TEST_F(MenuEditorFixture, ApplyToAllAnsweredNoChangesNothing)
{
    CDvdMenu* a = project.AddMenu(-1, nullptr);
    CDvdMenu* b = project.AddMenu(-1, nullptr);
    // The current menu is the one the editor shows after REFRESH, and its values are the ones that
    // get copied to the others.
    project.SetCurrentMenu(a);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    a->SetDuration(12.0);
    const double before = b->GetDuration();
    // Read after the duration is set, so that only what the command does is counted.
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

// Hears the tracks announced as added and, as the track editor does, makes
// each the current object.
struct TrackTaker : CProjectListener {
    CDvdProject& project;
    // The parameters of the hints in order, so a track announced twice would show as two entries.
    std::vector<LPARAM> added;
    explicit TrackTaker(CDvdProject& p) : project(p) {}
    void OnProjectChange(CProjectListener*, UINT hint, LPARAM parameter) override
    {
        if (hint != ChangeHint::TRACK_ADDED)
            return;
        // The parameter is the track's place in the project.
        added.push_back(parameter);
        // Takes the current object away from the new button in the middle of the drop, which is
        // the disturbance the test needs. A place without a track is passed over.
        if (CDvdTrack* track = project.GetTrackAt(int(parameter)))
            CGlobal::Instance().SetCurrentObject(track->GetKindTag());
    }
};

// A drop that makes a track announces it as added, so the project tree lists
// it at once; the new button stays what the properties show.
TEST_F(MenuEditorFixture, ADroppedTrackIsAnnouncedAndItsButtonStaysCurrent)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    ASSERT_EQ(editor.GetCanvas().GetMenu(), menu);
    TrackTaker taker(project);
    CGlobal::Instance().SetListener(&taker, 1);
    NewButtonAndTrack handler(project);
    editor.GetCanvas().OnDropCommand(0, &handler, 0);
    // Taken out of the slot before the first assertion. A failed one leaves the function at once,
    // and the slot would then point to a listener that no longer exists.
    CGlobal::Instance().SetListener(nullptr, 1);
    ASSERT_EQ(project.GetTrackCount(), 1);
    // One announcement with place 0: the handler itself sends only TRACK_CHANGED, so TRACK_ADDED
    // has to come from the drop handling around it.
    EXPECT_EQ(taker.added, std::vector<LPARAM>{0});
    ASSERT_NE(menu->GetButtonAt(0), nullptr);
    EXPECT_EQ(CGlobal::Instance().GetCurrentObject(), menu->GetButtonAt(0)->GetKindTag());
}

TEST_F(MenuEditorFixture, HidingTheTabStopsThePreview)
{
    project.AddMenu(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    editor.SendMessage(WM_COMMAND, 32812, 0);
    EXPECT_TRUE(editor.IsPreviewPlaying());
    // Only the window is hidden and no stop command is sent, so the editor has to react to the
    // hiding itself.
    editor.ShowWindow(SW_HIDE);
    Pump();
    EXPECT_FALSE(editor.IsPreviewPlaying());
    // The canvas is asked as well, since the editor's own flag could be cleared while the canvas
    // goes on playing.
    EXPECT_FALSE(editor.GetCanvas().IsPlaying());
}

}  // namespace

// ---- One undo step per edit --------------------------------------------------------------

namespace {

// A second of 16-bit 48 kHz PCM silence.
void WriteWave(const QString& path, int channels)
{
    const quint32 rate = 48000;
    // Two bytes a sample: stereo gives 48000 * 2 * 2 = 192000 bytes, mono half of that.
    const quint32 data = rate * 2u * quint32(channels);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, and RIFF numbers are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's head make 36. The stereo file states 192036.
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(channels) << rate << quint32(rate * 2u * quint32(channels))
        << quint16(2 * channels) << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    // Appended to the array behind the stream's back, which works because the stream writes
    // nothing after it.
    bytes.append(QByteArray(qsizetype(data), '\0'));
    QFile file(path);
    // A failure here returns from this helper only; the calling SetUp goes on with the test marked
    // as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

// The editor over a project with media files: a picture, a file that is no
// media, and two waves that no two menus may mix.
struct MenuMediaFixture : MenuEditorFixture {
    QTemporaryDir media;
    CDvdMenu* menu = nullptr;
    CDvdMenu* other = nullptr;

    void SetUp() override
    {
        // The base binds the project and opens the editor first; the menus made below need both.
        MenuEditorFixture::SetUp();
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        ASSERT_TRUE(picture.save(Path("picture.png")));
        QFile bad(Path("bad.png"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // The name ends in png but the contents are plain text, so the load has to fail on what is
        // in the file.
        bad.write("no picture in here");
        bad.close();
        WriteWave(Path("stereo.wav"), 2);
        WriteWave(Path("mono.wav"), 1);
        menu = project.AddMenu(-1, nullptr);
        menu->SetName(u"M");
        other = project.AddMenu(-1, nullptr);
        // Two menus exist, so the one to show is named before the refresh; the assertion at the
        // end makes sure that it was taken.
        project.SetCurrentMenu(menu);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        ASSERT_EQ(editor.GetCanvas().GetMenu(), menu);
    }
    void TearDown() override
    {
        // The editor and its menus are let go before the assets are purged. The asset manager is
        // shared by all tests of the process, and its entries would otherwise name files of a
        // folder that is about to vanish.
        MenuEditorFixture::TearDown();
        CGlobal::Instance().ClearSelection();
        CAssetManager::Instance().Purge(true, true);
    }
    QString Path(const char* name) const { return media.filePath(QString::fromLatin1(name)); }
    CString File(const char* name) const { return CString(Path(name).toStdU16String().c_str()); }
    CAssetToken Token(const char* name) const { return CWndMenuCanvas::TokenOfPath(File(name)); }
    CWndMenuCanvas& Canvas() { return editor.GetCanvas(); }
    CDvdMenu* Shown() { return Canvas().GetMenu(); }
    CDvdMenuButton* AddButton(RECT r)
    {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(r);
        return static_cast<CDvdMenuButton*>(Canvas().InsertObject(&prototype));
    }
    void AddButtons(int n)
    {
        // Each button is 100 wide and they start 120 apart, so they do not overlap; the fifth
        // spans 500 to 600.
        for (int i = 0; i < n; ++i)
            AddButton({20 + i * 120, 40, 120 + i * 120, 110});
    }
    void Drag(POINT from, POINT to)
    {
        Canvas().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        // Four moves, because a drag is followed from move to move and a single jump would leave
        // out the steps between. Whole-number division rounds each one, but the last lands exactly
        // on the target: from 150 to 263 gives 178, 206, 234, 263.
        for (int step = 1; step <= 4; ++step)
            Canvas().SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                                 MAKELPARAM(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
        Canvas().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }
    void Command(CWnd& window, UINT id) { window.SendMessage(WM_COMMAND, id, 0); }
    void SelectAll() { Command(Canvas(), CWndMenuCanvas::ID_SELECT_ALL); }
    // Queues the path for the next file dialog, so it has to come before the command that opens
    // the dialog.
    void Browse(const char* name) { CModalResponder::Get().LoadPaths({File(name)}); }
    void Yes() { CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES); }
};

struct EditRow {
    const char* name;
    // May be null for an edit that needs nothing but the two empty menus. What it does lies before
    // the starting snapshot and so does not count as part of the step.
    std::function<void(MenuMediaFixture&)> prepare;
    std::function<void(MenuMediaFixture&)> edit;
};

std::ostream& operator<<(std::ostream& out, const EditRow& row)
{
    // Lets googletest name a failing row; without it the row's raw bytes would be printed.
    return out << row.name;
}

struct EditUndoTest : MenuMediaFixture, ::testing::WithParamInterface<EditRow> {};

TEST_P(EditUndoTest, IsOneStepThatUndoRestoresByteForByte)
{
    const EditRow& row = GetParam();
    if (row.prepare)
        row.prepare(*this);
    // Messages posted by the preparation have to run before the history is cleared, or their
    // changes would be counted with the edit.
    Pump();
    // The state before the edit is the history's head.
    CUndoHistory& history = project.GetUndoHistory();
    history.Clear();
    // After the clear, this snapshot is the only state, and it is the one undo has to return to.
    CGlobal::Instance().SetModified(true, true);
    const std::vector<BYTE> before = ProjectBytes(project);
    const int steps = history.GetUndoCount();
    const int marks = document.modified;

    row.edit(*this);
    Pump();
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "an expected dialog did not show";
    // Guards the rest: an edit that did nothing would restore perfectly.
    EXPECT_NE(ProjectBytes(project), before) << "the edit changed nothing";
    // One more state, neither none nor several, even for edits that touch many items or more than
    // one menu.
    EXPECT_EQ(history.GetUndoCount(), steps + 1);
    EXPECT_GT(document.modified, marks);

    // Undo as the main frame does it: the history, then the refresh hint.
    ASSERT_TRUE(history.Undo());
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    Pump();
    // Compared after the refresh has run, so the editor showing the restored menu must not alter
    // the project either.
    EXPECT_EQ(ProjectBytes(project), before);
}

// Move presses inside the button, whereas HandleDrag presses on its lower right corner at (200,
// 180), where it takes hold of a handle. Each row has to change the project's bytes, which is why
// the preparations set up values that differ from what the command leaves. The plain numbers are
// command ids sent to the editor or the canvas.
const EditRow kEdits[] = {
    {"Draw", nullptr, [](MenuMediaFixture& f) { f.Drag({100, 100}, {220, 190}); }},
    {"Move", [](MenuMediaFixture& f) { f.AddButton({100, 100, 200, 180}); },
     [](MenuMediaFixture& f) { f.Drag({150, 140}, {263, 231}); }},
    {"HandleDrag", [](MenuMediaFixture& f) { f.AddButton({100, 100, 200, 180}); },
     [](MenuMediaFixture& f) { f.Drag({200, 180}, {236, 205}); }},
    {"AlignTops",
     [](MenuMediaFixture& f) {
         // The tops stand at 100 and 150; equal ones would leave the align command nothing to do.
         f.AddButton({100, 100, 200, 180});
         f.AddButton({300, 150, 400, 230});
         f.SelectAll();
     },
     [](MenuMediaFixture& f) { f.Command(f.editor, 34040); }},
    {"DeleteFive",
     [](MenuMediaFixture& f) {
         f.AddButtons(5);
         f.SelectAll();
     },
     [](MenuMediaFixture& f) { f.Canvas().SendMessage(WM_KEYDOWN, VK_DELETE, 0); }},
    {"CutFive",
     [](MenuMediaFixture& f) {
         f.AddButtons(5);
         f.SelectAll();
     },
     [](MenuMediaFixture& f) { f.Command(f.Canvas(), CWndMenuCanvas::ID_CUT); }},
    {"PasteFive",
     [](MenuMediaFixture& f) {
         f.AddButtons(5);
         f.SelectAll();
         // Copying belongs to the preparation, so the step under test is the paste alone.
         f.Command(f.Canvas(), CWndMenuCanvas::ID_COPY);
     },
     [](MenuMediaFixture& f) { f.Command(f.Canvas(), CWndMenuCanvas::ID_PASTE); }},
    {"VisualFromFile", [](MenuMediaFixture& f) { f.AddButton({100, 100, 200, 180}); },
     [](MenuMediaFixture& f) {
         f.Browse("picture.png");
         f.Command(f.Canvas(), CWndMenuCanvas::ID_VISUAL_FROM_FILE);
     }},
    {"WidgetFromFile", [](MenuMediaFixture& f) { f.AddButton({100, 100, 200, 180}); },
     [](MenuMediaFixture& f) {
         f.Browse("picture.png");
         f.Command(f.Canvas(), CWndMenuCanvas::ID_WIDGET_FROM_FILE);
     }},
    {"HighlightMode", [](MenuMediaFixture& f) { f.AddButton({100, 100, 200, 180}); },
     [](MenuMediaFixture& f) { f.Command(f.Canvas(), 34136); }},
    {"Target",
     [](MenuMediaFixture& f) {
         f.AddButton({100, 100, 200, 180});
         // The right click builds the target list in the preparation and chooses nothing. The edit
         // then needs only the command.
         CModalResponder::Get().LoadCommand(0);
         f.Canvas().SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(150, 140));
     },
     [](MenuMediaFixture& f) {
         const std::vector<CObject*>& targets = f.Canvas().GetTargets();
         const auto at = std::find(targets.begin(), targets.end(), static_cast<CObject*>(f.other));
         // The place in the list is worked out and used at once, before the command can change the
         // list it refers to.
         ASSERT_NE(at, targets.end());
         f.Command(f.Canvas(), CWndMenuCanvas::ID_FIRST_TARGET + UINT(at - targets.begin()));
     }},
    {"BackgroundFromFile", nullptr,
     [](MenuMediaFixture& f) {
         f.Browse("picture.png");
         f.Command(f.editor, 34145);
     }},
    {"ClearBackground",
     [](MenuMediaFixture& f) {
         f.Browse("picture.png");
         f.Command(f.editor, 34145);
     },
     [](MenuMediaFixture& f) { f.Command(f.editor, 34146); }},
    {"AudioFromFile", nullptr,
     [](MenuMediaFixture& f) {
         f.Browse("stereo.wav");
         f.Command(f.editor, 34147);
     }},
    {"RemoveAudio", [](MenuMediaFixture& f) { ASSERT_EQ(f.menu->SetAudio(f.Token("stereo.wav")), 0); },
     [](MenuMediaFixture& f) { f.Command(f.editor, 34148); }},
    // A menu without audio that ends on itself loses that end target.
    {"PosterMotion", [](MenuMediaFixture& f) { f.menu->SetTarget(f.menu); },
     [](MenuMediaFixture& f) { f.Command(f.editor, 34150); }},
    {"DurationToAll", [](MenuMediaFixture& f) { f.menu->SetDuration(12.0); },
     [](MenuMediaFixture& f) {
         // The command asks before it touches the other menus, so the answer is queued first.
         f.Yes();
         f.Command(f.editor, 34151);
     }},
    {"AudioToAll", [](MenuMediaFixture& f) { ASSERT_EQ(f.menu->SetAudio(f.Token("stereo.wav")), 0); },
     [](MenuMediaFixture& f) {
         f.Yes();
         f.Command(f.editor, 34152);
     }},
    {"ColoursToAll",
     [](MenuMediaFixture& f) {
         // Only the shown menu gets these values. The other one keeps its own, so copying them
         // over is a real change.
         f.menu->SetButtonColorIndex(1, 2, 3, 9);
         f.menu->SetButtonContrast(1, 2, 3, 7);
     },
     [](MenuMediaFixture& f) {
         f.Yes();
         f.Command(f.editor, 34153);
     }},
    {"LinkedSubmenu", nullptr, [](MenuMediaFixture& f) { f.Command(f.editor, 34157); }},
};

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and has to be unique.
INSTANTIATE_TEST_SUITE_P(MenuEdits, EditUndoTest, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditRow>& info) { return std::string(info.param.name); });

// A hidden tab holds no device (its back buffer, the items' textures and
// decoders), also when menus are shown meanwhile; once the tab shows, it
// draws what it would have drawn shown all along (a selection kept).
// Copy, then a change undone and redone, then paste: the pasted buttons are
// the copied ones, with their jump targets (a menu; another button) and
// stream choices, though undo and redo replaced every object they named. A
// target deleted between copy and paste is said, and the copy jumps nowhere.
TEST_F(MenuMediaFixture, CopyUndoPasteKeepsTheCopiedButtonsLinks)
{
    CDvdMenuButton* a = AddButton({100, 100, 200, 180});
    CDvdMenuButton* b = AddButton({300, 100, 400, 180});
    a->SetTarget(other);
    a->SetAudioStream(2);
    a->SetSubpicStream(1, TRUE);
    b->SetTarget(a->GetTargetProxy());
    // The pointer to the other menu goes stale with the first undo. Its identity survives, and the
    // menu is looked up by it from there on.
    const std::uint64_t otherId = other->GetIdentity();
    CUndoHistory& history = project.GetUndoHistory();
    history.Clear();
    CGlobal::Instance().SetModified(true, true);
    SelectAll();
    Command(Canvas(), CWndMenuCanvas::ID_COPY);
    // A move of the selected buttons after the copy, there to be undone and redone. From the undo
    // on, a, b and menu must not be used, so the test goes through Shown().
    Drag({150, 140}, {250, 300});
    Pump();
    ASSERT_TRUE(history.Undo());
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    ASSERT_TRUE(history.Redo());
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    Pump();
    ASSERT_EQ(Shown()->GetButtonCount(), 2);
    Command(Canvas(), CWndMenuCanvas::ID_PASTE);
    Pump();
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
    ASSERT_EQ(Shown()->GetButtonCount(), 4);
    CDvdMenuButton* pastedA = Shown()->GetButtonAt(2);
    CDvdMenuButton* pastedB = Shown()->GetButtonAt(3);
    ASSERT_NE(project.FindObject(CDvdProject::TYPE_MENU, otherId), nullptr);
    EXPECT_EQ(pastedA->GetTarget(), project.FindObject(CDvdProject::TYPE_MENU, otherId));
    EXPECT_EQ(pastedA->GetAudioStream(), 2);
    BOOL shown = FALSE;
    EXPECT_EQ(pastedA->GetSubpicStream(&shown), 1);
    EXPECT_TRUE(shown);
    // The pasted button jumps to the first button still in the menu, not to that button's pasted
    // copy. This differs from a cut, where the original is gone and the jump leads to the pasted
    // one.
    EXPECT_EQ(pastedB->GetTarget(), Shown()->GetButtonAt(0)->PeekTargetProxy());
    EXPECT_NE(pastedB->GetTarget(), nullptr);

    // The pasted button copied, its target menu deleted (no undo), pasted.
    Canvas().GetModel().Select(nullptr, FALSE, TRUE);
    Canvas().GetModel().Select(Canvas().GetModel().Lookup(pastedA), TRUE, TRUE);
    Command(Canvas(), CWndMenuCanvas::ID_COPY);
    project.DeleteObject(CDvdProject::TYPE_MENU, project.FindObject(CDvdProject::TYPE_MENU, otherId));
    // Deleting directly in the project tells nobody, so the hint is sent by hand with the removed
    // menu's place, 1.
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MENU_REMOVED, 1);
    Pump();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    Command(Canvas(), CWndMenuCanvas::ID_PASTE);
    Pump();
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "no message that the target is gone";
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, CResString(931));
    ASSERT_EQ(Shown()->GetButtonCount(), 5);
    EXPECT_EQ(Shown()->GetButtonAt(4)->GetTarget(), nullptr);
    // Only the jump is lost with the deleted menu; the other choices of the copied button stay.
    EXPECT_EQ(Shown()->GetButtonAt(4)->GetAudioStream(), 2);
}

TEST_F(MenuMediaFixture, AHiddenTabHoldsNoDeviceAndDrawsItsMenuWhenItShows)
{
    menu->GetBackground()->GetVisual()->SetSource(Token("picture.png"));
    // Shows the menu again because its background was changed directly, without the canvas being
    // told.
    editor.ShowMenu(menu);
    AddButtons(2);
    // The presenter keeps each window's last frame, so old ones are dropped before any is read.
    D3DHeadlessClearFrames();
    // Paints first and then reads the last frame presented for this window.
    auto present = [&] {
        Canvas().SendMessage(WM_PAINT);
        return D3DHeadlessLastFrame(Canvas().m_hWnd);
    };
    // Ends on the menu it began with, so both cases can be compared with a picture of the same
    // menu.
    auto showOtherThenThis = [&] {
        editor.ShowMenu(other);
        editor.ShowMenu(menu);
    };
    const struct {
        const char* name;
        std::function<void()> meanwhile;
    } cases[] = {{"hidden and shown, a button selected", [] {}},
                 {"another menu shown meanwhile, then this one", showOtherThenThis}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the tab draws after the same steps, shown all along.
        c.meanwhile();
        // Made after the same steps that are repeated below while hidden, because showing another
        // menu may change what is selected and so what is drawn.
        const QImage expected = present();
        ASSERT_FALSE(expected.isNull());
        editor.ShowWindow(SW_HIDE);
        // The device has to go with the hiding itself, before any paint.
        EXPECT_EQ(Canvas().GetDevice(), nullptr);
        c.meanwhile();
        Canvas().SendMessage(WM_PAINT);
        EXPECT_EQ(Canvas().GetDevice(), nullptr) << "neither a menu shown nor a paint while hidden makes one";
        editor.ShowWindow(SW_SHOW);
        ASSERT_NE(Canvas().GetDevice(), nullptr);
        EXPECT_EQ(Shown(), menu);
        // Compared pixel for pixel: textures and back buffer made anew have to give the very same
        // picture.
        EXPECT_EQ(present(), expected);
    }
}

// A file that does not load is reported and leaves what the item or the
// menu showed, and the project, as they were.
TEST_F(MenuMediaFixture, FileThatDoesNotLoadKeepsWhatWasShown)
{
    CDvdMenuButton* button = AddButton({100, 100, 200, 180});
    // Both parts are first given a good picture, since there must be something to lose when the
    // bad file is tried.
    for (UINT id : {CWndMenuCanvas::ID_VISUAL_FROM_FILE, CWndMenuCanvas::ID_WIDGET_FROM_FILE}) {
        Browse("picture.png");
        Command(Canvas(), id);
    }
    Browse("picture.png");
    Command(editor, 34145);
    ASSERT_FALSE(button->GetVisual()->IsEmpty());
    ASSERT_NE(button->GetWidget(), nullptr);
    ASSERT_FALSE(menu->GetBackground()->GetVisual()->IsEmpty());
    // Taken after the good loads, and the same for all three rows: a failed load may not change a
    // byte, so no row disturbs the next.
    const std::vector<BYTE> before = ProjectBytes(project);
    const int steps = project.GetUndoHistory().GetUndoCount();
    struct Row {
        const char* name;
        CWnd* window;
        UINT id;
    };
    for (const Row& row : {Row{"visual", &Canvas(), CWndMenuCanvas::ID_VISUAL_FROM_FILE},
                           Row{"widget", &Canvas(), CWndMenuCanvas::ID_WIDGET_FROM_FILE},
                           Row{"background", &editor, 34145}}) {
        SCOPED_TRACE(row.name);
        // Two answers for two dialogs: the path for the file dialog, then OK for the box that
        // reports the failure.
        Browse("bad.png");
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        Command(*row.window, row.id);
        EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "no message for the failed load";
        EXPECT_EQ(ProjectBytes(project), before);
        // A snapshot taken before the load was known to work would leave an undo step that does
        // nothing.
        EXPECT_EQ(project.GetUndoHistory().GetUndoCount(), steps);
    }
    EXPECT_NE(button->GetVisual()->GetSource(), nullptr);
    EXPECT_NE(menu->GetBackground()->GetVisual()->GetSource(), nullptr);
}

// Audio to all menus: a menu whose audio would not match a third menu's is
// left as it was, the others change, and the first refusal is shown.
TEST_F(MenuMediaFixture, AudioToAllShowsTheFirstRefusal)
{
    CDvdMenu* third = project.AddMenu(-1, nullptr);
    // Set while no project is bound, so the two menus may disagree.
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    ASSERT_EQ(menu->SetAudio(Token("mono.wav")), 0);
    ASSERT_EQ(third->SetAudio(Token("stereo.wav")), 0);
    CGlobal::Instance().SetDocument(&project, &document);
    const int marks = document.modified;
    Yes();
    // The first answer confirms the command and the second closes the box with the refusal.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    Command(editor, 34152);
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "the refusal was not shown";
    // The menus are taken in project order. When this one's turn comes, the third menu still has
    // stereo sound and mono would clash with it. When the third's turn comes, this one has no
    // audio and the mono wave fits.
    EXPECT_TRUE(other->GetAudio().IsEmpty());
    EXPECT_EQ(third->GetAudio(), menu->GetAudio());
    EXPECT_EQ(document.modified, marks + 1);
}

// ---- What the canvas presents ------------------------------------------------------------

namespace {

// One channel of ONE / INVSRCALPHA blending of an overlay colour over dst.
int Blend(DWORD src, COLORREF dst, int channel)
{
    // The colour is already multiplied by its alpha, so it is added whole and only the background
    // is scaled. Alpha 128 and colour 128 over 100 give 128 + 100 * 127 / 255 = 177.8, so 178. The
    // sum is capped at 255, as the device caps it.
    const int a = int(src >> 24);
    const int s = int((src >> (16 - 8 * channel)) & 0xFF);  // ARGB: red, green, blue
    // The two formats order their bytes differently, so the shift falls with the channel for the
    // overlay and rises with it for the background.
    const int d = int((dst >> (8 * channel)) & 0xFF);       // COLORREF: red, green, blue
    return std::min(255, int(std::lround((s * 255.0 + d * (255.0 - a)) / 255.0)));
}

// Whether pixel is the overlay colour blended over what lies beside it.
bool Over(COLORREF pixel, DWORD colour, COLORREF beside)
{
    // Each channel may be off by 2, which leaves room for rounding in the device and in the sample
    // taken beside the line.
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(int((pixel >> (8 * channel)) & 0xFF) - Blend(colour, beside, channel)) > 2)
            return false;
    return true;
}

}  // namespace

// The canvas painted through its WM_PAINT, read from the frame it presented.
struct PresentedFixture : CanvasFixture {
    QTemporaryDir media;
    // The pixels that dc reads. It is declared before dc and so outlives it.
    QImage frame;
    std::unique_ptr<CDC> dc;

    void SetUp() override
    {
        CanvasFixture::SetUp();
        // The test program keeps the headless presenter, which keeps each
        // window's last frame.
        D3DHeadlessClearFrames();
        menu->SetPAL(TRUE);
        // The window gets the size of the menu's canvas, so a menu coordinate is also the pixel to
        // read in the frame.
        canvas.MoveWindow(0, 0, menu->GetCanvasWidth(), menu->GetCanvasHeight());
    }
    void TearDown() override
    {
        CanvasFixture::TearDown();
        CAssetManager::Instance().Purge(true, true);
    }
    // Has to be called again after each change, since At and LineAt read the stored frame and not
    // the window.
    void Present()
    {
        canvas.SendMessage(WM_PAINT);
        frame = D3DHeadlessLastFrame(canvas.m_hWnd);
        ASSERT_EQ(frame.width(), menu->GetCanvasWidth());
        ASSERT_EQ(frame.height(), menu->GetCanvasHeight());
        dc = std::make_unique<CDC>();
        ASSERT_TRUE(dc->CreateOnImage(&frame));
    }
    COLORREF At(int x, int y) { return dc->GetPixel(x, y); }
    // Whether the line of colour crosses (x, y) within a pixel along dx, dy.
    bool LineAt(int x, int y, int dx, int dy, DWORD colour)
    {
        // The direction runs across the line. Each candidate pixel is compared with one 4 pixels
        // further on either side, taken as the background: around x = 300 that is 304 or 296. One
        // matching side is enough, so a line along a button's edge is found too.
        for (int k = -1; k <= 1; ++k)
            if (Over(At(x + k * dx, y + k * dy), colour, At(x + k * dx + 4 * dx, y + k * dy + 4 * dy))
                || Over(At(x + k * dx, y + k * dy), colour, At(x + k * dx - 4 * dx, y + k * dy - 4 * dy)))
                return true;
        return false;
    }
    CAssetToken Picture(const char* name, QSize size, std::function<QColor(int, int)> colour)
    {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixelColor(x, y, colour(x, y));
        const QString path = media.filePath(QString::fromLatin1(name));
        // A failed save is reported but does not end the test, because the function has to return
        // a token.
        EXPECT_TRUE(image.save(path));
        return CWndMenuCanvas::TokenOfPath(CString(path.toStdU16String().c_str()));
    }
};

TEST_F(PresentedFixture, OutlinesHandlesGuidesAndSnapMarkers)
{
    CDWordArray guides;
    // Set before the canvas takes the menu, which is when it reads the guides.
    guides.Add(300);
    menu->SetGuides(true, guides);
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    canvas.ShowGuideLines(TRUE);
    canvas.SetSnapDistance(10);
    CDvdMenuButton* a = AddButton({100, 120, 260, 264});
    AddButton({400, 120, 500, 264});
    canvas.GetModel().Select(canvas.GetModel().Lookup(a), FALSE, TRUE);
    Present();
    // A copy of the pixels, because the next Present replaces the frame.
    const QImage selected = frame.copy();

    // The selected button's outline on each of its edges.
    EXPECT_TRUE(LineAt(100, 190, 1, 0, CCanvasOverlayScene::kFirstSelected)) << "left";
    EXPECT_TRUE(LineAt(260, 190, 1, 0, CCanvasOverlayScene::kFirstSelected)) << "right";
    EXPECT_TRUE(LineAt(180, 120, 0, 1, CCanvasOverlayScene::kFirstSelected)) << "top";
    EXPECT_TRUE(LineAt(180, 264, 0, 1, CCanvasOverlayScene::kFirstSelected)) << "bottom";
    // The guide on its x, away from the buttons.
    EXPECT_TRUE(LineAt(300, 400, 1, 0, CCanvasOverlayScene::kGuideColour)) << "guide";
    // The counter check, 30 pixels away on plain background: the test for a line has to be able to
    // fail.
    EXPECT_FALSE(LineAt(330, 400, 1, 0, CCanvasOverlayScene::kGuideColour));

    // Handles: around the corner, pixels beyond the outline go with the selection.
    canvas.GetModel().Deselect(canvas.GetModel().Lookup(a), TRUE);
    Present();
    int handlePixels = 0;
    // Looks at 13 x 13 pixels around the corner (100, 120) and leaves out those within 1 of either
    // edge, where the outline itself changes colour.
    for (int y = 120 - 6; y <= 120 + 6; ++y)
        for (int x = 100 - 6; x <= 100 + 6; ++x)
            if (std::abs(x - 100) > 1 && std::abs(y - 120) > 1 && selected.pixel(x, y) != frame.pixel(x, y))
                ++handlePixels;
    EXPECT_GT(handlePixels, 0) << "no handles around the selected button's corner";

    // A move that snaps a's right edge onto b's left edge shows the marker
    // line there while it lasts, and none after.
    canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(180, 190));
    // A move in between, with a's right edge at 330, still far from b.
    canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(250, 190));
    // The pointer has gone 137 from the press, which puts the right edge at 397. That is within
    // the snap distance of 10 from b's left edge, so it is drawn to 400.
    canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(317, 190));
    ASSERT_EQ(a->GetBounds().right, 400);
    Present();
    // Read at y = 450, below both buttons, where b's own outline on the same x cannot be mistaken
    // for the marker.
    EXPECT_TRUE(LineAt(400, 450, 1, 0, CCanvasOverlayScene::kMarkerColour)) << "marker while snapping";
    canvas.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(317, 190));
    Present();
    EXPECT_FALSE(LineAt(400, 450, 1, 0, CCanvasOverlayScene::kMarkerColour)) << "marker after the move";
}

// With the overlay's switches off, nothing selected and the normal state's
// contrast 0, the canvas shows the menu as the build renders it.
TEST_F(PresentedFixture, PlainCanvasEqualsTheBuildsPicture)
{
    menu->GetBackground()->GetVisual()->SetSource(
        Picture("background.png", QSize(720, 576), [](int x, int y) { return QColor(x * 255 / 720, y * 255 / 576, 90); }));
    CDvdMenuButton* button = nullptr;
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    button = AddButton({200, 150, 360, 270});
    CMenuVisual visual;
    ASSERT_EQ(visual.SetSource(Picture("button.png", QSize(80, 60),
                                       [](int x, int y) { return (x / 10 + y / 10) % 2 ? Qt::yellow : Qt::darkBlue; })),
              0);
    button->SetVisual(&visual);
    // The visual was set on the button directly, so the canvas is told to read the menu and this
    // button again.
    canvas.RefreshMenu();
    canvas.GetModel().Refresh(button);
    // The second argument stays 0, the normal state: all four slots of the three groups lose their
    // contrast, so no highlight is laid over the picture.
    for (int group = 0; group < 3; ++group)
        for (int slot = 0; slot < 4; ++slot)
            menu->SetButtonContrast(group, 0, slot, 0);
    ASSERT_EQ(canvas.SetMenu(menu), 0);  // the layers read the colours again
    canvas.ShowButtonOutlines(FALSE);
    canvas.ShowItemNames(FALSE);
    canvas.ShowGuideLines(FALSE);
    canvas.ShowSafeArea(FALSE);
    // An inserted button starts out selected, and its outline and handles are no part of the
    // build's picture.
    ASSERT_EQ(canvas.GetSelectionCount(), 0);
    Present();

    const int width = menu->GetCanvasWidth();
    const int height = menu->GetCanvasHeight();
    PLBmp built;
    CMenuBuildStep step;
    // Rendered at the canvas size, so the two pictures can be compared pixel by pixel without
    // scaling.
    ASSERT_EQ(step.RenderMenuToBitmap(*menu, width, height, built), 0);
    int differing = 0;
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const PLPixel32*>(built.GetLineArray()[y]);
        for (int x = 0; x < width; ++x) {
            const COLORREF shown = At(x, y);
            // The largest difference of the three channels. One level is allowed, and a pixel
            // counts once however many of its channels are off.
            const int d = std::max({std::abs(int(GetRValue(shown)) - row[x].GetR()),
                                    std::abs(int(GetGValue(shown)) - row[x].GetG()),
                                    std::abs(int(GetBValue(shown)) - row[x].GetB())});
            worst = std::max(worst, d);
            differing += d > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0) << "largest difference " << worst;
}

// A drag draws and shows only what changed; the window then shows what a
// whole repaint shows, byte for byte, and a whole repaint no step needed.
TEST_F(PresentedFixture, DragShowsWhatAWholeRepaintShows)
{
    menu->GetBackground()->GetVisual()->SetSource(
        Picture("background.png", QSize(720, 576), [](int x, int y) { return QColor(x * 255 / 720, y * 255 / 576, 90); }));
    CDWordArray guides;
    guides.Add(300);
    menu->SetGuides(true, guides);
    ASSERT_EQ(canvas.SetMenu(menu), 0);
    canvas.ShowGuideLines(TRUE);
    canvas.ShowSafeArea(TRUE);
    canvas.SetSnapDistance(10);
    CDvdMenuButton* a = AddButton({100, 120, 260, 264});
    CDvdMenuButton* b = AddButton({400, 120, 500, 264});
    a->SetName(u"Play the film");
    b->SetName(u"Chapters");
    CMenuVisual visual;
    ASSERT_EQ(visual.SetSource(Picture("button.png", QSize(80, 60),
                                       [](int x, int y) { return (x / 10 + y / 10) % 2 ? Qt::yellow : Qt::darkBlue; })),
              0);
    a->SetVisual(&visual);
    // The names and the visual were set directly on the buttons, so the canvas has to read them
    // again before the first frame.
    canvas.RefreshMenu();
    canvas.GetModel().Refresh(a);
    canvas.GetModel().Refresh(b);
    canvas.GetModel().Select(canvas.GetModel().Lookup(a), FALSE, TRUE);
    IDirect3DDevice8* device = canvas.GetDevice();
    ASSERT_NE(device, nullptr);
    Present();

    // What the window shows after a step, and what drawing everything gives.
    const auto shownAndWhole = [&](QImage& shown, QImage& whole) {
        // The shown frame has to be read first, because the paint below replaces it. Switching
        // frame keeping off makes that paint draw everything; it is switched on again so that
        // later steps can draw in parts.
        shown = D3DHeadlessLastFrame(canvas.m_hWnd);
        D3DKeepFrames(device, false);
        canvas.SendMessage(WM_PAINT);
        whole = D3DHeadlessLastFrame(canvas.m_hWnd);
        D3DKeepFrames(device, true);
    };
    const QRect all(0, 0, menu->GetCanvasWidth(), menu->GetCanvasHeight());
    // Pointer positions: moving freely, snapping a's right edge onto b's left
    // edge (the marker line shows), leaving the snap (it goes), back.
    const int path[][2] = {{180, 190}, {190, 200}, {250, 190}, {317, 190}, {319, 230}, {280, 300}, {282, 302}, {200, 180}};
    canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(path[0][0], path[0][1]));
    Present();  // after a whole repaint the next frame is drawn whole
    for (std::size_t i = 1; i < std::size(path); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(path[i][0], path[i][1]));
        Present();
        // What the last paint drew. It has to be read before the comparison below, which paints
        // again.
        const std::vector<RECT> drawn = D3DTestLastDrawnRects(device);
        ASSERT_FALSE(drawn.empty());
        // A RECT leaves out its right and bottom edge while a QRect built from two points includes
        // the second, hence the minus one. Without it the full area would never equal all.
        for (const RECT& r : drawn)
            EXPECT_NE(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), all) << "drawn whole";
        // Steps 3, 6 and 7. The comparison forces whole repaints, so running it after each step
        // would leave fewer steps that build on partly drawn frames.
        if (i % 3 == 0 || i + 1 == std::size(path)) {
            QImage shown, whole;
            shownAndWhole(shown, whole);
            ASSERT_EQ(shown.size(), whole.size());
            EXPECT_TRUE(shown == whole);
            // Uses up the whole drawing that follows a comparison, so that the next step is again
            // expected to draw only parts.
            Present();
        }
    }
    canvas.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(path[std::size(path) - 1][0], path[std::size(path) - 1][1]));
    Present();
    QImage shown, whole;
    // Once more after the release, when the marker lines and whatever else the drag showed have to
    // be gone from the window.
    shownAndWhole(shown, whole);
    EXPECT_TRUE(shown == whole);
    // Nothing changed: nothing is drawn.
    Present();
    // The first of the two paints still follows a whole repaint and may draw; only this second one
    // has nothing left to do.
    Present();
    EXPECT_TRUE(D3DTestLastDrawnRects(device).empty());
}
