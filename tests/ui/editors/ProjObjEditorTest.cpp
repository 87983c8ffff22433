// The editor base over a project built in code: the header's entries and
// placeholder, renaming in the combo box, the change hints each kind
// broadcasts, the command router and the context menus.

#include "EditorsTestSupport.h"
#include "ui/editors/CWndProjObjEditor.h"
#include "ui/editors/CWndProjObjPopup.h"
#include "ui/editors/CWndMenuEditor.h"
#include "ui/editors/CWndTrackEditor.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "platform/kit/CExtCmdManager.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/CMenu.h"
#include "platform/win/CWinApp.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/controls/CExtComboBox2.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using editorstest::CountingDocument;
using editorstest::Pump;

// A listener in another slot: what the editors broadcast and what the router
// passes on.
struct SpyListener : CProjectListener {
    // Hints are kept in arrival order and compared as whole vectors, so a doubled or unexpected
    // broadcast fails a test just as a missing one does.
    std::vector<std::pair<UINT, LPARAM>> hints;
    std::vector<UINT> commands;
    void OnProjectChange(CProjectListener*, UINT hint, LPARAM parameter) override
    {
        hints.emplace_back(hint, parameter);
    }
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return TRUE;
    }
};

// An editor of one kind with the shared hint tables; it records what the
// base hands it.
class TestEditor : public CWndProjObjEditor {
public:
    explicit TestEditor(int kind) : m_kind(kind) {}
    // Filled by the three-argument OnProjectChange, so it holds what the base passes on after
    // hearing a broadcast. The editor's own actions arrive in editorMessages instead, and the
    // tests use the split to tell the two paths apart.
    std::vector<UINT> projectHints;
    std::vector<std::pair<UINT, int>> editorMessages;
    std::vector<UINT> commands;
    int addFailed = 0;
    // What the editor answers when asked whether Delete is enabled; the answer for other commands
    // does not depend on it.
    BOOL deleteState = TRUE;

