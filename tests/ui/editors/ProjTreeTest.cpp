// The project tree: what it shows of a project, and what renaming,
// reordering, deleting, cut and paste, the first-play submenu and the change
// hints of others do to the project, the tree and the undo history (with the
// menu editor listening beside it, each edit one step that undo takes back).

#include "ControlsTestSupport.h"
#include "EditorsTestSupport.h"
#include "tests/model/menus/CDvdMenuTestSupport.h"

#include "core/state/CDvdKindTag.h"
#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/win/CMenu.h"
#include "ui/editors/CWndMenuEditor.h"
#include "ui/editors/CWndProjTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using editorstest::ProjectBytes;

// Records the hints every listener but the sender hears.
struct Recorder : CProjectListener {
    std::vector<std::pair<UINT, LPARAM>> heard;
    void OnProjectChange(CProjectListener*, UINT hint, LPARAM parameter) override { heard.push_back({hint, parameter}); }
    int Count(UINT hint) const
    {
        int n = 0;
        for (const auto& h : heard)
            n += h.first == hint ? 1 : 0;
        return n;
    }
};

struct StateRecorder : CCmdUI {
    BOOL enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
};

// The tree with the drag's source in reach, as a drag sets it.
struct TestTree : CWndProjTree {
    using CCtrlDragTree::m_dragged;
};

struct ProjTreeFixture;
HTREEITEM Child0(ProjTreeFixture& f, int group, int index);

struct ProjTreeFixture : ::testing::Test {
    TestParent parent;
    CDvdProject project;
    menutest::CountingDocument document;
    Recorder recorder;
    TestTree tree;

    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(project.AddMenu(-1, nullptr), nullptr);
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(project.AddTrack(-1, nullptr), nullptr);
        ASSERT_NE(project.AddPlayList(-1, nullptr), nullptr);
        CGlobal::Instance().SetListener(&recorder, 1);
        ASSERT_TRUE(parent.Make(300, 500));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_EDITLABELS, RECT{0, 0, 280, 480}, &parent, 50));
        tree.Update(ChangeHint::REFRESH, 0);
        recorder.heard.clear();
        document.marks = 0;
    }
    void TearDown() override
    {
        tree.DestroyWindow();
        CGlobal::Instance().SetListener(nullptr, 1);
        CGlobal::Instance().ClearSelection();
        CGlobal::Instance().SetDocument(nullptr, nullptr);
    }
    HTREEITEM Child(HTREEITEM parentItem, int index)
    {
        HTREEITEM item = tree.GetChildItem(parentItem);
        for (int i = 0; item && i < index; ++i)
            item = tree.GetNextSiblingItem(item);
        return item;
    }
    int UndoCount() { return project.GetUndoHistory().GetUndoCount(); }
    // The label editor's end as the control reports it (null text: cancelled).
    LRESULT EndEdit(HTREEITEM item, const char16_t* text)
    {
        std::u16string buffer = text ? text : u"";
        NMTVDISPINFO info;
        info.hdr.hwndFrom = tree.m_hWnd;
        info.hdr.idFrom = 50;
        info.hdr.code = TVN_ENDLABELEDITW;
        info.item.hItem = item;
        info.item.mask = TVIF_TEXT;
        info.item.pszText = text ? buffer.data() : nullptr;
        return parent.SendMessage(WM_NOTIFY, 50, reinterpret_cast<LPARAM>(&info));
    }
    bool Bold(HTREEITEM item) { return (tree.GetItemState(item, TVIS_BOLD) & TVIS_BOLD) != 0; }
    BOOL Enabled(UINT id)
    {
        StateRecorder state;
        state.m_nID = id;
        state.DoUpdate(&tree, TRUE);
        return state.enabled;
    }
};

// Item index of a group (0 menus, 1 tracks, 2 play lists).
HTREEITEM Child0(ProjTreeFixture& f, int group, int index)
{
    return f.Child(f.tree.GetGroupItem(group), index);
}

