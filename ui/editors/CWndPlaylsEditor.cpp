/*
 * Edits the project's current play list in two report lists: its entries, and the project's tracks
 * to pick from. Tracks reach the entries by drag and drop or by the fill command, entries are
 * moved by dragging them within their list, and Delete removes them. Edits go to the play list
 * first and are then reported by a window message; OnEditorMessage and the two OnProjectChange
 * handlers refill the lists from the project. Rows hold plain track pointers, so a list must be
 * refilled whenever a track it shows goes away.
 */
#include "ui/editors/CWndPlaylsEditor.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/WinMsgMap.h"
#include "ui/controls/DropPayloads.h"
#include "ui/shell/FileCommands.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CWndPlaylsEditor, CWndProjObjEditor)

BEGIN_MESSAGE_MAP(CWndPlaylsEditor, CWndProjObjEditor)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_REGISTERED_MESSAGE(WM_LAYOUTMGR(), OnLayoutMgr)
    ON_NOTIFY(NM_CUSTOMDRAW, CWndPlaylsEditor::kEntryListId, OnEntryCustomDraw)
    ON_NOTIFY(LVN_KEYDOWN, CWndPlaylsEditor::kEntryListId, OnEntryKeyDown)
    ON_NOTIFY(LVN_ITEMACTIVATE, CWndPlaylsEditor::kEntryListId, OnEntryActivate)
    ON_NOTIFY(LVN_ITEMACTIVATE, CWndPlaylsEditor::kTrackListId, OnTrackActivate)
END_MESSAGE_MAP()

namespace {

// V 8,8:rest [ header 22 ; H:rest [ entries natural ; sizer 4 ; tracks natural ] ]
const ExtLayoutEntry kLayout[] = {
    {0x13, 0, MAKELONG(8, 8)},
    {1, 4096, 22},
    {0x23, 0, 0},
    {4, 4098, 0},
    {1, 4097, 4},
    {4, 4099, 0},
    {240, 0, 0},
    {240, 0, 0},
    {0, 0, 0},
};

constexpr UINT kToolBar = 37;
constexpr UINT kComboId = 32832;
constexpr UINT kNewId = 32773;
constexpr UINT kDeleteId = 32791;
constexpr UINT kDuplicateId = 34160;
constexpr UINT kTrackBitmap = 8;
constexpr DWORD kLvsShareImageLists = 0x0040;
constexpr DWORD kLvsExSubItemImages = 0x0002;
constexpr UINT kIlcColor24 = 0x0018;
constexpr int kColumnWidth = 200;
constexpr int kNumberWidth = 40;
// Frames per second used to round running times, whatever the track's own rate is.
constexpr double kTimeRate = 25.0;

// Null when no project is open or the open one is of another kind; callers test for it.
CDvdProject* ProjectOf()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

}  // namespace

CString CWndPlaylsEditor::RunningTimeText(double seconds)
{
    int hours = 0;
    int minutes = 0;
    int secs = 0;
    int frames = 0;
    FramesToTimeCode(kTimeRate, int(std::trunc(kTimeRate * seconds + 0.5)), hours, minutes, secs, frames);
    CString text;
    text.Format(u"%02d:%02d:%02d", hours, minutes, secs);
    return text;
}

namespace {

// Appends one row. The time is whatever the caller passes: the track's own length in the track
// list, the running total in the entry list. The first column shows the row's position from 1, not
// the track's number in the project.
void AddRow(CCtrlReportList& list, CDvdTrack* track, double seconds)
{
    const int row = list.GetItemCount();
    CString number;
    number.Format(u"%d", row + 1);
    // The list layer draws a row's image in its first column only.
    list.InsertItem(row, number, 0);
    list.SetItemText(row, 1, track->GetName());
    list.SetItemText(row, 2, CWndPlaylsEditor::RunningTimeText(seconds));
    // The row borrows the track; ActivateFirstSelected reads the pointer back from here.
    list.SetItemData(row, reinterpret_cast<DWORD_PTR>(track));
}

// Row numbers in ascending order, empty when nothing is selected.
std::vector<int> SelectedRows(CListCtrl& list)
{
    std::vector<int> rows;
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// Removes the entries at the given indices, the highest first; the number removed.
int RemoveEntries(CDvdPlayList& list, std::vector<int> indices)
{
    // Each removal shifts the entries behind it, so the highest index goes first: for 1 and 3,
    // removing 3 leaves 1 where it was, while removing 1 first would turn 3 into 2.
    std::sort(indices.begin(), indices.end());
    int removed = 0;
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        // An index past the end yields no position; it is skipped and not counted.
        if (POSITION pos = list.FindIndex(*it)) {
            list.RemoveAt(pos);
            ++removed;
        }
    }
    return removed;
}

}  // namespace