    void OnProjectChange(UINT hint, int, LPARAM) override { projectHints.push_back(hint); }
    void OnEditorMessage(UINT message, LPARAM, int index) override { editorMessages.emplace_back(message, index); }
    // These four overrides go through the shared tables with m_kind, so one class can stand for
    // the menu, track and play list editors.
    UINT MessageToHint(UINT message) override { return KindMessageToHint(m_kind, message); }
    LPARAM MessageToParam(UINT message, WPARAM wParam) override { return KindMessageToParam(m_kind, message, wParam); }
    BOOL IsOwnHint(UINT hint) override { return KindIsOwnHint(m_kind, hint); }
    int GetObjectKind() override { return m_kind; }
    void OnAddFailed() override { ++addFailed; }
    void GetPlaceholderText(CString& text, int mode) override
    {
        // Mode 2 gives string 224, mode 1 gives string 225, and other modes leave the text empty.
        // The tests expect 224 for a project without any object of the editor's kind.
        text = mode == 2 ? CResString(224) : mode == 1 ? CResString(225) : CString();
    }
    BOOL OnUpdateCommandUI(CCmdUI* state) override
    {
        state->Enable(state->m_nID == GetDeleteId() ? deleteState : TRUE);
        return TRUE;
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override
    {
        // Records a command that is to be carried out. State queries come with
        // CN_UPDATE_COMMAND_UI and handler lookups with a non-null handlerInfo, so neither is
        // counted. The id is noted before the base runs, and so it is kept whether or not the base
        // handles it.
        if (code == CN_COMMAND && !handlerInfo)
            commands.push_back(id);
        return CWndProjObjEditor::OnCmdMsg(id, code, extra, handlerInfo);
    }
    using CWndProjObjEditor::OnProjectChange;

private:
    int m_kind;
};

// Three outcomes can be told apart: 1 for enabled, 0 for disabled, and the initial -1 when nobody
// called Enable. A probe that is used again has to be set back to -1 first.
struct StateProbe : CCmdUI {
    int enabled = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

// The ids each kind's editor is created with.
struct KindIds {
    int kind;
    UINT toolBar, combo, newId, deleteId, duplicateId;
    // The slot in CGlobal that the editor listens in; the router finds the receiver of a command
    // through these slots.
    int slot;
};
// Read in field order: kind 0, tool bar 28, combo box 32830, New 32772, Delete 32790, Duplicate
// 34158, listener slot 4.
constexpr KindIds kMenuIds{0, 28, 32830, 32772, 32790, 34158, 4};
constexpr KindIds kTrackIds{1, 47, 32834, 32774, 32792, 34159, 5};
constexpr KindIds kPlayListIds{2, 37, 32832, 32773, 32791, 34160, 3};

// The project, document and spy belong to the fixture, while CGlobal is a singleton that outlives
// each test and holds their addresses. SetUp and TearDown must therefore stay in step.
struct EditorFixture : ::testing::Test {
    CDvdProject project;
    CountingDocument document;
    SpyListener spy;

    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        CGlobal::Instance().SetListener(&spy, 0);
    }
    void TearDown() override
    {
        // Clears every slot and not just the spy's, because Make and some test bodies register
        // further listeners that must not be notified during the next test.
        for (int slot = 0; slot < CGlobal::kListenerSlots; ++slot)
            CGlobal::Instance().SetListener(nullptr, slot);
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        // Drops answers prepared for modal menus that a failed test may have left unused, so they
        // cannot answer a menu of the next test.
        CModalResponder::Get().Clear();
    }
    // Brings an editor to the state the tests start from: created, registered, header filled and
    // all records empty. Objects the header should list from the start have to be added to the
    // project before this call. A failed ASSERT leaves this helper but not the calling test.
    void Make(TestEditor& editor, const KindIds& ids)
    {
        ASSERT_TRUE(editor.Create(ids.toolBar, ids.combo, ids.newId, ids.deleteId, ids.duplicateId,
                                  WS_POPUP | WS_VISIBLE, nullptr));
        // Registration has to come before the REFRESH below, or the editor would not hear it and
        // its header would stay unfilled.
        CGlobal::Instance().SetListener(&editor, ids.slot);
        // The view's first update refills every header.
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        // The refresh is set-up, not a result. Both records are emptied after it, the editor's
        // once it is clear that exactly one REFRESH arrived.
        spy.hints.clear();
        ASSERT_EQ(editor.projectHints, std::vector<UINT>{ChangeHint::REFRESH});
        editor.projectHints.clear();
        ASSERT_NE(editor.GetHeaderBar().GetComboBox(), nullptr);
    }
    static std::vector<std::string> Entries(TestEditor& editor)
    {
        std::vector<std::string> entries;
        CExtComboBox2* combo = editor.GetHeaderBar().GetComboBox();
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.push_back(text.ToUtf8());
        }
        return entries;
    }
    // Types a text into the combo box as the user would.
    static void Type(TestEditor& editor, const char16_t* text)
    {
        // Setting the text and telling the header are two steps: the CBN_EDITCHANGE notification
        // is sent by hand, with the control's id in the low word, the code in the high word and
        // the combo box's handle as LPARAM. This starts an edit but commits nothing; Key ends it.
        CExtComboBox2* combo = editor.GetHeaderBar().GetComboBox();
        combo->SetWindowText(text);
        editor.GetHeaderBar().SendMessage(WM_COMMAND, MAKEWPARAM(WORD(combo->GetDlgCtrlID()), CBN_EDITCHANGE),
                                          reinterpret_cast<LPARAM>(combo->m_hWnd));
    }
    static void Key(TestEditor& editor, UINT key)
    {
        // Hands the key to the header as its own message, so the test needs no keyboard focus.
        // Pump then runs what the key left queued before the caller looks at the result.
        editor.GetHeaderBar().SendMessage(CProjObjHeaderBar::WM_COMBO_KEY, key, 0);
        Pump();
    }
    static CString ComboText(TestEditor& editor)
    {
        CString text;
        editor.GetHeaderBar().GetComboBox()->GetWindowText(text);
        return text;
    }
};

