// The DVD map editor over a project built in code: the link list of the
// selected nodes and its in-place target choice, the tool bar's commands,
// filter and zoom, the change hints from elsewhere, the content size, and
// one undo step per edit.

#include "DvdMapTestSupport.h"
#include "EditorsTestSupport.h"
#include "ui/editors/CWndDvdMapEditor.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/gdi/CDC.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CExtComboBox2.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using editorstest::ProjectBytes;

// Records every broadcast with its sender.
struct Recorder : CProjectListener {
    // Entries stay in arrival order, so seen[0] is the first broadcast since the last clear. Tests
    // clear it just before the step they watch, because Refresh and undo add entries of their own.
    std::vector<std::tuple<CProjectListener*, UINT, LPARAM>> seen;
    void OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter) override
    {
        seen.emplace_back(sender, hint, parameter);
    }
};

// Binds a project to a frame window, puts the editor on it and listens beside it. Tests change the
// project directly and call Refresh, or drive the editor through messages, then compare the map,
// the link list and the recorded broadcasts. Node and object pointers do not outlast a rebuild or
// an undo, which is why Node looks the node up on each call.
struct MapEditorFixture : maptest::BoundMapTest {
    CWnd frame;
    CWndDvdMapEditor editor;
    Recorder recorder;

    void SetUp() override
    {
        ASSERT_TRUE(Bind(frame, RECT{0, 0, 1000, 700}));
        // As the view makes it: at an empty rectangle, then moved to its page.
        ASSERT_TRUE(editor.Create(&frame, UINT(-1)));
        editor.MoveWindow(0, 0, 1000, 700, FALSE);
        // The editor and the recorder sit in different slots, so one broadcast reaches both. The
        // recorder therefore sees what the editor sends, with the editor as the sender, and what
        // the fixture sends, with a null sender.
        CGlobal::Instance().SetListener(&editor, CWndDvdMapEditor::kListenerSlot);
        CGlobal::Instance().SetListener(&recorder, 0);
    }
    void TearDown() override
    {
        // The editor leaves its slot before its window goes.
        CGlobal::Instance().SetListener(nullptr, CWndDvdMapEditor::kListenerSlot);
        // The editor is a child of the frame, so it is destroyed while the frame is still bound.
        editor.DestroyWindow();
        Unbind(frame);
    }

