// The play-list editor over a project built in code: drops from the track
// list and from other sources, reordering within the entry list, Delete, the
// two fill commands, the running times, which hints refill the lists, and one
// undo step per edit.

#include "EditorsTestSupport.h"
#include "ui/editors/CWndPlaylsEditor.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"

#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using editorstest::CountingDocument;
using editorstest::Pump;

// Puts the editor in a visible host window over a project of four tracks, drives it with simulated
// drags, messages and commands, and reads back entries, rows, hints and undo steps. Entries()
// turns the current play list into track indexes, so expectations read as {0, 2, 3, 1, 0}. The spy
// and the editor sit in separate listener slots: the spy records what the editor announces, while
// the editor receives the hints a test sends. Tests change the model first and then notify,
// because the lists follow hints.
struct SpyListener : CProjectListener {
    std::vector<std::pair<UINT, LPARAM>> hints;
    void OnProjectChange(CProjectListener*, UINT hint, LPARAM parameter) override
    {
        hints.emplace_back(hint, parameter);
    }
};

// A drag source that carries any pointers, as another window might.
class PointerSource : public CDragSrc {
public:
    std::vector<void*> pointers;
    // Objects and files are refused, so the pointers are the only form this payload takes.
    BOOL GetDragObjects(CObList&) override { return FALSE; }
    void OnDragObjectsCopied(CObList&) override {}
    BOOL GetDragFiles(CStringList&) override { return FALSE; }
    BOOL GetDragPointers(CPtrArray& out) override
    {
        for (void* p : pointers)
            out.Add(p);
        return !pointers.empty();
    }
};

struct PlaylsFixture : ::testing::Test {
    CDvdProject project;
    CountingDocument document;
    SpyListener spy;
    CWnd host;
    CWndPlaylsEditor editor;
    CDvdTrack* tracks[4] = {};

    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        CGlobal::Instance().SetListener(&spy, 0);
        // Index -1 appends, so tracks[i] is track i of the project; Entries() and the hint
        // parameters rely on that.
        for (CDvdTrack*& track : tracks)
            track = project.AddTrack(-1, nullptr);
        ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 500}, nullptr, 0));
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, &host));
        editor.MoveWindow(0, 0, 900, 500, TRUE);
        // Registered only once its windows exist, since a hint makes the editor refill lists that
        // Create has to make first.
        CGlobal::Instance().SetListener(&editor, CWndPlaylsEditor::kListenerSlot);
        Pump();
    }
    void TearDown() override
    {
        // CGlobal outlives the fixture and holds plain pointers to the spy and the editor, so the
        // slots are emptied before the windows go and the members die.
        for (int slot = 0; slot < CGlobal::kListenerSlots; ++slot)
            CGlobal::Instance().SetListener(nullptr, slot);
        editor.DestroyWindow();
        host.DestroyWindow();
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        // Discards a loaded drop that no drag used up, so it cannot reach the next test.
        CModalResponder::Get().Clear();
    }

    // Builds the list straight in the model and then sends REFRESH so that the editor shows it.
    // Each insert goes at the current count, which keeps the given order, and a repeated index
    // adds the same track again. The list made last is the current one, the one the editor works
    // on.
    CDvdPlayList* ListOf(std::initializer_list<int> entries)
    {
        CDvdPlayList* list = project.AddPlayList(-1, nullptr);
        for (int t : entries)
            list->InsertAt(tracks[t], list->GetCount());
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        return list;
    }
    // Without a current play list the result is empty; an entry that is none of the four tracks
    // gives -1.
    std::vector<int> Entries() const
    {
        std::vector<int> out;
        CDvdPlayList* list = project.GetCurrentPlayList();
        for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
            CDvdTgtProjObj* entry = list->GetNext(pos);
            int index = -1;
            for (int t = 0; t < 4; ++t)
                index = entry == tracks[t] ? t : index;
            out.push_back(index);
        }
        return out;
    }
    // The screen point inside a row of the entry list; row -1: below the rows.
    POINT EntryPoint(int row)
    {
        CListCtrl& list = editor.GetEntryList();
        RECT rect{};
        if (row >= 0) {
            EXPECT_TRUE(list.GetItemRect(row, &rect, LVIR_BOUNDS));
        } else {
            list.GetClientRect(&rect);
            // Takes a strip 12 pixels high at the bottom of the client area, which the few rows of
            // these tests do not reach: with a bottom of 200 the point lies at y = 194.
            rect.top = rect.bottom - 12;
        }
        POINT point{rect.left + 20, (rect.top + rect.bottom) / 2};
        list.ClientToScreen(&point);
        return point;
    }
    static void Select(CListCtrl& list, std::initializer_list<int> rows)
    {
        // Setting a row selected leaves the others as they are, so the old selection is cleared
        // first.
        for (int i = 0; i < list.GetItemCount(); ++i)
            list.SetItemState(i, 0, LVIS_SELECTED);
        for (int row : rows)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // The target window and point must be loaded before OnBeginDrag, because the whole drag, drop
    // included, runs inside that call. The point is worked out from the rows as they stand before
    // the drop.
    void Drag(CCtrlReportList& from, int dropRow)
    {
        CModalResponder::Get().LoadDrop(editor.GetEntryList().m_hWnd, EntryPoint(dropRow));
        NMHDR header{};
        LRESULT result = 0;
        from.OnBeginDrag(&header, &result);
        Pump();
    }
    // Runs an edit and answers whether it left exactly one new undo step and
    // marked the document modified.
    template <class Edit>
    ::testing::AssertionResult OneUndoStep(Edit edit)
    {
        return editorstest::OneUndoStep(project.GetUndoHistory(), document, edit);
    }
};