// Follows one menu from New to Delete and checks at each stage the entries, their item data, the
// selection, the broadcast and the state of the Delete command.
TEST_F(EditorFixture, PlaceholderGivesWayToNewMenuAndComesBackAfterTheLast)
{
    TestEditor editor(0);
    Make(editor, kMenuIds);
    CExtComboBox2* combo = editor.GetHeaderBar().GetComboBox();
    ASSERT_EQ(Entries(editor), std::vector<std::string>{CResString(224).ToUtf8()});
    // Item data of -1 marks the placeholder, whereas a real entry carries its object's index, 0
    // for the first menu below. That is why GetSelection reports -1 here although the combo box
    // has an entry.
    EXPECT_EQ(combo->GetItemData(0), DWORD_PTR(-1));
    EXPECT_EQ(editor.GetHeaderBar().GetSelection(), -1);
    // Without an object, Delete is disabled and does nothing.
    StateProbe state;
    state.m_nID = kMenuIds.deleteId;
    editor.OnCmdMsg(kMenuIds.deleteId, CN_UPDATE_COMMAND_UI, &state, nullptr);
    // deleteState is TRUE at this point, so the test editor's own override would have enabled the
    // command. The 0 shows that the missing object decides before that answer counts.
    EXPECT_EQ(state.enabled, 0);

    spy.hints.clear();
    editor.SendMessage(WM_COMMAND, kMenuIds.newId, 0);
    Pump();
    ASSERT_EQ(project.GetMenuCount(), 1);
    EXPECT_EQ(Entries(editor), std::vector<std::string>{CString(project.GetMenuAt(0)->GetName()).ToUtf8()});
    EXPECT_EQ(combo->GetItemData(0), 0u);
    EXPECT_EQ(editor.GetHeaderBar().GetSelection(), 0);
    EXPECT_EQ(spy.hints, (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::MENU_ADDED, 0}}));
    // Set back to -1 so that the 1 below must come from a new call to Enable.
    state.enabled = -1;
    editor.OnCmdMsg(kMenuIds.deleteId, CN_UPDATE_COMMAND_UI, &state, nullptr);
    EXPECT_EQ(state.enabled, 1);

    editor.SendMessage(WM_COMMAND, kMenuIds.deleteId, 0);
    Pump();
    EXPECT_EQ(project.GetMenuCount(), 0);
    EXPECT_EQ(Entries(editor), std::vector<std::string>{CResString(224).ToUtf8()});
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->GetItemData(0), DWORD_PTR(-1));
    // The record still begins with the MENU_ADDED from above, so only its last entry is compared.
    EXPECT_EQ(spy.hints.back(), (std::pair<UINT, LPARAM>{ChangeHint::MENU_REMOVED, 0}));
    // The editor hears its own messages, never its own broadcasts.
    EXPECT_TRUE(editor.projectHints.empty());
    // One message for the menu added and one for the menu removed.
    EXPECT_EQ(editor.editorMessages.size(), 2u);
}

TEST_F(EditorFixture, EscapeRestoresAndAnUnchangedNameIsNotApplied)
{
    TestEditor editor(0);
    project.AddMenu(-1, nullptr)->SetName(u"Main");
    Make(editor, kMenuIds);
    spy.hints.clear();
    // Cleared after the set-up, so that a TRUE further down can only come from the typing.
    document.flag = FALSE;

    // The name being typed is a change from its first keystroke; Escape
    // takes it back, and the document is unmodified again.
    Type(editor, u"Other");
    EXPECT_TRUE(document.flag);
    Key(editor, VK_ESCAPE);
    EXPECT_FALSE(document.flag);
    EXPECT_EQ(ComboText(editor), CString(u"Main"));
    EXPECT_EQ(CString(project.GetMenuAt(0)->GetName()), CString(u"Main"));
    EXPECT_FALSE(editor.GetHeaderBar().IsEdited());
    // Leaving the box after Escape commits nothing.
    CExtComboBox2* combo = editor.GetHeaderBar().GetComboBox();
    // Losing the focus is another way to end an edit. After Escape no edit is open, so the
    // notification must not bring "Other" back.
    editor.GetHeaderBar().SendMessage(WM_COMMAND, MAKEWPARAM(WORD(combo->GetDlgCtrlID()), CBN_KILLFOCUS),
                                      reinterpret_cast<LPARAM>(combo->m_hWnd));

    // Typing the name the menu already has counts as no change, even when Return confirms it.
    Type(editor, u"Main");
    Key(editor, VK_RETURN);
    // An empty name is refused too and the entry's text comes back.
    Type(editor, u"");
    Key(editor, VK_RETURN);
    EXPECT_EQ(ComboText(editor), CString(u"Main"));
    // Covers all the attempts above: the cancelled, the unchanged and the empty name broadcast
    // nothing and leave the document unmodified.
    EXPECT_TRUE(spy.hints.empty());
    EXPECT_FALSE(document.flag);
}