// ---- Entry list --------------------------------------------------------------------------------

void CCtrlPlaylsEntryList::OnBeginDrag(NMHDR* notify, LRESULT* result)
{
    // The flag is up just for the length of the base call. A drop landing in that time is taken as
    // a move: OnDragEnter offers the move effect and InsertEntries removes the dragged rows
    // afterwards.
    if (m_pEditor)
        m_pEditor->m_dragFromHere = 1;
    CCtrlReportList::OnBeginDrag(notify, result);
    if (m_pEditor)
        m_pEditor->m_dragFromHere = 0;
}

// ---- Drop target --------------------------------------------------------------------------------

DWORD CPlaylsDropTarget::OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint)
{
    m_pEditor->SetDropRow(-1);
    // A new drag is asked afresh: an answer kept from an earlier drag would
    // judge this payload by the last one.
    m_effect = 0;
    // The payload is examined once, on entering; OnDragOver then repeats this answer for each
    // mouse move. A payload without any of the project's tracks leaves the effect at 0, which
    // refuses the drop.
    if (!m_pEditor->PayloadTracks(data).empty())
        m_effect = m_pEditor->m_dragFromHere ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    return m_effect;
}

DWORD CPlaylsDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint point)
{
    // Off the rows the hit test gives -1, which takes the highlight away.
    const int row = m_pEditor->m_entries.HitTest(point);
    // Repainting just on a change of row keeps the list from flickering while the mouse moves
    // within one.
    if (row != m_pEditor->m_dropRow)
        m_pEditor->SetDropRow(row);
    return m_effect;
}

void CPlaylsDropTarget::OnDragLeave(CWnd*)
{
    // No drop follows a leave, so the highlighted row has to be put back here.
    m_pEditor->SetDropRow(-1);
    m_effect = 0;
}

BOOL CPlaylsDropTarget::OnDrop(CWnd*, COleDataObject* data, DWORD, CPoint point)
{
    m_pEditor->SetDropRow(-1);
    m_effect = 0;
    // The tracks are looked up again from the dropped data; nothing is kept from OnDragEnter but
    // the effect.
    const std::vector<CDvdProjObj*> tracks = m_pEditor->PayloadTracks(data);
    if (tracks.empty())
        return FALSE;
    // The hit test runs before the entries change, so the row refers to the list as the user saw
    // it. A drop below the last row passes -1 and appends.
    m_pEditor->InsertEntries(tracks, m_pEditor->m_entries.HitTest(point));
    return TRUE;
}

// ---- Editor -------------------------------------------------------------------------------------

CWndPlaylsEditor::CWndPlaylsEditor()
    : m_layout(kLayout), m_dropTarget(this)
{
    // The entry list needs the editor to raise the drag flag in OnBeginDrag.
    m_entries.SetEditor(this);
}

CWndPlaylsEditor::~CWndPlaylsEditor()
{
    // The drop target is withdrawn while the entry list's window still exists; the window is then
    // destroyed before the member lists and images are.
    m_dropTarget.Revoke();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndPlaylsEditor::Create(DWORD style, CWnd* parent)
{
    return CWndProjObjEditor::Create(kToolBar, kComboId, kNewId, kDeleteId, kDuplicateId, style, parent);
}

void CWndPlaylsEditor::GetPlaceholderText(CString& text, int mode)
{
    switch (mode) {
    case 0:
        text = CResString(246);
        break;
    case 1:
        text = CResString(249);
        break;
    case 2:
        text = CResString(244);
        break;
    default:
        text.Empty();
        break;
    }
}

void CWndPlaylsEditor::SetupList(CCtrlReportList& list, UINT id, UINT emptyText, UINT column1Text, UINT column2Text)
{
    // Both lists show the one image list m_images, so they are made sharing it: otherwise each
    // would destroy it along with its own window. The header does not act as sort buttons, as the
    // row order is the play order.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | kLvsShareImageLists |
                        LVS_NOSORTHEADER;
    list.Create(style, RECT{0, 0, 0, 0}, this, id);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | kLvsExSubItemImages | LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, CResString(245), LVCFMT_LEFT, kNumberWidth);
    list.InsertColumn(1, CResString(column1Text), LVCFMT_LEFT, kColumnWidth);
    list.InsertColumn(2, CResString(column2Text), LVCFMT_LEFT, kColumnWidth);
    list.m_emptyText = CResString(emptyText);
    list.m_providesPointers = TRUE;
    list.m_allowedEdits = CCtrlReportList::EDIT_SELECT_ALL;
    list.SetImageList(&m_images, LVSIL_SMALL);
}