TEST_F(ProjTreeFixture, ShowsTheProjectWithItsCurrentObjectsInBold)
{
    HTREEITEM root = tree.GetRootItem();
    ASSERT_EQ(root, tree.GetRootItemOfProject());
    EXPECT_EQ(tree.GetItemText(root), CString(u"Untitled"));
    const int counts[3] = {3, 2, 1};
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        HTREEITEM group = Child(root, type);
        ASSERT_EQ(group, tree.GetGroupItem(type));
        int n = 0;
        for (HTREEITEM item = tree.GetChildItem(group); item; item = tree.GetNextSiblingItem(item), ++n) {
            EXPECT_EQ(tree.ObjectOf(item), project.GetObjectAt(type, n));
            EXPECT_EQ(tree.GetItemText(item), CString(project.GetObjectAt(type, n)->GetName()));
            EXPECT_EQ(Bold(item), project.GetObjectAt(type, n) == project.GetCurrent(type));
        }
        EXPECT_EQ(n, counts[type]);
    }
    EXPECT_EQ(tree.GetImages().GetImageCount(), 7);
    EXPECT_EQ(CGlobal::Instance().GetListener(CWndProjTree::kListenerSlot), &tree);
}

TEST_F(ProjTreeFixture, RenamingTrimsStoresAndBroadcastsOnce)
{
    // The second track: the broadcast names its index, as the editor
    // header's rename does.
    HTREEITEM track = Child(tree.GetGroupItem(1), 1);
    tree.SelectItem(track);
    recorder.heard.clear();
    const int undo = UndoCount();
    EXPECT_EQ(EndEdit(track, u"  A  "), 0);
    EXPECT_EQ(CString(project.GetObjectAt(1, 1)->GetName()), CString(u"A"));
    EXPECT_EQ(tree.GetItemText(track), CString(u"A"));
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::TRACK_RENAMED, 1}}));
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_GT(document.marks, 0);

    // The project's name goes on the root; an empty name, the same name or
    // a cancelled edit changes nothing; groups are never edited.
    recorder.heard.clear();
    EndEdit(tree.GetRootItem(), u" Disc ");
    EXPECT_EQ(CString(project.GetName()), CString(u"Disc"));
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::PROJECT_RENAMED, 0}}));
    recorder.heard.clear();
    EndEdit(track, u"   ");
    EndEdit(track, nullptr);
    EndEdit(track, u"A");
    EndEdit(tree.GetGroupItem(0), u"Group");
    EXPECT_EQ(CString(project.GetObjectAt(1, 1)->GetName()), CString(u"A"));
    EXPECT_EQ(tree.GetItemText(tree.GetGroupItem(0)), CString(u"Menus"));
    EXPECT_TRUE(recorder.heard.empty());
    NMTVDISPINFO begin;
    begin.hdr.hwndFrom = tree.m_hWnd;
    begin.hdr.idFrom = 50;
    begin.hdr.code = TVN_BEGINLABELEDITW;
    begin.item.hItem = tree.GetGroupItem(0);
    EXPECT_NE(parent.SendMessage(WM_NOTIFY, 50, reinterpret_cast<LPARAM>(&begin)), 0);
    begin.item.hItem = track;
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 50, reinterpret_cast<LPARAM>(&begin)), 0);
}

// Through the control's own label editor: the edit lasts until the user
// confirms it, and the trimmed name the tree sets stays shown.
TEST_F(ProjTreeFixture, RenamingThroughTheLabelEditor)
{
    HTREEITEM menu = Child(tree.GetGroupItem(0), 0);
    tree.SelectItem(menu);
    recorder.heard.clear();
    tree.SendMessage(WM_COMMAND, CWndProjTree::ID_RENAME, 0);
    EXPECT_TRUE(recorder.heard.empty());
    QLineEdit* editor = nullptr;
    for (QLineEdit* edit : WinHost::FromWnd(&tree)->Widget()->findChildren<QLineEdit*>())
        editor = edit;
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral(" Intro "));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(CString(project.GetObjectAt(0, 0)->GetName()), CString(u"Intro"));
    EXPECT_EQ(tree.GetItemText(menu), CString(u"Intro"));
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::MENU_RENAMED, 0}}));
}