TEST_F(PlaylsFixture, TrackDropsInsertBeforeTheRowOrAppendBelowTheRows)
{
    struct Case {
        const char* name;
        std::initializer_list<int> dragged;  // track-list rows
        int dropRow;
        std::vector<int> expected;
    };
    // In the first case tracks 2 and 3 go in before row 1 of {0, 1, 0}: the leading 0 stays, then
    // come 2 and 3, then the old 1 and 0.
    const Case cases[] = {
        {"two tracks on row 1 of three entries keep their order", {2, 3}, 1, {0, 2, 3, 1, 0}},
        {"below the rows appends", {3}, -1, {0, 1, 0, 3}},
        {"a track already present is added again", {0}, 0, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's list is deleted, so each case works on a project with one play list.
        if (project.GetCurrentPlayList())
            project.DeletePlayList(project.GetCurrentPlayList());
        ListOf({0, 1, 0});
        Select(editor.GetTrackList(), c.dragged);
        EXPECT_TRUE(OneUndoStep([&] { Drag(editor.GetTrackList(), c.dropRow); }));
        EXPECT_EQ(Entries(), c.expected);
        EXPECT_EQ(editor.GetEntryList().GetItemCount(), int(c.expected.size()));
        // A finished drop must leave no marked row and no remembered effect, or the next drag
        // would start from stale state.
        EXPECT_EQ(editor.GetDropRow(), -1);
        EXPECT_EQ(editor.GetDropTarget().GetCachedEffect(), 0u);
    }
}

TEST_F(PlaylsFixture, MovingEntriesWithinTheList)
{
    struct Case {
        const char* name;
        std::initializer_list<int> entries;
        std::initializer_list<int> dragged;  // entry-list rows
        int dropRow;
        std::vector<int> expected;
    };
    // The result equals inserting before the drop row and then taking out the originals by
    // position. In the last case {0, 1, 2} becomes {0, 1, 2, 0, 1} and loses its first two rows,
    // giving {2, 0, 1}; removing by track would take the new entries too.
    const Case cases[] = {
        {"entries 2 and 3 onto entry 3 leave the list as it was", {0, 1, 2, 3}, {1, 2}, 2, {0, 1, 2, 3}},
        {"entries 3 and 4 onto entry 1 move to the front", {0, 1, 2, 3}, {2, 3}, 0, {2, 3, 0, 1}},
        {"below the rows removes exactly the moved entries", {0, 1, 2}, {0, 1}, -1, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (project.GetCurrentPlayList())
            project.DeletePlayList(project.GetCurrentPlayList());
        ListOf(c.entries);
        Select(editor.GetEntryList(), c.dragged);
        // The case that ends in the same order must also leave one undo step.
        EXPECT_TRUE(OneUndoStep([&] { Drag(editor.GetEntryList(), c.dropRow); }));
        EXPECT_EQ(Entries(), c.expected);
        // If this stayed set, a later drop from elsewhere could be taken for a move and cost the
        // list entries.
        EXPECT_FALSE(editor.IsDraggingFromEntries());
    }
}

TEST_F(PlaylsFixture, ADropWithoutPlayListMakesOneAndBroadcastsItsAddition)
{
    ASSERT_EQ(project.GetPlayListCount(), 0);
    Select(editor.GetTrackList(), {1});
    EXPECT_TRUE(OneUndoStep([&] { Drag(editor.GetTrackList(), -1); }));
    ASSERT_EQ(project.GetPlayListCount(), 1);
    EXPECT_EQ(project.GetCurrentPlayList(), project.GetPlayListAt(0));
    EXPECT_EQ(Entries(), std::vector<int>{1});
    ASSERT_FALSE(spy.hints.empty());
    // The parameter is the index of the new play list, and its addition must be the last hint
    // sent.
    EXPECT_EQ(spy.hints.back(), std::make_pair(ChangeHint::PLAYLIST_ADDED, LPARAM(0)));
}

TEST_F(PlaylsFixture, OnlyTracksOfTheProjectInAPayloadBecomeEntries)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CDvdPlayList* other = ListOf({0});
    ListOf({1});
    // The address of a plain int belongs to no object of the project. The editor has to compare
    // such a pointer with the project's tracks, because using it as an object would be undefined
    // behaviour.
    int stranger = 0;
    PointerSource source;
    source.pointers = {menu, tracks[2], other, &stranger};
    CModalResponder::Get().LoadDrop(editor.GetEntryList().m_hWnd, EntryPoint(-1));
    // One usable track among the four pointers is enough for the drop to count as a copy.
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(Entries(), (std::vector<int>{1, 2}));

    // A payload of nothing but other objects is refused.
    source.pointers = {menu};
    CModalResponder::Get().LoadDrop(editor.GetEntryList().m_hWnd, EntryPoint(-1));
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(Entries(), (std::vector<int>{1, 2}));
}

TEST_F(PlaylsFixture, DragOverMarksTheDropRowAndLeaveForgetsIt)
{
    ListOf({0, 1, 2});
    PointerSource source;
    source.pointers = {tracks[3]};
    std::unique_ptr<COleDataSource> data(source.CreateDataSource());
    std::unique_ptr<QMimeData> mime(data->MakeMimeData());
    // Declared after the mime data it is attached to, so it is destroyed first and never outlives
    // that data.
    COleDataObject object;
    object.Attach(mime.get());
    CListCtrl& list = editor.GetEntryList();
    CPlaylsDropTarget& target = editor.GetDropTarget();
    POINT point = EntryPoint(1);
    // EntryPoint answers in screen coordinates, while the drop target's handlers take client
    // coordinates. They are called directly here because a complete drag would clear the mark
    // before it could be checked.
    list.ScreenToClient(&point);
    EXPECT_EQ(target.OnDragEnter(&list, &object, MK_LBUTTON, CPoint(point)), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(target.OnDragOver(&list, &object, MK_LBUTTON, CPoint(point)), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(editor.GetDropRow(), 1);
    // The marked row is drawn yellow.
    QImage shot = WinHost::FromWnd(&list)->Widget()->grab().toImage();
    RECT rect{};
    list.GetItemRect(1, &rect, LVIR_BOUNDS);
    // Read close to the right edge, away from the text, so that the pixel shows the row's
    // background.
    const QColor pixel = shot.pixelColor(rect.right - 4, (rect.top + rect.bottom) / 2 + 1);
    // The mask drops the alpha byte: opaque yellow 0xFFFFFF00 becomes 0xFFFF00.
    EXPECT_EQ(pixel.rgb() & 0xFFFFFF, 0xFFFF00u);
    target.OnDragLeave(&list);
    EXPECT_EQ(editor.GetDropRow(), -1);
    EXPECT_EQ(target.GetCachedEffect(), 0u);
}

TEST_F(PlaylsFixture, DeleteAndTheFillCommandsAreOneUndoStepEach)
{
    ListOf({0, 1, 2, 3});
    Select(editor.GetEntryList(), {1, 3});
    // Imitates the list's own notification. The header is the first member, so the handler can
    // read the pointer as an NMHDR before it looks at the key.
    NMLVKEYDOWN key{};
    key.hdr.hwndFrom = editor.GetEntryList().m_hWnd;
    key.hdr.idFrom = CWndPlaylsEditor::kEntryListId;
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_DELETE;
    EXPECT_TRUE(OneUndoStep([&] {
        editor.SendMessage(WM_NOTIFY, CWndPlaylsEditor::kEntryListId, reinterpret_cast<LPARAM>(&key));
    }));
    // Rows 1 and 3 must go by their original numbers: once row 1 is removed, track 3 has moved up
    // to row 2.
    EXPECT_EQ(Entries(), (std::vector<int>{0, 2}));
    EXPECT_EQ(spy.hints.back(), std::make_pair(ChangeHint::PLAYLIST_CHANGED, LPARAM(0)));

    EXPECT_TRUE(OneUndoStep([&] { editor.OnCommand(CWndPlaylsEditor::ID_ALL_TRACKS); }));
    // The command replaces the entries: appending to {0, 2} would have given six.
    EXPECT_EQ(Entries(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(editor.GetEntryList().GetItemCount(), 4);
    EXPECT_TRUE(OneUndoStep([&] { editor.OnCommand(CWndPlaylsEditor::ID_EMPTY); }));
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(editor.GetEntryList().GetItemCount(), 0);
}

TEST_F(PlaylsFixture, RunningTimesAreWholeSecondsAt25FramesASecond)
{
    // Fractions of a second are dropped, not rounded: 60.02 s is 1500.5 frames and shows as one
    // minute, and 3725.5 s is 1 h, 2 min and 5.5 s, shown as 01:02:05.
    const std::pair<double, const char16_t*> rows[] = {
        {10.0, u"00:00:10"}, {30.0, u"00:00:30"}, {60.02, u"00:01:00"}, {3725.5, u"01:02:05"}, {0.0, u"00:00:00"}};
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(CWndPlaylsEditor::RunningTimeText(seconds), CString(text)) << seconds;
}

TEST_F(PlaylsFixture, TrackHintsRefillOnlyWhenTheyConcernTheLists)
{
    ListOf({0});
    CListCtrl& entries = editor.GetEntryList();
    CListCtrl& trackList = editor.GetTrackList();
    // Renamed in the model without a hint, so the old name staying in a list proves that the list
    // was not refilled.
    tracks[0]->SetName(u"Renamed");
    for (LPARAM quiet : {TrackChange::SUBPICTURES, TrackChange::LANGUAGE, TrackChange::MARKS}) {
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::TRACK_CHANGED, quiet);
        EXPECT_NE(entries.GetItemText(0, 1), CString(u"Renamed")) << quiet;
        EXPECT_NE(trackList.GetItemText(0, 1), CString(u"Renamed")) << quiet;
    }
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::TRACK_RENAMED, 0);
    EXPECT_EQ(entries.GetItemText(0, 1), CString(u"Renamed"));
    EXPECT_EQ(trackList.GetItemText(0, 1), CString(u"Renamed"));
    // A new track reaches the track list only.
    project.AddTrack(-1, nullptr);
    // The new track follows the four of the fixture, so its index is 4.
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::TRACK_ADDED, 4);
    EXPECT_EQ(trackList.GetItemCount(), 5);
    EXPECT_EQ(entries.GetItemCount(), 1);
}

TEST_F(PlaylsFixture, ActivatingARowMakesItsTrackCurrentAndTellsTheOthers)
{
    // Row 0 holds track 2, so a row number mistaken for a track index would make the wrong track
    // current.
    ListOf({2});
    Select(editor.GetEntryList(), {0});
    NMITEMACTIVATE activate{};
    activate.hdr.hwndFrom = editor.GetEntryList().m_hWnd;
    activate.hdr.idFrom = CWndPlaylsEditor::kEntryListId;
    activate.hdr.code = LVN_ITEMACTIVATE;
    editor.SendMessage(WM_NOTIFY, CWndPlaylsEditor::kEntryListId, reinterpret_cast<LPARAM>(&activate));
    EXPECT_EQ(project.GetCurrentTrack(), tracks[2]);
    EXPECT_EQ(spy.hints.back(), std::make_pair(ChangeHint::TRACK_SELECTED, LPARAM(2)));
}

TEST_F(PlaylsFixture, CommandsNeedAPlayListExceptNew)
{
    struct Probe : CCmdUI {
        // Starts at -1 to tell a command nobody answered from one that was disabled, which gives
        // 0.
        int enabled = -1;
        void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    };
    for (UINT id : {32773u, 32791u, 34107u, 34108u, 34160u}) {
        Probe probe;
        probe.m_nID = id;
        editor.OnUpdateCommandUI(&probe);
        EXPECT_EQ(probe.enabled, id == 32773u ? 1 : 0) << id;
    }
    // The editor's own tool bar asks through the command route: the fill
    // commands must answer by the same rule, not by having a handler.
    for (UINT id : {34107u, 34108u}) {
        Probe probe;
        probe.m_nID = id;
        EXPECT_TRUE(editor.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr));
        EXPECT_EQ(probe.enabled, 0) << id;
    }
    // A play list without entries is enough: the commands need a list, not something in it.
    ListOf({});
    for (UINT id : {34107u, 34108u}) {
        Probe probe;
        probe.m_nID = id;
        editor.OnUpdateCommandUI(&probe);
        EXPECT_EQ(probe.enabled, 1) << id;
        // Reset because the probe still holds the 1 of the direct call, which would hide a route
        // that gives no answer.
        probe.enabled = -1;
        editor.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        EXPECT_EQ(probe.enabled, 1) << id;
    }
}

}  // namespace