int CWndPlaylsEditor::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndProjObjEditor::OnCreate(cs) == -1)
        return -1;
    // The images must exist before SetupList hands them to the lists.
    m_images.Create(16, 16, kIlcColor24, 1, 1);
    CBitmap bitmap;
    if (HBITMAP loaded = ::LoadBitmap(nullptr, MAKEINTRESOURCE(kTrackBitmap)))
        bitmap.Attach(loaded);
    // White pixels of the bitmap become transparent.
    m_images.Add(&bitmap, RGB(255, 255, 255));
    SetupList(m_entries, kEntryListId, 241, 247, 248);
    // Entries may just be moved, which matches the effect OnDragEnter gives for drags from this
    // list. Tracks must allow copying, the effect it gives for drags from elsewhere.
    m_entries.m_dragEffects = DROPEFFECT_MOVE;
    SetupList(m_tracks, kTrackListId, 243, 240, 242);
    m_tracks.m_dragEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Only the entry list takes drops, so the points the target receives are in that list's
    // coordinates, as its hit test expects.
    m_dropTarget.Register(&m_entries);
    m_sizer.Create(WS_CHILD | WS_VISIBLE, this, &m_layout, kSizerId, FALSE, RECT{0, 0, 0, 0});
    RefillTrackList();
    RefillEntryList();
    // Made at its final size, the editor lays its children out now.
    if (cs && cs->cx > 0 && cs->cy > 0)
        OnSize(SIZE_RESTORED, cs->cx, cs->cy);
    return 0;
}

void CWndPlaylsEditor::FillColumns()
{
    // Numbers and running times whole; the names take the rest.
    for (CCtrlReportList* list : {static_cast<CCtrlReportList*>(&m_entries), &m_tracks}) {
        // Size messages and refills can come before both lists have been made.
        if (list->m_hWnd)
            FitColumnsToContent(*list, 1);
    }
}

void CWndPlaylsEditor::OnSize(UINT, int cx, int cy)
{
    // The columns are fitted after the layout because the width left for the names depends on the
    // lists' new size.
    m_layout.LayoutWindow(this, cx, cy);
    FillColumns();
}

LRESULT CWndPlaylsEditor::OnLayoutMgr(WPARAM, LPARAM lParam)
{
    auto* request = reinterpret_cast<LayoutRequest*>(lParam);
    if (!request)
        return 0;
    // Each list asks for half the width on offer: of 600 pixels, 300. Returning 1 marks the
    // question as answered.
    if (request->kind == LayoutRequest::kSizeQuery &&
        (request->id == int(kEntryListId) || request->id == int(kTrackListId))) {
        request->size.naturalWidth = request->size.availWidth / 2;
        return 1;
    }
    // A resize changes the layout table first, then moves the windows by it, then refits the
    // columns to the lists' new widths. An id that is not in the table changes nothing.
    if (request->kind == LayoutRequest::kResize) {
        if (ExtLayoutEntry* row = m_layout.FindEntry(request->id)) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            m_layout.ApplyLayout(this);
            FillColumns();
        }
    }
    return 0;
}

// ---- Lists -----------------------------------------------------------------------------------------

void CWndPlaylsEditor::RefillTrackList()
{
    if (!m_tracks.m_hWnd)
        return;
    // Cleared before the project is looked at, so that without a project the list ends up empty
    // instead of keeping rows with old track pointers.
    m_tracks.DeleteAllItems();
    CDvdProject* project = ProjectOf();
    if (!project)
        return;
    for (int i = 0; i < project->GetTrackCount(); ++i) {
        CDvdTrack* track = project->GetTrackAt(i);
        AddRow(m_tracks, track, track->GetVideoDuration());
    }
    FillColumns();
}