TEST_F(ProjTreeFixture, ANameBeingTypedOutlivesARefreshAndIsTakenWhenAsked)
{
    HTREEITEM menu = Child(tree.GetGroupItem(0), 0);
    tree.SelectItem(menu);
    tree.SendMessage(WM_COMMAND, CWndProjTree::ID_RENAME, 0);
    QPointer<QLineEdit> editor;
    for (QLineEdit* edit : WinHost::FromWnd(&tree)->Widget()->findChildren<QLineEdit*>())
        editor = edit;
    ASSERT_NE(editor, nullptr);
    editor->activateWindow();
    editor->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor.data());
    QTest::keyClicks(editor, QStringLiteral("Typed"));
    // Another listener renames the second menu: the tree shows it, the typed
    // name stays in its editor.
    project.GetObjectAt(0, 1)->SetName(u"Other");
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MENU_RENAMED, 1);
    QApplication::processEvents();
    EXPECT_EQ(tree.GetItemText(Child(tree.GetGroupItem(0), 1)), CString(u"Other"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Typed"));
    // Asked for the edit in progress, the tree takes the name at once.
    recorder.heard.clear();
    EXPECT_EQ(tree.SendMessage(CGlobal::WM_COMMIT_EDIT(), 0, 0), 1);
    EXPECT_EQ(CString(project.GetObjectAt(0, 0)->GetName()), CString(u"Typed"));
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::MENU_RENAMED, 0}}));
    // With no name being typed the question goes on to the parents.
    EXPECT_EQ(tree.SendMessage(CGlobal::WM_COMMIT_EDIT(), 0, 0), 0);
}

TEST_F(ProjTreeFixture, DraggingTheThirdMenuOntoTheFirstMakesItSecond)
{
    HTREEITEM menus = tree.GetGroupItem(0);
    CDvdProjObj* third = project.GetObjectAt(0, 2);
    HTREEITEM dragged = Child(menus, 2);
    const int undo = UndoCount();
    EXPECT_FALSE(tree.CanDrag(tree.GetRootItem()));
    EXPECT_FALSE(tree.CanDrag(menus));
    EXPECT_TRUE(tree.CanDrag(dragged));
    tree.m_dragged = dragged;
    EXPECT_EQ(tree.CanDropOn(Child(menus, 0), 0), Child(menus, 0));
    EXPECT_EQ(tree.CanDropOn(Child(tree.GetGroupItem(1), 0), 0), nullptr);  // a track
    EXPECT_EQ(tree.CanDropOn(tree.GetGroupItem(1), 0), nullptr);
    tree.DropItem(dragged, Child(menus, 0), 1);
    tree.m_dragged = nullptr;

    EXPECT_EQ(project.GetObjectAt(0, 1), third);
    EXPECT_EQ(tree.ObjectOf(Child(menus, 1)), third);
    EXPECT_EQ(tree.GetSelectedItem(), Child(menus, 1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tree.ObjectOf(Child(menus, i)), project.GetObjectAt(0, i)) << i;
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::MENUS_RENUMBERED, 1}}));
    EXPECT_EQ(UndoCount(), undo + 1);
}