    CWndDvdMapCanvas& Canvas() { return editor.GetCanvas(); }
    CCtrlList2& List() { return editor.GetLinkList(); }
    CCanvasMapObj* Node(const void* object) { return Canvas().FindNodeOf(object); }
    // Objects added straight to the project get their nodes through a hint, so tests call this
    // after building or altering the project. The null sender sets these broadcasts apart from the
    // editor's own.
    void Refresh() { CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0); }
    // The selection is replaced, not extended: everything is deselected first and the objects are
    // then added one by one. An empty list therefore clears the selection. Each object needs a
    // node on the map already, so Refresh comes first.
    void Select(std::initializer_list<const void*> objects)
    {
        CCanvasModel& model = Canvas().GetModel();
        model.Select(nullptr, FALSE, TRUE);
        for (const void* object : objects)
            model.Select(Node(object), TRUE, TRUE);
    }
    // Appends a menu whose buttons stand in one row, 50 wide with gaps of 10: button 0 spans 10 to
    // 60, button 1 spans 70 to 120. The map is not told, so a Refresh has to follow.
    static CDvdMenu* MenuWith(CDvdProject& project, int buttons)
    {
        CDvdMenu* menu = project.AddMenu(-1, nullptr);
        for (int i = 0; i < buttons; ++i) {
            CDvdMenuButton prototype;
            prototype.SetButtonRect(RECT{10 + 60 * i, 10, 60 + 60 * i, 40});
            menu->AddItem(&prototype, -1);
        }
        return menu;
    }
    // The objects of the heading rows, in list order.
    std::vector<const CDvdProjObj*> Headings()
    {
        std::vector<const CDvdProjObj*> objects;
        for (int row = 0; row < List().GetItemCount(); ++row) {
            const CWndDvdMapEditor::RowRecord* record = editor.GetRowRecord(row);
            // A heading's record has a negative slot, while the link rows below it count their
            // slots from 0.
            if (record && record->slot < 0)
                objects.push_back(record->object);
        }
        return objects;
    }
    // Opens the in-place editor of a row's target cell as the list does and
    // chooses the target from the combo's own list.
    void ChooseTarget(int row, CDvdTgtProjObj* target)
    {
        const ListCellData* cell = List().GetCell(row, 1);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->editor, editor.GetTargetEdit());
        // The cell rectangle is made up from the row number: row 3 gives a top of 60 and a bottom
        // of 78. BeginEdit also makes the row the edited one, without which the editor ignores a
        // chosen target.
        cell->editor->BeginEdit(row, 1, CRect(100, 20 * row, 200, 20 * row + 18), List().GetItemData(row));
        CWndInspCommon_TgtCombo& combo = editor.GetTargetCombo();
        ASSERT_TRUE(combo.IsWindowVisible());
        const std::vector<CObject*>& targets = combo.GetTargets();
        // Starting one past the last target makes "not found" and "no target" the same index. A
        // null target skips the search and keeps it; a target that was asked for but is not listed
        // is caught by the assertion below.
        std::size_t index = targets.size();  // none
        for (std::size_t i = 0; i < targets.size() && target; ++i) {
            // The combo holds CObject pointers, so each is cast to the target type before the
            // addresses are compared.
            if (dynamic_cast<CDvdTgtProjObj*>(targets[i]) == target)
                index = i;
        }
        ASSERT_TRUE(!target || index < targets.size());
        // Command ids run from 8193 in list order, with the entry for no target right after the
        // last one. With four targets the ids are 8193 to 8196, and 8197 clears the link.
        combo.OnItemCommand(UINT(8193 + index));
    }
    // Runs an edit: exactly one undo step, the document marked modified and
    // undo bringing the project's bytes back.
    template <class Edit>
    ::testing::AssertionResult OneUndoableStep(Edit edit)
    {
        CUndoHistory& history = project.GetUndoHistory();
        const std::vector<BYTE> before = ProjectBytes(project);
        ::testing::AssertionResult one = editorstest::OneUndoStep(history, document, edit);
        if (!one)
            return one;
        // Catches an edit that records an undo step yet leaves the project's bytes the same; the
        // undo comparison below would pass for it without proving anything.
        if (ProjectBytes(project) == before)
            return ::testing::AssertionFailure() << "the edit changed nothing";
        if (!history.Undo())
            return ::testing::AssertionFailure() << "no undo";
        // Undo brings back new objects, so the map is rebuilt over them before anything looks up a
        // node. This broadcast reaches the recorder too, after those of the edit. Callers must
        // fetch their object pointers again once this helper returns.
        Refresh();
        if (ProjectBytes(project) != before)
            return ::testing::AssertionFailure() << "undo left other bytes";
        return ::testing::AssertionSuccess();
    }
    // Kinds are numbered as in GetObjectAt: 0 for menus, 1 for tracks and 2 for play lists. Any
    // other number counts play lists as well.
    int Count(int kind) const
    {
        return kind == 0 ? project.GetMenuCount() : kind == 1 ? project.GetTrackCount() : project.GetPlayListCount();
    }
    // Deletes the first object of a kind until none is left, so no index goes stale as the lists
    // shrink. The final Refresh leaves the map with the disc's node alone.
    void RemoveEverything()
    {
        while (project.GetMenuCount() > 0)
            project.DeleteMenu(project.GetMenuAt(0));
        while (project.GetTrackCount() > 0)
            project.DeleteTrack(project.GetTrackAt(0));
        while (project.GetPlayListCount() > 0)
            project.DeletePlayList(project.GetPlayListAt(0));
        Refresh();
    }
    // The high word and the LPARAM are 0, the form WM_COMMAND has when it comes from a menu rather
    // than from a control.
    UINT Command(UINT id)
    {
        return UINT(editor.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0));
    }
    QImage Paint() { return maptest::PaintMap(Canvas()); }
    static bool Near(const QImage& image, POINT p, COLORREF colour) { return maptest::Near(image, p, colour); }
};

// ---- Link list -------------------------------------------------------------------------------

TEST_F(MapEditorFixture, TheDiscListsAHeadingAndItsSlotsAndAChosenTargetIsOneStep)
{
    CDvdMenu* menu = MenuWith(project, 1);
    Refresh();
    Select({&project});
    ASSERT_EQ(List().GetItemCount(), 1 + CDvdProject::kSlotCount);
    const ListCellData* heading = List().GetCell(0, 0);
    EXPECT_TRUE(heading->bold);
    EXPECT_EQ(heading->backColor, CWndDvdMapEditor::kHeadingBack);
    EXPECT_EQ(List().GetItemText(0, 0), project.GetName());
    // A heading has no in-place editor in its target cell, so only the slot rows can be given a
    // target.
    EXPECT_EQ(List().GetCell(0, 1)->editor, nullptr);
    for (int slot = 0; slot < CDvdProject::kSlotCount; ++slot) {
        EXPECT_EQ(List().GetItemText(slot + 1, 0), project.GetLinkSlotName(slot));
        EXPECT_EQ(editor.GetRowRecord(slot + 1)->slot, slot);
    }

    EXPECT_TRUE(OneUndoableStep([&] {
        // Cleared inside the edit, and checked there as well, so the count of one covers the
        // choice alone. After the edit returns, the helper's undo and Refresh would add a further
        // entry.
        recorder.seen.clear();
        ChooseTarget(1, menu);
        EXPECT_EQ(project.GetFirstPlay(), menu);
        EXPECT_EQ(List().GetItemText(1, 1), menu->GetDisplayName());
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0],
                  std::make_tuple(static_cast<CProjectListener*>(&editor), ChangeHint::PROJECT_TARGETS, LPARAM(0)));
    }));
}