void CWndPlaylsEditor::RefillEntryList()
{
    if (!m_entries.m_hWnd)
        return;
    // Cleared first for the same reason: without a current play list no old entries remain.
    m_entries.DeleteAllItems();
    CDvdProject* project = ProjectOf();
    CDvdPlayList* list = project ? project->GetCurrentPlayList() : nullptr;
    if (!list)
        return;
    // The time column shows when each entry ends, counted from the start of the play list: tracks
    // of 60 and 90 seconds read 00:01:00 and 00:02:30.
    double end = 0.0;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        // Entries are tracks; anything else that came in by another road is
        // shown as nothing rather than read as a track.
        auto* track = dynamic_cast<CDvdTrack*>(list->GetNext(pos));
        if (!track)
            continue;
        end += track->GetVideoDuration();
        AddRow(m_entries, track, end);
    }
    FillColumns();
}

void CWndPlaylsEditor::RedrawEntryRow(int row)
{
    // A negative row stands for no highlight.
    if (row < 0 || !m_entries.m_hWnd)
        return;
    RECT rect;
    // The row may be gone since it was highlighted; then there is no rectangle and nothing to
    // redraw.
    if (m_entries.GetItemRect(row, &rect, LVIR_BOUNDS))
        m_entries.InvalidateRect(&rect, TRUE);
}

// Both rows are just marked for repainting. The painting comes later and reads m_dropRow, which by
// then names the new row, so the old one loses its colour.
void CWndPlaylsEditor::SetDropRow(int row)
{
    RedrawEntryRow(m_dropRow);
    m_dropRow = row;
    RedrawEntryRow(m_dropRow);
}

// Returns the project's tracks found in the payload, in payload order; a pointer listed twice
// yields its track twice. Empty without a project or when the data holds no pointer list.
std::vector<CDvdProjObj*> CWndPlaylsEditor::PayloadTracks(COleDataObject* data)
{
    std::vector<CDvdProjObj*> tracks;
    CPtrArray pointers;
    CDvdProject* project = ProjectOf();
    if (!project || !data || !GetGenericPtrData(data, pointers))
        return tracks;
    // Pointers are only compared with the project's own tracks, never
    // followed: whatever else the payload holds adds no entry.
    for (INT_PTR i = 0; i < pointers.GetSize(); ++i) {
        for (int t = 0; t < project->GetTrackCount(); ++t) {
            if (static_cast<void*>(project->GetTrackAt(t)) == pointers[i]) {
                tracks.push_back(project->GetTrackAt(t));
                break;
            }
        }
    }
    return tracks;
}

int CWndPlaylsEditor::CurrentPlayListIndex()
{
    CDvdProject* project = ProjectOf();
    return project ? project->GetPlayListIndex(project->GetCurrentPlayList()) : -1;
}

// The message is sent, not posted, so its handling is finished when this returns. Without a window
// nothing is reported.
void CWndPlaylsEditor::ReportEntriesChanged()
{
    if (m_hWnd)
        SendMessage(WM_OBJ_CHANGED, WPARAM(CurrentPlayListIndex()), reinterpret_cast<LPARAM>(this));
}

// Inserts the tracks before the given row, or at the end when the row is negative, and turns the
// insertion into a move when the drag began in the entry list. Objects that are not tracks are
// skipped.
void CWndPlaylsEditor::InsertEntries(const std::vector<CDvdProjObj*>& objects, int row)
{
    CDvdProject* project = ProjectOf();
    if (!project)
        return;
    CDvdPlayList* list = project->GetCurrentPlayList();
    bool created = false;
    // A drop into a project without a current play list makes one to receive the tracks.
    if (!list) {
        list = project->AddPlayList(-1, nullptr);
        if (!list)
            return;
        created = true;
    }
    const int dropRow = row;
    int inserted = 0;
    int at = row;
    for (CDvdProjObj* object : objects) {
        auto* track = dynamic_cast<CDvdTrack*>(object);
        if (!track)
            continue;
        // The position advances with each track to keep their order: three tracks dropped on row 2
        // land at 2, 3 and 4. When appending, the count is read afresh each time, with the same
        // result.
        list->InsertAt(track, at < 0 ? list->GetCount() : at);
        ++inserted;
        if (at >= 0)
            ++at;
    }
    // Copies go in first, then the originals come out. In A B C D E, dragging B and D onto C gives
    // A B B D C D E; B stays at index 1, D moves from 3 to 5, and removing 5 and 1 leaves A B D C
    // E. This has to precede the report below, since a refill clears the selection that names the
    // dragged rows.
    if (m_dragFromHere) {
        // The dragged entries are the selected rows; those at or after the
        // drop row moved down by the inserted entries. A drop below the rows
        // appended, so nothing before it moved.
        std::vector<int> moved = SelectedRows(m_entries);
        for (int& index : moved) {
            if (dropRow >= 0 && index >= dropRow)
                index += inserted;
        }
        RemoveEntries(*list, moved);
    }
    // A new play list is reported as added: OnEditorMessage answers that by making the list at
    // this index current, while a plain change just refills the entries.
    if (created)
        SendMessage(WM_OBJ_ADDED, WPARAM(project->GetPlayListIndex(list)), reinterpret_cast<LPARAM>(this));
    else
        ReportEntriesChanged();
}