TEST_F(ProjTreeFixture, FirstPlaySubmenuSetsAndClearsTheTarget)
{
    project.SetFirstPlay(static_cast<CDvdTgtProjObj*>(project.GetObjectAt(0, 0)));
    CWndProjTreePopup& popup = tree.GetPopup();
    CExtPopupMenuWnd menu;
    popup.OnPopupMenu(&project, 0, 0, &menu);
    const std::size_t targets = popup.GetTargets().size();
    ASSERT_GT(targets, 0u);
    EXPECT_FALSE(popup.IsCommandEnabled(CWndProjTreePopup::ID_TARGET_HEADING));
    EXPECT_TRUE(popup.IsCommandEnabled(CWndProjTreePopup::ID_FIRST_TARGET));

    ASSERT_NE(project.GetFirstPlay(), nullptr);
    const int undo = UndoCount();
    const UINT none = CWndProjTreePopup::ID_FIRST_TARGET + UINT(targets);
    EXPECT_TRUE(popup.HandlesCommand(none));
    EXPECT_EQ(project.GetFirstPlay(), nullptr);
    EXPECT_EQ(recorder.Count(ChangeHint::PROJECT_TARGETS), 1);
    EXPECT_EQ(UndoCount(), undo + 1);
    // The current target again: nothing.
    EXPECT_TRUE(popup.HandlesCommand(none));
    EXPECT_EQ(recorder.Count(ChangeHint::PROJECT_TARGETS), 1);
    EXPECT_EQ(UndoCount(), undo + 1);
    // Past the list, and below it, are not the submenu's.
    EXPECT_FALSE(popup.HandlesCommand(none + 1));
    EXPECT_FALSE(popup.HandlesCommand(CWndProjTreePopup::ID_TARGET_HEADING));
    // The first entry targets the first menu.
    EXPECT_TRUE(popup.HandlesCommand(CWndProjTreePopup::ID_FIRST_TARGET));
    EXPECT_EQ(static_cast<CObject*>(project.GetFirstPlay()), popup.GetTargets()[0]);
}

TEST_F(ProjTreeFixture, FollowsTheHintsOfOthers)
{
    // A menu added at index 0 comes first and is selected, silently.
    CDvdMenu* added = project.AddMenu(0, nullptr);
    ASSERT_NE(added, nullptr);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MENU_ADDED, 0);
    HTREEITEM first = Child(tree.GetGroupItem(0), 0);
    EXPECT_EQ(tree.ObjectOf(first), added);
    EXPECT_EQ(tree.GetSelectedItem(), first);
    EXPECT_TRUE(Bold(first));
    EXPECT_EQ(recorder.Count(ChangeHint::MENU_SELECTED), 0);

    // A removed track goes.
    CDvdProjObj* second = project.GetObjectAt(1, 1);
    project.DeleteObject(1, project.GetObjectAt(1, 0));
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0);
    EXPECT_EQ(tree.ObjectOf(Child(tree.GetGroupItem(1), 0)), second);
    EXPECT_EQ(Child(tree.GetGroupItem(1), 1), nullptr);

    // The project's name shows on the root until the next rebuild.
    project.SetName(u"My disc");
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::PROJECT_RENAMED, 0);
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), CString(u"My disc"));
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), CString(u"Untitled"));

    // Selecting an item makes its object current; no undo step.
    const int undo = UndoCount();
    recorder.heard.clear();
    tree.SelectItem(Child(tree.GetGroupItem(2), 0));
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::PLAYLIST_SELECTED, 0}}));
    tree.SelectItem(Child(tree.GetGroupItem(0), 2));
    EXPECT_EQ(project.GetCurrent(0), project.GetObjectAt(0, 2));
    EXPECT_EQ(UndoCount(), undo);
}