// Runs the same rename for each kind, since the hint and the listener slot differ by kind while
// the steps in the base are shared.
TEST_F(EditorFixture, RenameBroadcastsTheKindsHintOnce)
{
    struct Row {
        const char* name;
        KindIds ids;
        UINT hint;
    };
    const Row rows[] = {{"menu", kMenuIds, ChangeHint::MENU_RENAMED},
                        {"play list", kPlayListIds, ChangeHint::PLAYLIST_RENAMED},
                        {"track", kTrackIds, ChangeHint::TRACK_RENAMED}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        project.AddObject(row.ids.kind, -1, nullptr)->SetName(u"First");
        project.AddObject(row.ids.kind, -1, nullptr)->SetName(u"Second");
        TestEditor editor(row.ids.kind);
        Make(editor, row.ids);
        ASSERT_EQ(Entries(editor), (std::vector<std::string>{"First", "Second"}));
        EXPECT_EQ(editor.GetHeaderBar().GetSelection(), 1);  // the last added is current
        spy.hints.clear();

        Type(editor, u"Renamed");
        // The Down key commits the typed name just as Return does. The selection stays at 1, the
        // last of the two entries.
        Key(editor, VK_DOWN);
        EXPECT_EQ(CString(project.GetObjectAt(row.ids.kind, 1)->GetName()), CString(u"Renamed"));
        // The parameter is the index of the renamed object. Comparing the whole vector proves that
        // one commit makes one broadcast.
        EXPECT_EQ(spy.hints, (std::vector<std::pair<UINT, LPARAM>>{{row.hint, 1}}));
        EXPECT_EQ(Entries(editor), (std::vector<std::string>{"First", "Renamed"}));
        EXPECT_EQ(editor.GetHeaderBar().GetSelection(), 1);
        EXPECT_TRUE(editor.projectHints.empty());
        ASSERT_EQ(editor.editorMessages.size(), 1u);
        EXPECT_EQ(editor.editorMessages[0], (std::pair<UINT, int>{CProjObjSource::WM_OBJ_RENAMED, 1}));

        // A rename made elsewhere refreshes the selected entry.
        project.GetObjectAt(row.ids.kind, 1)->SetName(u"Elsewhere");
        // SetName alone tells nobody; the hint does. The spy is given as the sender, so the editor
        // counts as another listener and hears it, which its own rename did not cause.
        CGlobal::Instance().NotifyChange(&spy, row.hint, 1);
        EXPECT_EQ(Entries(editor), (std::vector<std::string>{"First", "Elsewhere"}));
        EXPECT_EQ(editor.projectHints, std::vector<UINT>{row.hint});

        // The editor is destroyed at the end of this pass, so its slot is emptied first; the two
        // deletions then run without it listening. Deleting index 0 twice removes both objects,
        // because the second moves down to 0.
        CGlobal::Instance().SetListener(nullptr, row.ids.slot);
        for (int i = 0; i < 2; ++i)
            project.DeleteObject(row.ids.kind, project.GetObjectAt(row.ids.kind, 0));
    }
}

TEST_F(EditorFixture, CommitWithoutSelectionKeepsEveryEntry)
{
    project.AddMenu(-1, nullptr)->SetName(u"A");
    project.AddMenu(-1, nullptr)->SetName(u"B");
    TestEditor editor(0);
    Make(editor, kMenuIds);
    CExtComboBox2* combo = editor.GetHeaderBar().GetComboBox();
    // Clearing the selection in the combo box is not enough. The CBN_SELENDOK makes the header
    // read it again, and the remembered index becomes -1.
    combo->SetCurSel(-1);
    editor.GetHeaderBar().SendMessage(WM_COMMAND, MAKEWPARAM(WORD(combo->GetDlgCtrlID()), CBN_SELENDOK),
                                      reinterpret_cast<LPARAM>(combo->m_hWnd));
    ASSERT_EQ(editor.GetHeaderBar().GetRememberedIndex(), -1);
    Type(editor, u"typed");
    Key(editor, VK_RETURN);
    EXPECT_EQ(Entries(editor), (std::vector<std::string>{"A", "B"}));
    // With no entry to rename, the typed text is dropped and the header returns to the project's
    // current menu, B at index 1, the last one added.
    EXPECT_EQ(editor.GetHeaderBar().GetSelection(), 1);
    EXPECT_EQ(ComboText(editor), CString(u"B"));
    EXPECT_EQ(CString(project.GetMenuAt(0)->GetName()), CString(u"A"));

    // Without objects the placeholder's text comes back.
    TestEditor empty(2);
    Make(empty, kPlayListIds);
    CExtComboBox2* box = empty.GetHeaderBar().GetComboBox();
    box->SetCurSel(-1);
    empty.GetHeaderBar().SendMessage(WM_COMMAND, MAKEWPARAM(WORD(box->GetDlgCtrlID()), CBN_SELENDOK),
                                     reinterpret_cast<LPARAM>(box->m_hWnd));
    Type(empty, u"typed");
    Key(empty, VK_RETURN);
    EXPECT_EQ(Entries(empty), std::vector<std::string>{CResString(224).ToUtf8()});
    EXPECT_EQ(ComboText(empty), CResString(224));
}