// ---- Notifications from the lists ------------------------------------------------------------

void CWndPlaylsEditor::OnEntryCustomDraw(NMHDR* notify, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(notify);
    *result = CDRF_DODEFAULT;
    // Without this answer the list would send no notification for the single rows, and the drop
    // row could not be coloured.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && m_dropRow >= 0 && int(draw->nmcd.dwItemSpec) == m_dropRow) {
        // The fill covers the whole row and the text background keeps the colour behind the text,
        // as the list still draws the row itself afterwards.
        draw->clrTextBk = kDropRowColor;
        if (draw->nmcd.hdc)
            draw->nmcd.hdc->FillSolidRect(&draw->nmcd.rc, kDropRowColor);
    }
}

void CWndPlaylsEditor::OnEntryKeyDown(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    auto* key = reinterpret_cast<NMLVKEYDOWN*>(notify);
    if (key->wVKey != VK_DELETE)
        return;
    CGlobal::Instance().CommitPendingEdit();  // an edit in progress is its own step first
    CDvdProject* project = ProjectOf();
    CDvdPlayList* list = project ? project->GetCurrentPlayList() : nullptr;
    // With no rows selected nothing is removed and no change is reported.
    if (list && RemoveEntries(*list, SelectedRows(m_entries)) > 0)
        ReportEntriesChanged();
}

// Makes the track of the first selected row the project's current one and tells the listeners.
// Both lists share it, as their rows hold the same kind of pointer; further selected rows are
// ignored.
void CWndPlaylsEditor::ActivateFirstSelected(CCtrlReportList& list)
{
    const int row = list.GetNextItem(-1, LVNI_SELECTED);
    CDvdProject* project = ProjectOf();
    if (row < 0 || !project)
        return;
    auto* track = reinterpret_cast<CDvdTrack*>(list.GetItemData(row));
    // The row's pointer may be out of date, so it is used only once the project has found it among
    // its tracks.
    const int index = project->GetTrackIndex(track);
    if (index < 0)
        return;
    project->SetCurrentTrack(track);
    CGlobal::Instance().NotifyChange(this, ChangeHint::TRACK_SELECTED, LPARAM(index));
}

void CWndPlaylsEditor::OnEntryActivate(NMHDR*, LRESULT* result)
{
    *result = 0;
    ActivateFirstSelected(m_entries);
}

void CWndPlaylsEditor::OnTrackActivate(NMHDR*, LRESULT* result)
{
    *result = 0;
    ActivateFirstSelected(m_tracks);
}

// ---- Change handling ----------------------------------------------------------------------------

void CWndPlaylsEditor::OnProjectChange(UINT hint, int currentIndex, LPARAM)
{
    CDvdProject* project = ProjectOf();
    switch (hint) {
    case ChangeHint::REFRESH:
    case ChangeHint::PLAYLIST_ADDED:
    case ChangeHint::PLAYLIST_REMOVED:
    case ChangeHint::PLAYLIST_SELECTED:
        // A refresh is sent for more than play lists, so it takes over the current object just
        // when TakesPropertiesOnRefresh allows it; the play list hints do so whenever the index
        // names a list.
        if (CDvdPlayList* list = project ? project->GetPlayListAt(currentIndex) : nullptr;
            list && (hint != ChangeHint::REFRESH || TakesPropertiesOnRefresh()))
            CGlobal::Instance().SetCurrentObject(list->GetKindTag());
        RefillTrackList();
        RefillEntryList();
        if (m_hWnd)
            Invalidate(TRUE);
        break;
    case ChangeHint::PLAYLIST_CHANGED:
        // A change inside the play list leaves the project's tracks alone, so their list keeps its
        // rows and selection.
        RefillEntryList();
        if (m_hWnd)
            Invalidate(TRUE);
        break;
    default:
        break;
    }
}