TEST_F(ProjTreeFixture, DeleteCutCopyAndPaste)
{
    struct Row {
        const char* name;
        HTREEITEM item;
        BOOL enabled;
    };
    const Row rows[] = {
        {"root", tree.GetRootItem(), FALSE},
        {"group", tree.GetGroupItem(1), FALSE},
        {"menu", Child(tree.GetGroupItem(0), 0), TRUE},
        {"play list", Child(tree.GetGroupItem(2), 0), TRUE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tree.SelectItem(row.item);
        EXPECT_EQ(Enabled(CWndProjTree::ID_EDIT_COPY), row.enabled);
        EXPECT_EQ(Enabled(CWndProjTree::ID_EDIT_CUT), row.enabled);
    }
    EXPECT_FALSE(Enabled(CWndProjTree::ID_EDIT_PASTE));

    // Delete on the root or a group does nothing; on a menu once.
    tree.SelectItem(tree.GetGroupItem(0));
    recorder.heard.clear();
    tree.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(project.GetMenuCount(), 3);
    tree.SelectItem(Child(tree.GetGroupItem(0), 1));
    recorder.heard.clear();
    int undo = UndoCount();
    tree.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(project.GetMenuCount(), 2);
    EXPECT_EQ(recorder.Count(ChangeHint::MENU_REMOVED), 1);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(Child(tree.GetGroupItem(0), 2), nullptr);

    // Cut a track, then paste it back: one step each.
    HTREEITEM track = Child(tree.GetGroupItem(1), 0);
    const CString name(project.GetObjectAt(1, 0)->GetName());
    tree.SelectItem(track);
    undo = UndoCount();
    tree.SendMessage(WM_COMMAND, CWndProjTree::ID_EDIT_CUT, 0);
    EXPECT_EQ(project.GetTrackCount(), 1);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_TRUE(Enabled(CWndProjTree::ID_EDIT_PASTE));
    tree.SendMessage(WM_COMMAND, CWndProjTree::ID_EDIT_PASTE, 0);
    EXPECT_EQ(project.GetTrackCount(), 2);
    EXPECT_EQ(UndoCount(), undo + 2);
    HTREEITEM pasted = Child(tree.GetGroupItem(1), 1);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(tree.ObjectOf(pasted), project.GetObjectAt(1, 1));
}

// A play list copied in the tree, a change undone, pasted: the pasted play
// list plays the tracks the copied one played, though the undo replaced them.
TEST_F(ProjTreeFixture, CopyUndoPasteKeepsThePlayListsTracks)
{
    CDvdPlayList* list = static_cast<CDvdPlayList*>(project.GetObjectAt(2, 0));
    for (int t = 0; t < project.GetTrackCount(); ++t)
        list->InsertAt(project.GetTrackAt(t), list->GetCount());
    ASSERT_GT(list->GetCount(), 0);
    CUndoHistory& history = project.GetUndoHistory();
    history.Clear();
    history.Snapshot();
    tree.SelectItem(Child0(*this, 2, 0));
    tree.SendMessage(WM_COMMAND, CWndProjTree::ID_EDIT_COPY, 0);
    project.GetObjectAt(1, 0)->SetName(u"Changed");
    history.Snapshot();
    ASSERT_TRUE(history.Undo());
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    const int lists = project.GetPlayListCount();
    tree.SendMessage(WM_COMMAND, CWndProjTree::ID_EDIT_PASTE, 0);
    ASSERT_EQ(project.GetPlayListCount(), lists + 1);
    auto* pasted = static_cast<CDvdPlayList*>(project.GetObjectAt(2, lists));
    std::vector<CDvdTgtProjObj*> entries;
    for (POSITION pos = pasted->GetHeadPosition(); pos;)
        entries.push_back(pasted->GetNext(pos));
    std::vector<CDvdTgtProjObj*> tracks;
    for (int t = 0; t < project.GetTrackCount(); ++t)
        tracks.push_back(project.GetTrackAt(t));
    EXPECT_EQ(entries, tracks);
}

// Undo and redo replace every menu, track and play list. The chosen item
// finds the object that holds its identity now, before the refresh reaches
// the tree (the tool bar's Copy asks it after every message) as after it,
// and stays chosen.
TEST_F(ProjTreeFixture, TheChosenItemFindsItsObjectAgainAcrossUndoAndRedo)
{
    CUndoHistory& history = project.GetUndoHistory();
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        history.Clear();
        history.Snapshot();
        tree.SelectItem(Child0(*this, type, 0));
        const CString name(project.GetObjectAt(type, 0)->GetName());
        project.GetObjectAt(type, 0)->SetName(u"Changed");
        history.Snapshot();
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(undo ? "undo" : "redo");
            ASSERT_TRUE(undo ? history.Undo() : history.Redo());
            EXPECT_EQ(tree.ObjectOf(tree.GetSelectedItem()), project.GetObjectAt(type, 0));
            EXPECT_TRUE(Enabled(CWndProjTree::ID_EDIT_COPY));
            CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
            ASSERT_EQ(tree.GetSelectedItem(), Child0(*this, type, 0));
            EXPECT_EQ(tree.ObjectOf(tree.GetSelectedItem()), project.GetObjectAt(type, 0));
            EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), undo ? name : CString(u"Changed"));
        }
    }
}