TEST_F(EditorFixture, RouterPassesTheEditorsRangesAndAsksTheirStates)
{
    project.AddMenu(-1, nullptr)->SetName(u"A");
    project.AddMenu(-1, nullptr)->SetName(u"B");
    project.AddMenu(-1, nullptr)->SetName(u"C");
    TestEditor editor(0);
    Make(editor, kMenuIds);
    CWndProjObjPopup router;
    ASSERT_TRUE(router.Create(nullptr, WS_POPUP | WS_VISIBLE));
    // Stays hidden although it was created with WS_VISIBLE: the window is there to receive
    // messages.
    EXPECT_FALSE(router.IsWindowVisible());

    // Delete from the header's bar and from the frame through the router.
    editor.SendMessage(WM_COMMAND, 32790, 0);
    Pump();
    EXPECT_EQ(project.GetMenuCount(), 2);
    // The same id as above, now sent to the router's window. It reaches the editor through slot 4,
    // so the editor records 32790 twice. C at index 2 goes first, then B at index 1, as the hints
    // show.
    router.SendMessage(WM_COMMAND, 32790, 0);
    Pump();
    EXPECT_EQ(project.GetMenuCount(), 1);
    EXPECT_EQ(editor.commands, (std::vector<UINT>{32790, 32790}));
    EXPECT_EQ(spy.hints,
              (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::MENU_REMOVED, 2}, {ChangeHint::MENU_REMOVED, 1}}));

    // The router's state is the editor's listener's.
    struct Case {
        UINT id;
        BOOL editorState;
        int expected;
    };
    // The first two cases differ only in deleteState, and the router's answer follows it. 34155 is
    // not the Delete id, so it stays enabled while deleteState is FALSE.
    for (const Case& c : {Case{32790, FALSE, 0}, Case{32790, TRUE, 1}, Case{34155, FALSE, 1}}) {
        SCOPED_TRACE(c.id);
        editor.deleteState = c.editorState;
        StateProbe state;
        state.m_nID = c.id;
        router.UpdateCommandUI(&state);
        EXPECT_EQ(state.enabled, c.expected);
    }
    // An id between two ranges reaches nobody.
    editor.commands.clear();
    router.SendMessage(WM_COMMAND, 34155, 0);
    Pump();
    EXPECT_TRUE(editor.commands.empty());
    EXPECT_TRUE(spy.commands.empty());
    // An empty slot: ignored, the state left alone.
    StateProbe state;
    state.m_nID = 34107;
    router.UpdateCommandUI(&state);
    EXPECT_EQ(state.enabled, -1);
    // Sent while nobody listens in its slot. The spy then takes slot 5, and its record holds 32921
    // alone, so the earlier command was neither kept nor delivered late.
    router.SendMessage(WM_COMMAND, 34107, 0);
    CGlobal::Instance().SetListener(&spy, 5);
    router.SendMessage(WM_COMMAND, 32921, 0);
    EXPECT_EQ(spy.commands, std::vector<UINT>{32921});
}

// Notes the command ids of each menu handed to OnPopupMenu, one list per menu shown, so a call
// that shows no menu leaves no entry.
class RecordingPopup : public CWndProjObjPopup {
public:
    std::vector<std::vector<UINT>> shown;
    void OnPopupMenu(CDvdProjObj*, int, int, CExtPopupMenuWnd* menu) override
    {
        std::vector<UINT> ids;
        for (int i = 0; i < menu->ItemGetCount(); ++i)
            ids.push_back(menu->ItemGetCmdID(i));
        shown.push_back(ids);
    }
};