void CWndPlaylsEditor::OnMediaReadAgain(const CMediaReadAgain& files)
{
    CDvdProject* project = ProjectOf();
    for (POSITION pos = project ? project->GetFirstTrackPosition() : nullptr; pos;) {
        // One affected track is enough: both refills read every duration anew, so the search ends
        // here.
        if (files.MadeFromOne(project->GetNext(CDvdProject::TYPE_TRACK, pos))) {
            RefillTrackList();
            RefillEntryList();
            if (m_hWnd)
                Invalidate(TRUE);
            return;
        }
    }
}

void CWndPlaylsEditor::OnEditorMessage(UINT message, LPARAM, int index)
{
    // Adding, selecting and removing all end the same way, with the play list at the index made
    // current. When there is none, as after removing the last, the current list and object become
    // null.
    if (message == WM_OBJ_SELECTED || message == WM_OBJ_ADDED || message == WM_OBJ_REMOVED) {
        CDvdProject* project = ProjectOf();
        CDvdPlayList* list = project ? project->GetPlayListAt(index) : nullptr;
        // This must come before the refill, which shows whatever play list is current.
        if (project)
            project->SetCurrentPlayList(list);
        RefillTrackList();
        RefillEntryList();
        CGlobal::Instance().SetCurrentObject(list ? list->GetKindTag() : nullptr);
        if (m_hWnd)
            Invalidate(TRUE);
    } else if (message == WM_OBJ_CHANGED) {
        RefillEntryList();
    }
}

void CWndPlaylsEditor::OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter)
{
    switch (hint) {
    case ChangeHint::TRACK_ADDED:
    case ChangeHint::TRACKS_RENUMBERED:
        // Entry rows carry their own position numbers, so a new track or a new track order changes
        // nothing in them.
        RefillTrackList();
        return;
    case ChangeHint::TRACK_REMOVED:
    case ChangeHint::TRACK_RENAMED:
        // Entries show the track's name and hold its pointer, so both lists have to be renewed.
        RefillTrackList();
        RefillEntryList();
        return;
    case ChangeHint::TRACK_CHANGED:
        // A row shows a number, a name and a time, none of which is a subpicture, a language or a
        // mark.
        if (parameter != TrackChange::SUBPICTURES && parameter != TrackChange::LANGUAGE &&
            parameter != TrackChange::MARKS) {
            RefillTrackList();
            RefillEntryList();
        }
        return;
    default:
        CWndProjObjEditor::OnProjectChange(sender, hint, parameter);
        return;
    }
}

BOOL CWndPlaylsEditor::OnUpdateCommandUI(CCmdUI* state)
{
    if (!state)
        return FALSE;
    CDvdProject* project = ProjectOf();
    // The New command stays enabled even with no play list, since it is the way to the first one;
    // the others need at least one.
    state->Enable(state->m_nID == kNewId || (project && project->GetPlayListCount() > 0));
    return TRUE;
}

BOOL CWndPlaylsEditor::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The fill commands need a play list; having a handler alone would show
    // them enabled on the bar of a project without one.
    if (code == CN_UPDATE_COMMAND_UI && (id == ID_ALL_TRACKS || id == ID_EMPTY)) {
        // With handlerInfo set, the caller is just asking whether a handler exists, so the state
        // is left alone.
        if (auto* state = static_cast<CCmdUI*>(extra); state && !handlerInfo)
            OnUpdateCommandUI(state);
        return TRUE;
    }
    if (code == CN_COMMAND && (id == ID_ALL_TRACKS || id == ID_EMPTY)) {
        // The same question for the command itself: answer yes without running it.
        if (handlerInfo)
            return TRUE;
        CDvdProject* project = ProjectOf();
        CDvdPlayList* list = project ? project->GetCurrentPlayList() : nullptr;
        // Without a current play list the command counts as handled but does nothing.
        if (!list)
            return TRUE;
        // Both commands empty the list; the all-tracks one then fills it in project order, so
        // earlier entries are replaced and not added to.
        list->RemoveAll();
        if (id == ID_ALL_TRACKS) {
            for (int i = 0; i < project->GetTrackCount(); ++i)
                list->InsertAt(project->GetTrackAt(i), list->GetCount());
        }
        RefillEntryList();
        ReportEntriesChanged();
        return TRUE;
    }
    return CWndProjObjEditor::OnCmdMsg(id, code, extra, handlerInfo);
}