// An object chosen when an undo takes it away (its adding undone) is chosen
// again when the redo brings it back, even after the user chose another item
// meanwhile: the redo is about the object it brings back, which the
// properties show too.
TEST_F(ProjTreeFixture, AnObjectUndoneAwayIsChosenAgainByTheRedoThatBringsItBack)
{
    CGlobal& global = CGlobal::Instance();
    CUndoHistory& history = project.GetUndoHistory();
    history.Clear();
    history.Snapshot();
    ASSERT_NE(project.AddPlayList(-1, nullptr), nullptr);
    history.Snapshot();
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    tree.SelectItem(Child0(*this, 2, 1));
    const std::uint64_t identity = project.GetObjectAt(2, 1)->GetIdentity();

    ASSERT_TRUE(history.Undo());
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    ASSERT_EQ(Child0(*this, 2, 1), nullptr);
    ASSERT_TRUE(history.Redo());
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    ASSERT_NE(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(tree.GetSelectedItem(), Child0(*this, 2, 1));
    EXPECT_EQ(tree.ObjectOf(tree.GetSelectedItem())->GetIdentity(), identity);

    ASSERT_TRUE(history.Undo());
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    tree.SelectItem(Child0(*this, 0, 2));
    ASSERT_TRUE(history.Redo());
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    EXPECT_EQ(tree.GetSelectedItem(), Child0(*this, 2, 1));
    ASSERT_NE(global.GetCurrentObject(), nullptr);
    EXPECT_EQ(global.GetCurrentObject()->GetOwner(), tree.ObjectOf(tree.GetSelectedItem()));
}

// Delete with an item chosen, then Undo: the tree had moved on to the
// neighbour, the Undo brings the deleted object back and the properties show
// it; the tree chooses it too, so the next Delete takes away what both show.
TEST_F(ProjTreeFixture, AfterADeleteIsUndoneTheTreeChoosesWhatThePropertiesShow)
{
    CGlobal& global = CGlobal::Instance();
    CUndoHistory& history = project.GetUndoHistory();
    ASSERT_NE(project.AddPlayList(-1, nullptr), nullptr);
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        history.Clear();
        history.Snapshot();
        tree.SelectItem(Child0(*this, type, 0));
        const std::uint64_t identity = project.GetObjectAt(type, 0)->GetIdentity();
        tree.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        ASSERT_EQ(project.FindObject(type, identity), nullptr);
        ASSERT_NE(tree.GetSelectedItem(), nullptr);

        ASSERT_TRUE(history.Undo());
        global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        CDvdProjObj* chosen = tree.ObjectOf(tree.GetSelectedItem());
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->GetIdentity(), identity);
        ASSERT_NE(global.GetCurrentObject(), nullptr);
        EXPECT_EQ(global.GetCurrentObject()->GetOwner(), chosen);

        tree.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        EXPECT_EQ(project.FindObject(type, identity), nullptr);
        ASSERT_TRUE(history.Undo());
        global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    }
}

// ---- One undo step per tree edit, with the menu editor listening -----------------------

// The tree beside the menu editor, as the program holds them: the editor
// shows what the tree selects and follows every hint the tree sends.
struct TreeAndEditorFixture : ProjTreeFixture {
    CWndMenuEditor editor;
    void SetUp() override
    {
        ProjTreeFixture::SetUp();
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, &parent));
        editor.MoveWindow(0, 0, 300, 500);
        CGlobal::Instance().SetListener(&editor, 4);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    }
    void TearDown() override
    {
        CGlobal::Instance().SetListener(nullptr, 4);
        editor.DestroyWindow();
        ProjTreeFixture::TearDown();
    }
};