TEST_F(MapEditorFixture, SelectedObjectsAreListedDiscFirstThenInProjectOrder)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdMenu* second = project.AddMenu(-1, nullptr);
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    // Inserted at index 0, so this menu precedes the one made earlier. Together with the shuffled
    // selection below, it shows that the rows follow the project's order and not the order of
    // creation or selection.
    CDvdMenu* first = project.AddMenu(0, nullptr);
    Refresh();
    Select({list, track, second, &project, first});
    const std::vector<const CDvdProjObj*> expected = {&project, first, second, track, list};
    EXPECT_EQ(Headings(), expected);
    // Nothing selected: an empty list.
    Select({});
    EXPECT_EQ(List().GetItemCount(), 0);
}

TEST_F(MapEditorFixture, EachKindOfSlotReportsItsOwnHint)
{
    MenuWith(project, 2);
    ASSERT_NE(project.AddTrack(-1, nullptr)->AddMark(0, 100, u"chapter"), nullptr);
    project.AddPlayList(-1, nullptr);
    project.AddTrack(-1, nullptr);
    Refresh();
    struct Case {
        const char* name;
        int kind;
        int slot;
        UINT hint;
        LPARAM parameter;
    };
    // The parameter narrows the hint to the part that changed: 0 for an end link, BUTTON for a
    // menu button's link and MARKS for a chapter's link. Slot 0 is the end link in each of the
    // three kinds.
    const Case cases[] = {
        {"menu end", 0, 0, ChangeHint::MENU_CHANGED, 0},
        {"menu button", 0, 3, ChangeHint::MENU_CHANGED, MenuChange::BUTTON},
        {"track end", 1, 0, ChangeHint::TRACK_CHANGED, 0},
        {"track chapter", 1, CDvdTrack::kFirstMarkSlot, ChangeHint::TRACK_CHANGED, TrackChange::MARKS},
        {"play list end", 2, 0, ChangeHint::PLAYLIST_CHANGED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undo brings back new objects: look them up each time.
        Select({project.GetObjectAt(c.kind, 0)});
        // The heading is row 0, so slot j is row j + 1.
        const int row = c.slot + 1;
        ASSERT_EQ(editor.GetRowRecord(row)->slot, c.slot);
        recorder.seen.clear();
        // The target is the second track while the edited object is the first of its kind, so the
        // track cases do not link a track to itself. It is looked up within the edit because the
        // previous case's undo replaced the objects.
        EXPECT_TRUE(OneUndoableStep([&] { ChooseTarget(row, project.GetTrackAt(1)); }));
        // The first entry belongs to the edit. The helper's Refresh after undo follows it, so the
        // total is not compared here.
        ASSERT_FALSE(recorder.seen.empty());
        EXPECT_EQ(recorder.seen[0], std::make_tuple(static_cast<CProjectListener*>(&editor), c.hint, c.parameter));
    }
}

TEST_F(MapEditorFixture, AChoiceWithNoEditedRowIsIgnored)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    Refresh();
    Select({&project});
    EXPECT_EQ(editor.GetEditedRow(), -1);
    recorder.seen.clear();
    // The message arrives without BeginEdit having named a row, so there is no slot to write to.
    // The first play link must stay empty and no broadcast may go out.
    editor.SendMessage(CWndDvdMapEditor::WM_TARGET_CHOSEN, reinterpret_cast<WPARAM>(track), 0);
    EXPECT_EQ(project.GetFirstPlay(), nullptr);
    EXPECT_TRUE(recorder.seen.empty());
    // A rebuild of the list ends an edit.
    List().GetCell(1, 1)->editor->BeginEdit(1, 1, CRect(0, 0, 50, 18), 0);
    EXPECT_EQ(editor.GetEditedRow(), 1);
    Select({track});
    EXPECT_EQ(editor.GetEditedRow(), -1);
    EXPECT_FALSE(editor.GetTargetCombo().IsWindowVisible());
}

// ---- Tool bar --------------------------------------------------------------------------------