std::vector<UINT> MenuIds(HWND receiver, UINT menuId)
{
    CExtPopupMenuWnd menu;
    // EXPECT and not ASSERT, because a function that returns a value cannot use gtest's fatal
    // assertions. The id is added to the message to tell which menu failed to load.
    EXPECT_TRUE(menu.LoadMenu(receiver, menuId)) << menuId;
    std::vector<UINT> ids;
    for (int i = 0; i < menu.ItemGetCount(); ++i)
        ids.push_back(menu.ItemGetCmdID(i));
    return ids;
}

TEST_F(EditorFixture, ContextMenusByKindAndTheirCommandsRouted)
{
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    RecordingPopup popup;
    ASSERT_TRUE(popup.Create(nullptr, WS_POPUP));
    // Slot 3 is the play list editor's, so the spy stands in for that editor and receives what is
    // chosen in a play list's menu.
    CGlobal::Instance().SetListener(&spy, 3);

    // The answer is prepared before the menu opens, as ShowObjectMenu would otherwise wait for a
    // user. Here the menu returns 32791 as the chosen command; the 0 prepared for the next one
    // stands for no choice.
    CModalResponder::Get().LoadCommand(32791);
    popup.ShowObjectMenu(list, 10, 10);
    CModalResponder::Get().LoadCommand(0);
    popup.ShowObjectMenu(&project, 10, 10);
    popup.ShowObjectMenu(nullptr, 10, 10);
    // Two answers were prepared for three calls. None is left and two menus were recorded, so the
    // call with a null object opened nothing.
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
    ASSERT_EQ(popup.shown.size(), 2u);
    EXPECT_EQ(popup.shown[0], MenuIds(popup.m_hWnd, 31));
    EXPECT_EQ(popup.shown[1], MenuIds(popup.m_hWnd, 54));
    EXPECT_NE(popup.shown[0], popup.shown[1]);
    Pump();
    // Checked after Pump, so a command still in the queue has been delivered. The project's menu,
    // answered with 0, adds none.
    EXPECT_EQ(spy.commands, std::vector<UINT>{32791});
}

}  // namespace

// The menu editor's and the track editor's drop-down buttons show their
// commands' texts, whether the editor is made before the program's command
// profile exists (as the main frame makes them) or after.
// The header's combo box gets the height its line of text needs in the
// 22-pixel header: the tool bar's margins round its items left it 14
// pixels, and the names' lower parts were cut off.
TEST_F(EditorFixture, TheHeaderComboIsTallEnoughForItsText)
{
    TestEditor editor(kTrackIds.kind);
    Make(editor, kTrackIds);
    editor.MoveWindow(0, 0, 360, 244);
    Pump();
    // Measures the Qt widget behind the combo box, since its size hint tells the height its line
    // of text needs.
    const QWidget* combo = WinHost::FromWnd(editor.GetHeaderBar().GetComboBox())->Widget();
    CRect header;
    editor.GetHeaderBar().GetClientRect(&header);
    EXPECT_GE(combo->height(), combo->sizeHint().height());
    // QRect's bottom is the last row inside, CRect's the first row outside: a combo box at y 0 and
    // 22 pixels high has bottom 21 against a header bottom of 22.
    EXPECT_LE(combo->geometry().bottom(), header.bottom);
}

TEST_F(EditorFixture, DropDownButtonsShowTheirCommandsText)
{
    for (const bool profileFirst : {false, true}) {
        SCOPED_TRACE(profileFirst);
        // Lives for one pass. The editors are declared after it and so are destroyed before it.
        CWinApp app(profileFirst ? u"EditorButtonsAfterProfile" : u"EditorButtonsBeforeProfile");
        if (profileFirst)
            g_CmdManager->ProfileSetup(CCtrlToolBar::ProfileName());
        CWndMenuEditor menuEditor;
        CWndTrackEditor trackEditor;
        ASSERT_TRUE(menuEditor.Create(WS_POPUP, nullptr));
        ASSERT_TRUE(trackEditor.Create(WS_POPUP, nullptr));
        if (!profileFirst) {
            // In this pass the buttons exist before the profile does. Setting up the profile and
            // registering the commands afterwards must still give them their texts, with no editor
            // created again.
            g_CmdManager->ProfileSetup(CCtrlToolBar::ProfileName());
            CCtrlToolBar::RegisterCommands(nullptr);
        }
        EXPECT_EQ(menuEditor.GetHeaderBar().GetButtonText(CWndMenuEditor::kMenuButton), CString(u"Menu"));
        EXPECT_EQ(trackEditor.GetHeaderBar().GetButtonText(CWndTrackEditor::kTrackButton), CString(u"Track"));
    }
}