struct TreeEditRow {
    const char* name;
    int steps;  // undo steps the edit makes
    std::function<void(TreeAndEditorFixture&)> prepare;
    std::function<void(TreeAndEditorFixture&)> edit;
};

std::ostream& operator<<(std::ostream& out, const TreeEditRow& row)
{
    return out << row.name;
}

struct TreeEditTest : TreeAndEditorFixture, ::testing::WithParamInterface<TreeEditRow> {};

TEST_P(TreeEditTest, MakesItsUndoStepsAndUndoRestoresTheProject)
{
    const TreeEditRow& row = GetParam();
    if (row.prepare)
        row.prepare(*this);
    CUndoHistory& history = project.GetUndoHistory();
    history.Clear();
    CGlobal::Instance().SetModified(true, true);
    const std::vector<BYTE> before = ProjectBytes(project);
    const int marks = document.marks;

    row.edit(*this);
    QApplication::processEvents();
    EXPECT_EQ(history.GetUndoCount(), 1 + row.steps);
    if (row.steps == 0) {
        EXPECT_EQ(ProjectBytes(project), before);
        return;
    }
    EXPECT_GT(document.marks, marks);
    EXPECT_NE(ProjectBytes(project), before);
    ASSERT_TRUE(history.Undo());
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    EXPECT_EQ(ProjectBytes(project), before);
    // The tree shows the project as it was.
    EXPECT_EQ(tree.ObjectOf(Child(tree.GetGroupItem(0), 0)), project.GetObjectAt(0, 0));
}

const TreeEditRow kTreeEdits[] = {
    {"Rename", 1, nullptr, [](TreeAndEditorFixture& f) { f.EndEdit(Child0(f, 0, 1), u"  Renamed  "); }},
    {"Delete", 1, [](TreeAndEditorFixture& f) { f.tree.SelectItem(Child0(f, 0, 1)); },
     [](TreeAndEditorFixture& f) { f.tree.SendMessage(WM_KEYDOWN, VK_DELETE, 0); }},
    {"Cut", 1, [](TreeAndEditorFixture& f) { f.tree.SelectItem(Child0(f, 1, 0)); },
     [](TreeAndEditorFixture& f) { f.tree.SendMessage(WM_COMMAND, CWndProjTree::ID_EDIT_CUT, 0); }},
    {"Paste", 1,
     [](TreeAndEditorFixture& f) {
         f.tree.SelectItem(Child0(f, 0, 2));
         f.tree.SendMessage(WM_COMMAND, CWndProjTree::ID_EDIT_COPY, 0);
     },
     [](TreeAndEditorFixture& f) { f.tree.SendMessage(WM_COMMAND, CWndProjTree::ID_EDIT_PASTE, 0); }},
    {"Reorder", 1, nullptr,
     [](TreeAndEditorFixture& f) {
         HTREEITEM third = Child0(f, 0, 2);
         f.tree.m_dragged = third;
         f.tree.DropItem(third, Child0(f, 0, 0), 1);
         f.tree.m_dragged = nullptr;
     }},
    {"FirstPlay", 1,
     [](TreeAndEditorFixture& f) {
         CExtPopupMenuWnd menu;
         f.tree.GetPopup().OnPopupMenu(&f.project, 0, 0, &menu);
     },
     [](TreeAndEditorFixture& f) { f.tree.GetPopup().HandlesCommand(CWndProjTreePopup::ID_FIRST_TARGET + 1); }},
    {"Select", 0, nullptr,
     [](TreeAndEditorFixture& f) {
         f.tree.SelectItem(Child0(f, 0, 2));
         f.tree.SelectItem(Child0(f, 1, 1));
         f.tree.SelectItem(f.tree.GetRootItem());
     }},
};

INSTANTIATE_TEST_SUITE_P(TreeEdits, TreeEditTest, ::testing::ValuesIn(kTreeEdits),
                         [](const ::testing::TestParamInfo<TreeEditRow>& info) { return std::string(info.param.name); });

}  // namespace