TEST_F(MapEditorFixture, FilterEntriesHideKindsTheirCommandsAndTheirLinks)
{
    CDvdMenu* menu = MenuWith(project, 1);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    menu->GetButtonAt(0)->SetTarget(track);
    Refresh();
    POINT anchor;
    Node(menu)->GetAnchor(2, &anchor, nullptr);
    EXPECT_TRUE(Near(Paint(), anchor, CWndDvdMapCanvas::kButtonLink));

    // The combo's choice travels through the bar as the user's does.
    CWndDvdMapToolBar& bar = editor.GetToolBar();
    CExtComboBox2* combo = bar.GetFilterCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 7);
    EXPECT_EQ(combo->GetCurSel(), 0);
    // The filter is a set of bits, one for each kind: 7 shows all three, and 3 is 1 and 2
    // together. The combo's order is not numeric, so a table maps index to bits; index 5, for
    // example, gives 6.
    const int filters[] = {7, 1, 2, 4, 3, 6, 5};
    // Runs backwards so that it ends on index 1, filter 1. The checks after the loop rely on that:
    // menus stay visible and can be added, while tracks and play lists cannot.
    for (int index = 6; index >= 1; --index) {
        combo->SetCurSel(index);
        // Setting the selection in code sends no notification, so the test sends the one a user's
        // choice would cause, with the code in the high word and the combo's handle as the LPARAM.
        bar.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(CWndDvdMapToolBar::kFilterId), CBN_SELENDOK),
                        reinterpret_cast<LPARAM>(combo->m_hWnd));
        EXPECT_EQ(Canvas().GetKindFilter(), filters[index]) << index;
    }
    bar.OnUpdateCmdUI(&editor, TRUE);
    EXPECT_TRUE(bar.IsButtonEnabled(CWndDvdMapEditor::ID_NEW_MENU));
    EXPECT_FALSE(bar.IsButtonEnabled(CWndDvdMapEditor::ID_NEW_TRACK));
    EXPECT_FALSE(bar.IsButtonEnabled(CWndDvdMapEditor::ID_NEW_PLAYLIST));
    EXPECT_FALSE(Canvas().IsNodeVisible(Node(track)));
    // The menu is still shown, but its button's link led to a track that is now hidden, so the
    // link's colour must be gone from the same point where it was found before.
    EXPECT_FALSE(Near(Paint(), anchor, CWndDvdMapCanvas::kButtonLink));
    // An index outside the table shows no kind.
    editor.SendMessage(CWndDvdMapEditor::WM_FILTER, 7, 0);
    EXPECT_EQ(Canvas().GetKindFilter(), 0);
}

TEST_F(MapEditorFixture, SliderPositionsGiveZoomsFromTinyToDouble)
{
    CExtBarZoomSlider& slider = editor.GetToolBar().GetZoomSlider();
    EXPECT_EQ(slider.ScrollPosGet(), ULONG(CWndDvdMapToolBar::kZoomStart));
    EXPECT_DOUBLE_EQ(Canvas().GetZoom(), 1.0);
    // The three cases fit (position + 1) / 25: position 0 gives 1/25 = 0.04, 24 gives 1 and 49
    // gives 2. The two ends come first and the starting zoom last.
    const std::pair<ULONG, double> cases[] = {{0, 0.04}, {49, 2.0}, {24, 1.0}};
    for (const auto& [position, zoom] : cases) {
        slider.ScrollPosSet(position);
        EXPECT_NEAR(Canvas().GetZoom(), zoom, 1e-9) << position;
    }
}

TEST_F(MapEditorFixture, CommandStatesFollowTheModeAndTheSelection)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    Refresh();
    // Adding a node selects it: the rebuild leaves the last one selected.
    EXPECT_EQ(Canvas().GetModel().GetSelection().size(), 1u);
    Select({});
    CWndDvdMapToolBar& bar = editor.GetToolBar();
    // The bar's buttons take their state from the editor during this update, so it has to run
    // after a change of mode or selection and before the buttons are read.
    auto update = [&] { bar.OnUpdateCmdUI(&editor, TRUE); };

    update();
    EXPECT_TRUE(bar.IsButtonChecked(CWndDvdMapEditor::ID_MOVE_MODE));
    EXPECT_FALSE(bar.IsButtonChecked(CWndDvdMapEditor::ID_LINK_MODE));
    EXPECT_FALSE(bar.IsButtonEnabled(CWndDvdMapEditor::ID_DELETE));
    bar.DeliverButtonCommand(CWndDvdMapEditor::ID_LINK_MODE);
    // Move and link are one choice held in a single bit: with MODE_MOVE clear, the canvas is in
    // link mode. The model's current tool has to change along with it.
    EXPECT_EQ(Canvas().GetMode() & CWndDvdMapCanvas::MODE_MOVE, 0);
    EXPECT_EQ(Canvas().GetModel().GetCurrentTool(), 3);
    update();
    EXPECT_TRUE(bar.IsButtonChecked(CWndDvdMapEditor::ID_LINK_MODE));
    EXPECT_FALSE(bar.IsButtonChecked(CWndDvdMapEditor::ID_MOVE_MODE));

    // Delete: not for the disc alone; for any other node or for several.
    Select({&project});
    update();
    EXPECT_FALSE(bar.IsButtonEnabled(CWndDvdMapEditor::ID_DELETE));
    Select({&project, track});
    update();
    EXPECT_TRUE(bar.IsButtonEnabled(CWndDvdMapEditor::ID_DELETE));

    // The links menu's entries: chosen through the drop-down, checked by mode.
    struct Case {
        UINT command;
        int links;
    };
    // The link display takes two bits of the mode, masked by 6 below. All links sets both, no
    // links clears both and main links leaves only the bit worth 2. Each entry differs from the
    // one before it, so a command without effect would show.
    const Case cases[] = {
        {CWndDvdMapEditor::ID_ALL_LINKS, 6},
        {CWndDvdMapEditor::ID_NO_LINKS, 0},
        {CWndDvdMapEditor::ID_MAIN_LINKS, 2},
    };
    for (const Case& c : cases) {
        // Tracking a popup menu waits for a choice, so the answer has to be loaded before the menu
        // opens.
        CModalResponder::Get().LoadCommand(c.command);
        EXPECT_EQ(bar.TrackButtonMenu(CWndDvdMapToolBar::kLinksButton), c.command);
        EXPECT_EQ(Canvas().GetMode() & 6, c.links) << c.command;
        CMenu* popup = bar.GetLinksMenu().GetSubMenu(0);
        ASSERT_NE(popup, nullptr);
        // The next opening shows the entry that was chosen checked.
        CModalResponder::Get().LoadCommand(0);
        bar.TrackButtonMenu(CWndDvdMapToolBar::kLinksButton);
        EXPECT_TRUE(popup->GetMenuState(c.command, MF_BYCOMMAND) & MF_CHECKED) << c.command;
    }
    const int snap = Canvas().GetMode() & CWndDvdMapCanvas::MODE_SNAP;
    Command(CWndDvdMapEditor::ID_SNAP);
    EXPECT_NE(Canvas().GetMode() & CWndDvdMapCanvas::MODE_SNAP, snap);
    // Copy, Cut, Paste and Select All are the canvas's: disabled here.
    for (UINT id : {57634u, 57635u, 57637u, 57642u}) {
        CCmdUI state;
        state.m_nID = id;
        state.DoUpdate(&editor, TRUE);
        EXPECT_TRUE(state.m_bEnableChanged);
    }
}

// ---- Edits: one undo step each -------------------------------------------------------------

TEST_F(MapEditorFixture, NewObjectsAddANodeAndAreOneStepEach)
{
    struct Case {
        UINT command;
        int kind;
        UINT hint;
    };
    const Case cases[] = {
        {CWndDvdMapEditor::ID_NEW_MENU, 0, ChangeHint::MENU_ADDED},
        {CWndDvdMapEditor::ID_NEW_TRACK, 1, ChangeHint::TRACK_ADDED},
        {CWndDvdMapEditor::ID_NEW_PLAYLIST, 2, ChangeHint::PLAYLIST_ADDED},
    };
    Refresh();
    // Each case starts from an empty project, since the helper has undone the previous one. That
    // is why the new object can be expected at index 0 with a count of exactly one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        recorder.seen.clear();
        EXPECT_TRUE(OneUndoableStep([&] {
            Command(c.command);
            ASSERT_EQ(Count(c.kind), 1);
            EXPECT_NE(Node(project.GetObjectAt(c.kind, 0)), nullptr);
        }));
        ASSERT_EQ(recorder.seen.size(), 2u);  // the edit, then undo's refresh
        EXPECT_EQ(recorder.seen[0], std::make_tuple(static_cast<CProjectListener*>(&editor), c.hint, LPARAM(0)));
    }
    // A track past the project's limit is refused: nothing changes, nobody hears.
    for (int i = 0; i < CDvdProject::kMaxTracks; ++i)
        project.AddTrack(-1, nullptr);
    Refresh();
    const std::size_t nodes = Canvas().GetModel().GetObjects().size();
    recorder.seen.clear();
    Command(CWndDvdMapEditor::ID_NEW_TRACK);
    EXPECT_EQ(project.GetTrackCount(), CDvdProject::kMaxTracks);
    EXPECT_EQ(Canvas().GetModel().GetObjects().size(), nodes);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(MapEditorFixture, DeleteCutAndPasteOfNodesAreOneStepEach)
{
    CDvdMenu* menu = MenuWith(project, 2);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    project.AddTrack(-1, nullptr);
    Refresh();
    // Delete of the disc and two tracks: the tracks go, the disc stays.
    EXPECT_TRUE(OneUndoableStep([&] {
        // The disc is selected along with both tracks. The command must skip the disc instead of
        // refusing the whole selection, and the two deletions have to share one undo step.
        Select({&project, track, project.GetTrackAt(1)});
        Command(CWndDvdMapEditor::ID_DELETE);
        EXPECT_EQ(project.GetTrackCount(), 0);
        EXPECT_NE(Canvas().GetDiscNode(), nullptr);
    }));
    ASSERT_EQ(project.GetTrackCount(), 2);
    // Undo replaced the objects, so the pointer from before the edit can no longer be used.
    menu = project.GetMenuAt(0);
    EXPECT_NE(Node(menu), nullptr);
    EXPECT_TRUE(OneUndoableStep([&] {
        Select({menu});
        Canvas().SendMessage(WM_COMMAND, CWndDvdMapCanvas::ID_EDIT_CUT, 0);
        EXPECT_EQ(project.GetMenuCount(), 0);
    }));
    menu = project.GetMenuAt(0);
    Select({menu});
    // Copying changes nothing in the project, so it stays outside the undoable step; only the
    // paste below is measured.
    Canvas().SendMessage(WM_COMMAND, CWndDvdMapCanvas::ID_EDIT_COPY, 0);
    // The copy joins the end of the menus; its node takes the first free
    // menu cell (the tracks' row starts after it).
    EXPECT_TRUE(OneUndoableStep([&] {
        Canvas().SendMessage(WM_COMMAND, CWndDvdMapCanvas::ID_EDIT_PASTE, 0);
        ASSERT_EQ(project.GetMenuCount(), 2);
        CDvdMenu* copy = project.GetMenuAt(1);
        EXPECT_EQ(copy->GetButtonCount(), 2);
        ASSERT_NE(Node(copy), nullptr);
        EXPECT_EQ(CRect(copy->GetRect()), CRect(CCanvasMapObj::CellRect(1, 1)));
    }));
}

TEST_F(MapEditorFixture, ActivatingANodeMakesItsObjectCurrent)
{
    // A first track that is not used puts the activated one at index 1, so the hint's parameter
    // can be told from a default of 0.
    project.AddTrack(-1, nullptr);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    Refresh();
    recorder.seen.clear();
    // The pointer travels as a plain integer, so it is converted to CDvdProjObj first. The
    // receiver can only cast back to the very type that went in.
    editor.SendMessage(CWndDvdMapEditor::WM_CANVAS_ACTIVATE,
                       reinterpret_cast<WPARAM>(static_cast<CDvdProjObj*>(track)), 0);
    EXPECT_EQ(project.GetCurrent(1), track);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0],
              std::make_tuple(static_cast<CProjectListener*>(&editor), ChangeHint::TRACK_SELECTED, LPARAM(1)));
    editor.SendMessage(CWndDvdMapEditor::WM_CANVAS_ACTIVATE,
                       reinterpret_cast<WPARAM>(static_cast<CDvdProjObj*>(&project)), 0);
    EXPECT_EQ(CGlobal::Instance().GetCurrentObject(), project.GetProjectTag());
}

// ---- Change handling -------------------------------------------------------------------------

TEST_F(MapEditorFixture, HintsFromElsewhereKeepTheMapInStep)
{
    Refresh();
    const std::size_t disc = 1;
    ASSERT_EQ(Canvas().GetModel().GetObjects().size(), disc);
    struct Case {
        const char* name;
        std::function<void()> change;
        UINT hint;
        std::size_t nodes;
    };
    // The cases build on one another and must keep their order: the node count climbs to disc + 3,
    // holds through the two selection hints and falls back to the disc alone. Every kind has at
    // most one object, so parameter 0 names it in each hint.
    const Case cases[] = {
        {"track added", [&] { project.AddTrack(-1, nullptr); }, ChangeHint::TRACK_ADDED, disc + 1},
        {"menu added", [&] { project.AddMenu(-1, nullptr); }, ChangeHint::MENU_ADDED, disc + 2},
        {"play list added", [&] { project.AddPlayList(-1, nullptr); }, ChangeHint::PLAYLIST_ADDED, disc + 3},
        {"a selection elsewhere", [] {}, ChangeHint::TRACK_SELECTED, disc + 3},
        {"a menu made current elsewhere", [] {}, ChangeHint::MENU_SELECTED, disc + 3},
        {"track removed", [&] { project.DeleteTrack(project.GetTrackAt(0)); }, ChangeHint::TRACK_REMOVED, disc + 2},
        {"menu removed", [&] { project.DeleteMenu(project.GetMenuAt(0)); }, ChangeHint::MENU_REMOVED, disc + 1},
        {"play list removed", [&] { project.DeletePlayList(project.GetPlayListAt(0)); }, ChangeHint::PLAYLIST_REMOVED,
         disc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CCanvasObj*> before = Canvas().GetModel().GetObjects();
        c.change();
        CGlobal::Instance().NotifyChange(nullptr, c.hint, 0);
        EXPECT_EQ(Canvas().GetModel().GetObjects().size(), c.nodes);
        // An unchanged count is not enough: the same node pointers in the same order show that a
        // mere selection hint did not rebuild the map.
        if (c.nodes == before.size()) {
            EXPECT_EQ(Canvas().GetModel().GetObjects(), before);
        }
    }
}

TEST_F(MapEditorFixture, APendingConnectIsForgottenOnRemovalsAndRebuilds)
{
    struct Case {
        UINT hint;
        bool removes;  // the object of the kind leaves the project first
        LPARAM parameter;
    };
    // Also when the hint names no node of the map: the popup's objects may
    // be gone all the same.
    using H = ChangeHint;
    // Parameter 0 names the only object of its kind. Parameter 99 is beyond any object made here,
    // and nothing is deleted in those cases, yet the pending connection must still be dropped.
    const Case cases[] = {{H::REFRESH, false, 0},          {H::TRACK_REMOVED, true, 0},
                          {H::MENU_REMOVED, true, 0},      {H::PLAYLIST_REMOVED, true, 0},
                          {H::TRACK_REMOVED, false, 99},   {H::MENU_REMOVED, false, 99},
                          {H::PLAYLIST_REMOVED, false, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        SCOPED_TRACE(c.parameter);
        CDvdMenu* menu = MenuWith(project, 3);
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        CDvdPlayList* list = project.AddPlayList(-1, nullptr);
        Refresh();
        // With the move bit clear, dragging from node to node draws a link instead of moving the
        // node.
        Canvas().SetMode(Canvas().GetMode() & ~CWndDvdMapCanvas::MODE_MOVE);
        auto centre = [&](const void* object) {
            RECT r;
            Node(object)->GetRect(&r, Canvas().GetZoom());
            return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        // Dropping the menu on a track does not link at once: the menu becomes pending and a popup
        // asks which of its links is meant. This is the state that must not survive the hint.
        Canvas().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(menu));
        Canvas().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, centre(track));
        Canvas().SendMessage(WM_LBUTTONUP, 0, centre(track));
        ASSERT_EQ(Canvas().GetPendingMenu(), menu);
        // The object goes before the hint is sent, so the canvas may hold pointers to something
        // already deleted and has to forget them without using them.
        if (c.removes && c.hint == ChangeHint::TRACK_REMOVED)
            project.DeleteTrack(track);
        else if (c.removes && c.hint == ChangeHint::MENU_REMOVED)
            project.DeleteMenu(menu);
        else if (c.removes)
            project.DeletePlayList(list);
        CGlobal::Instance().NotifyChange(nullptr, c.hint, c.parameter);
        EXPECT_EQ(Canvas().GetPendingMenu(), nullptr);
        EXPECT_FALSE(Canvas().GetConnectPopup().IsWindowVisible());
        recorder.seen.clear();
        // A choice that arrives after the connection was forgotten must have no effect, so no
        // broadcast may follow.
        Canvas().SendMessage(CWndDvdMapCanvas::WM_CONNECT_CHOICE, 0, 2);
        EXPECT_TRUE(recorder.seen.empty());
        RemoveEverything();
    }
}

TEST_F(MapEditorFixture, TheContentReachesOneCellPastTheNodesAtTheZoom)
{
    Refresh();
    CCtrlScroll& scroll = editor.GetScroller();
    EXPECT_EQ(CSize(scroll.m_minWidth, scroll.m_minHeight), CSize(1600, 1200));
    for (int i = 0; i < 100; ++i)
        project.AddMenu(-1, nullptr);
    Refresh();
    // 100 menus reach row 13: the last one's bottom is 13 * 96 + 96 = 1344.
    const RECT last = project.GetMenuAt(99)->GetRect();
    ASSERT_EQ(last.bottom, 13 * 96 + 96);
    // The nodes' bottom plus one cell height is 1344 + 96 = 1440, which exceeds the minimum of
    // 1200. The columns still fit, so the width stays at its minimum of 1600.
    EXPECT_EQ(scroll.m_minHeight, last.bottom + 96);
    EXPECT_EQ(scroll.m_minWidth, 1600);
    // At zoom 2 both grow; at 0.5 the minimum holds.
    editor.GetToolBar().GetZoomSlider().ScrollPosSet(49);
    EXPECT_EQ(scroll.m_minHeight, 2 * (last.bottom + 96));
    // Position 11 lies a little under half size, at 12/25 = 0.48. The height would be about 691,
    // so the minimum of 1200 applies; the minimum itself is not scaled.
    editor.GetToolBar().GetZoomSlider().ScrollPosSet(11);
    EXPECT_EQ(CSize(scroll.m_minWidth, scroll.m_minHeight), CSize(1600, 1200));
    // A node moved far right widens the map once the move ends.
    editor.GetToolBar().GetZoomSlider().ScrollPosSet(24);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::TRACK_ADDED, 0);
    // Snapping is turned off so that the node follows the mouse freely and is not pulled to the
    // grid when dropped.
    Canvas().SetMode(Canvas().GetMode() & ~CWndDvdMapCanvas::MODE_SNAP);
    const RECT start = track->GetRect();
    const LPARAM from = MAKELPARAM(start.left + 40, start.top + 30);
    const LPARAM to = MAKELPARAM(start.left + 40 + 2000, start.top + 30);
    Canvas().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, from);
    Canvas().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, to);
    Canvas().SendMessage(WM_LBUTTONUP, 0, to);
    ASSERT_GT(track->GetRect().right, 2000);
    // One cell width of 118 is added to the right edge, as 96 was to the bottom. The edge lies
    // beyond 2000, so the sum is well over the minimum of 1600.
    EXPECT_EQ(scroll.m_minWidth, track->GetRect().right + 118);
}

// A hidden page makes no thumbnail for a change (every menu's is a render of
// the menu): it lets go of its nodes and makes the map when it shows, with a
// node for each object the project then holds. A hint the map does not
// follow leaves its nodes as they were.
TEST_F(MapEditorFixture, AHiddenPageMakesTheMapWhenItShowsInsteadOfFollowingEachChange)
{
    MenuWith(project, 2);
    project.AddTrack(-1, nullptr);
    Refresh();
    struct Case {
        const char* name;
        std::function<void()> change;
        UINT hint;
        LPARAM parameter;
        bool follows;
    };
    // The project carries over from case to case, so the expected node count is worked out anew
    // each time. In the fourth case the hint speaks only of a changed menu, yet the added one must
    // get its node too, because the map is made from the whole project on showing.
    const Case cases[] = {
        {"the project read anew", [&] { project.AddPlayList(-1, nullptr); }, ChangeHint::REFRESH, 0, true},
        {"a track added", [&] { project.AddTrack(-1, nullptr); }, ChangeHint::TRACK_ADDED, 1, true},
        {"a menu removed", [&] { project.DeleteMenu(project.GetMenuAt(0)); }, ChangeHint::MENU_REMOVED, 0, true},
        {"a menu added, then its look changed", [&] { MenuWith(project, 1); }, ChangeHint::MENU_CHANGED, 0, true},
        {"a selection elsewhere", [] {}, ChangeHint::TRACK_SELECTED, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CCanvasObj*> before = Canvas().GetModel().GetObjects();
        editor.ShowWindow(SW_HIDE);
        c.change();
        CGlobal::Instance().NotifyChange(nullptr, c.hint, c.parameter);
        if (c.follows) {
            EXPECT_TRUE(Canvas().GetModel().GetObjects().empty()) << "no node made or kept while hidden";
            EXPECT_EQ(List().GetItemCount(), 0);
        }
        editor.ShowWindow(SW_SHOW);
        // The 1 is the disc's node. An exact total, together with the lookups below, rules out
        // both missing nodes and leftovers from before the page was hidden.
        const std::size_t objects = 1 + Count(0) + Count(1) + Count(2);
        ASSERT_EQ(Canvas().GetModel().GetObjects().size(), objects);
        for (int kind = 0; kind < 3; ++kind) {
            for (int i = 0; i < Count(kind); ++i)
                EXPECT_NE(Node(project.GetObjectAt(kind, i)), nullptr) << kind << " " << i;
        }
        for (int i = 0; i < Count(0); ++i)
            EXPECT_NE(Node(project.GetMenuAt(i))->GetThumbnail(), nullptr) << "menu " << i;
        // For a hint the map does not follow, hiding and showing must return the very same node
        // objects and not equal new ones.
        if (!c.follows) {
            EXPECT_EQ(Canvas().GetModel().GetObjects(), before);
        }
    }
}

TEST_F(MapEditorFixture, AHiddenPageHoldsNoPictureOfTheMapAndPaintsItWhenItShowsAgain)
{
    project.AddMenu(-1, nullptr);
    Refresh();
    const RECT node = project.GetMenuAt(0)->GetRect();
    // Reads the pixel from a picture of the whole frame, so it shows what reaches the window and
    // not just what the canvas can draw. The point lies 2 pixels inside the node and goes through
    // screen coordinates into the frame's; the mask drops the alpha byte.
    auto shown = [&] {
        const QImage frameLook = WinHost::FromWnd(&frame)->Widget()->grab().toImage();
        POINT at{node.left + 2, node.top + 2};
        Canvas().ClientToScreen(&at);
        frame.ScreenToClient(&at);
        return frameLook.pixel(at.x, at.y) & 0xFFFFFF;
    };
    const QRgb node0 = shown();
    EXPECT_NE(node0, QRgb(CGlobal::Instance().GetColor(1)) & 0xFFFFFF) << "the node is drawn";
    EXPECT_TRUE(Canvas().HoldsPaintBuffer());
    // The paint buffer is released while the page is hidden. The same pixel colour after showing
    // proves that the map was painted again, and the last check that the buffer is held once more.
    editor.ShowWindow(SW_HIDE);
    EXPECT_FALSE(Canvas().HoldsPaintBuffer());
    editor.ShowWindow(SW_SHOW);
    EXPECT_EQ(shown(), node0);
    EXPECT_TRUE(Canvas().HoldsPaintBuffer());
}

}  // namespace
