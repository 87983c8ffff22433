/*
 * Carries edits of one kind of project object from the project to the header, the derived editor
 * and the other listeners, and carries their edits back. The object-source methods change the
 * project first, then hand an index to Report, which sends or posts a message to this same window.
 * The message map leads the five reports to NotifyChange, which turns them into a broadcast hint.
 * Hints from other listeners arrive at the CProjectListener overload of OnProjectChange and end in
 * the derived editor's overload. The project is looked up anew on each call, so no pointer to it
 * is kept here.
 */
#include "ui/editors/CWndProjObjEditor.h"

#include "core/state/CDvdKindTag.h"
#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinMsgMap.h"
#include "ui/controls/CExtLayoutWnd.h"

IMPLEMENT_DYNAMIC(CWndProjObjEditor, CWnd)

BEGIN_MESSAGE_MAP(CWndProjObjEditor, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_OBJ_SELECTED, OnObjSelected)
    ON_MESSAGE(WM_OBJ_ADDED, OnObjAdded)
    ON_MESSAGE(WM_OBJ_REMOVED, OnObjRemoved)
    ON_MESSAGE(WM_OBJ_RENAMED, OnObjRenamed)
    ON_MESSAGE(WM_OBJ_CHANGED, OnObjChanged)
END_MESSAGE_MAP()

namespace {

using H = ChangeHint;

// The seven hints of each kind in the order of HintRole: refresh, added,
// removed, renamed, changed, selected, renumbered.
constexpr UINT kKindHints[3][7] = {
    {H::REFRESH, H::MENU_ADDED, H::MENU_REMOVED, H::MENU_RENAMED, H::MENU_CHANGED, H::MENU_SELECTED,
     H::MENUS_RENUMBERED},
    {H::REFRESH, H::TRACK_ADDED, H::TRACK_REMOVED, H::TRACK_RENAMED, H::TRACK_CHANGED, H::TRACK_SELECTED,
     H::TRACKS_RENUMBERED},
    {H::REFRESH, H::PLAYLIST_ADDED, H::PLAYLIST_REMOVED, H::PLAYLIST_RENAMED, H::PLAYLIST_CHANGED,
     H::PLAYLIST_SELECTED, H::PLAYLISTS_RENUMBERED},
};

// The editor messages WM_OBJ_SELECTED..WM_EDITOR_LAST per kind; the menu and
// track editors' own messages report a change with a parameter of their own
// (kKindParams, 0: wParam). The menu editor's last message announces a track
// a drop made.
constexpr UINT kKindMessageHints[3][10] = {
    {H::MENU_SELECTED, H::MENU_ADDED, H::MENU_REMOVED, H::MENU_RENAMED, H::MENU_CHANGED, H::MENU_CHANGED,
     H::MENU_CHANGED, H::MENU_CHANGED, H::MENU_CHANGED, H::TRACK_ADDED},
    {H::TRACK_SELECTED, H::TRACK_ADDED, H::TRACK_REMOVED, H::TRACK_RENAMED, H::TRACK_CHANGED, H::TRACK_CHANGED,
     H::TRACK_CHANGED, H::TRACK_CHANGED, 0, 0},
    {H::PLAYLIST_SELECTED, H::PLAYLIST_ADDED, H::PLAYLIST_REMOVED, H::PLAYLIST_RENAMED, H::PLAYLIST_CHANGED, 0, 0,
     0, 0, 0},
};
// Columns line up with kKindMessageHints: for kind 1, slot 7 gives TRACK_CHANGED there and
// TrackChange::MARKS here. A new message needs its column filled in both tables.
constexpr LPARAM kKindParams[3][10] = {
    {0, 0, 0, 0, 0, MenuChange::ITEMS_ADDED_OR_REMOVED, MenuChange::ITEMS_MOVED, MenuChange::BUTTON, MenuChange::TEXT,
     0},
    {0, 0, 0, 0, 0, TrackChange::SUBPICTURES, TrackChange::LANGUAGE, TrackChange::MARKS, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

bool ValidKind(int kind)
{
    return kind >= 0 && kind < 3;
}

// Column of a message in the two message tables: WM_OBJ_SELECTED gives 0, WM_EDITOR_LAST gives 9,
// anything outside gives -1. The tables are ten columns wide for this range, so raising
// WM_EDITOR_LAST means widening them too.
int MessageSlot(UINT message)
{
    using Editor = CWndProjObjEditor;
    return message >= Editor::WM_OBJ_SELECTED && message <= Editor::WM_EDITOR_LAST
               ? int(message - Editor::WM_OBJ_SELECTED)
               : -1;
}

}  // namespace

CWndProjObjEditor::CWndProjObjEditor() = default;

CWndProjObjEditor::~CWndProjObjEditor()
{
    // The derived editor is already destroyed at this point, so virtual calls made while the
    // windows go down resolve to this class.
    if (m_header.m_hWnd)
        m_header.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

CDvdProject* CWndProjObjEditor::Project()
{
    // Null when no project is bound and also when the bound object is of another type.
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

bool CWndProjObjEditor::TakesPropertiesOnRefresh()
{
    const CDvdKindTag* shown = CGlobal::Instance().GetCurrentObject();
    const int kind = shown ? shown->GetKind() : 0;
    if (kind == 0)
        return IsShownPage();
    // The kind tags' menus, tracks and play lists; a menu's background and
    // items belong to the menu, a track's marks and subpictures to the track.
    constexpr int kTagKinds[3] = {1, 5, 7};
    // Object kinds 0, 1 and 2 map to tag kinds 1, 5 and 7. For the track editor, a shown object of
    // kind 5 or one whose parent kind is 5 counts; kind 9 counts for the menu editor whatever its
    // parent.
    const int own = kTagKinds[GetObjectKind() == 1 ? 1 : GetObjectKind() == 2 ? 2 : 0];
    return kind == own || shown->GetParentKind() == own || (own == 1 && kind == 9);
}

BOOL CWndProjObjEditor::Create(UINT toolBarId, UINT comboId, UINT newId, UINT deleteId, UINT duplicateId,
                               DWORD style, CWnd* parent)
{
    // The ids must be stored before CreateEx, because WM_CREATE arrives inside that call and
    // OnCreate already passes the tool bar and combo ids to the header.
    m_toolBarId = toolBarId;
    m_comboId = comboId;
    m_newId = newId;
    m_deleteId = deleteId;
    m_duplicateId = duplicateId;
    return CreateEx(0, nullptr, u"CWndProjObjEditor", style, RECT{0, 0, 0, 0}, parent, UINT(-1));
}

int CWndProjObjEditor::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_header.Create(this, m_toolBarId, m_comboId, WS_CHILD | WS_VISIBLE, this, kHeaderId);
    return 0;
}

BOOL CWndProjObjEditor::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

// ---- Hint tables --------------------------------------------------------------

UINT CWndProjObjEditor::KindMessageToHint(int kind, UINT message)
{
    const int slot = MessageSlot(message);
    return ValidKind(kind) && slot >= 0 ? kKindMessageHints[kind][slot] : 0;
}

// Kind 0 with slot 6 gives ITEMS_MOVED and drops wParam; slot 1 passes wParam, the index, through.
// An unknown kind or message also yields wParam, whereas KindMessageToHint yields 0.
LPARAM CWndProjObjEditor::KindMessageToParam(int kind, UINT message, WPARAM wParam)
{
    const int slot = MessageSlot(message);
    if (ValidKind(kind) && slot >= 0 && kKindParams[kind][slot] != 0)
        return kKindParams[kind][slot];
    return LPARAM(wParam);
}

// REFRESH stands in each row, so all three kinds accept it.
BOOL CWndProjObjEditor::KindIsOwnHint(int kind, UINT hint)
{
    if (!ValidKind(kind))
        return FALSE;
    for (UINT own : kKindHints[kind]) {
        if (own == hint)
            return TRUE;
    }
    return FALSE;
}

// The column number is cast straight to HintRole, so the enum and the table columns must keep the
// same order. The kind is not told: TRACK_ADDED gives ROLE_ADDED even in a menu editor, which is
// why OnProjectChange asks IsOwnHint first.
CWndProjObjEditor::HintRole CWndProjObjEditor::RoleOfHint(UINT hint)
{
    for (const auto& hints : kKindHints) {
        for (int role = 0; role < 7; ++role) {
            if (hints[role] == hint)
                return HintRole(role);
        }
    }
    return ROLE_NONE;
}

LPARAM CWndProjObjEditor::MessageToParam(UINT message, WPARAM wParam)
{
    (void)message;
    return LPARAM(wParam);
}

// ---- Editor messages -------------------------------------------------------------

LRESULT CWndProjObjEditor::NotifyChange(WPARAM wParam, LPARAM lParam, UINT message)
{
    int index = int(wParam);
    // The header marks its own reports by passing its address as lParam. Updating it again for
    // those would, for example, insert a new entry twice.
    if (lParam != reinterpret_cast<LPARAM>(&m_header)) {
        switch (message) {
        case WM_OBJ_SELECTED:
            m_header.SelectIndex(int(wParam));
            break;
        case WM_OBJ_ADDED:
            m_header.InsertObject(GetObjectAt(int(wParam)), int(wParam));
            break;
        case WM_OBJ_REMOVED:
            m_header.RemoveEntry(int(wParam));
            // The removed index no longer names the deleted object, so the editor is given the
            // header's selection after the removal. The broadcast below still carries the removed
            // index from wParam.
            index = m_header.GetSelection();
            break;
        case WM_OBJ_RENAMED:
            m_header.RefreshSelected();
            break;
        default:
            break;
        }
    }
    // The editor reacts before the broadcast, so its own state is up to date when other listeners
    // hear of the change.
    OnEditorMessage(message, lParam, index);
    CGlobal::Instance().NotifyChange(this, MessageToHint(message), MessageToParam(message, wParam));
    return 0;
}

void CWndProjObjEditor::OnMediaReadAgain(const CMediaReadAgain&) {}

void CWndProjObjEditor::OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter)
{
    // The editor's own broadcasts stop here, since NotifyChange has already updated the header and
    // called the editor.
    if (sender == static_cast<CProjectListener*>(this))
        return;
    // This hint is in no row of kKindHints, so it has to be caught before the IsOwnHint test,
    // which would drop it.
    if (hint == ChangeHint::MEDIA_READ_AGAIN) {
        if (const CMediaReadAgain* files = CMediaReadAgain::FromParameter(parameter))
            OnMediaReadAgain(*files);
        return;
    }
    if (!IsOwnHint(hint))
        return;
    switch (RoleOfHint(hint)) {
    case ROLE_REFRESH:
        m_header.Refill();
        break;
    case ROLE_ADDED:
        m_header.InsertObject(GetObjectAt(int(parameter)), int(parameter));
        break;
    case ROLE_REMOVED:
        m_header.RemoveEntry(int(parameter));
        break;
    case ROLE_RENAMED:
        m_header.RefreshSelected();
        break;
    case ROLE_SELECTED:
        m_header.SelectIndex(int(parameter));
        break;
    case ROLE_RENUMBERED:
        m_header.RefreshAll(int(parameter));
        break;
    case ROLE_CHANGED:
    case ROLE_NONE:
        break;
    }
    // Called after the header is in step. The current index comes from the project, not from the
    // header's selection.
    OnProjectChange(hint, GetCurrentIndex(), parameter);
}

BOOL CWndProjObjEditor::OnCommand(UINT id)
{
    // Sent rather than posted, so the command has been carried out on return. A zero high word
    // marks it as a menu command.
    if (m_hWnd)
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    return TRUE;
}

BOOL CWndProjObjEditor::OnUpdateCommandUI(CCmdUI* state)
{
    if (!state)
        return FALSE;
    state->Enable(TRUE);
    return TRUE;
}

BOOL CWndProjObjEditor::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // Ids not yet set by Create are 0; the id != 0 tests below keep command 0 from matching them.
    const bool header = id == m_newId || id == m_deleteId || id == m_duplicateId;
    if (code == CN_COMMAND && header && id != 0) {
        // A non-null handlerInfo only asks whether a handler exists, so nothing may be carried
        // out.
        if (handlerInfo)
            return TRUE;
        // The header's buttons take no focus: text typed for the object and
        // not yet taken is taken first, as its own undo step, so that a
        // delete undone gives back the object as the user last saw it and a
        // duplicate copies what the user sees.
        CGlobal::Instance().CommitPendingEdit();
        // Read after the commit, so it reflects whatever that changed. With -1, duplicate and
        // delete do nothing, yet the command counts as handled.
        const int selection = m_header.GetSelection();
        // lParam 0 instead of the header's address makes NotifyChange update the header for these
        // edits.
        if (id == m_newId)
            NewObject(nullptr, 0, FALSE);
        else if (id == m_duplicateId && selection >= 0)
            DuplicateObject(selection, 0, FALSE);
        else if (id == m_deleteId && selection >= 0)
            DeleteObject(selection, 0, TRUE);  // every window hears of it before anything queued runs
        return TRUE;
    }
    if (code == CN_UPDATE_COMMAND_UI && (header || id == m_comboId) && id != 0) {
        if (auto* state = static_cast<CCmdUI*>(extra); state && !handlerInfo)
            state->Enable(id != m_deleteId || m_header.GetSelection() >= 0);
        return TRUE;
    }
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

// ---- Object source ---------------------------------------------------------------

void CWndProjObjEditor::Report(UINT message, WPARAM wParam, LPARAM lParam, BOOL send)
{
    if (!m_hWnd)
        return;
    // A sent report has reached the header and the listeners when the caller goes on. A posted one
    // is handled later, and NotifyChange then looks its index up again, so the index must still
    // fit the project.
    if (send)
        SendMessage(message, wParam, lParam);
    else
        PostMessage(message, wParam, lParam);
}

CDvdProjObj* CWndProjObjEditor::GetObjectAt(int index)
{
    CDvdProject* project = Project();
    return project ? project->GetObjectAt(GetObjectKind(), index) : nullptr;
}

void CWndProjObjEditor::GetObjects(CPtrList& list)
{
    // Cleared before the project is looked up, so without a project the caller gets an empty list,
    // not its old contents.
    list.RemoveAll();
    CDvdProject* project = Project();
    if (!project)
        return;
    const int kind = GetObjectKind();
    for (POSITION pos = project->GetFirstPosition(kind); pos;)
        list.AddTail(project->GetNext(kind, pos));
}

CDvdProjObj* CWndProjObjEditor::NewObject(int* indexOut, LPARAM lParam, BOOL send)
{
    CDvdProject* project = Project();
    CDvdProjObj* object = project ? project->AddObject(GetObjectKind(), -1, nullptr) : nullptr;
    // Reached without a project as well as on a refusal; indexOut is then left untouched.
    if (!object) {
        OnAddFailed();
        return nullptr;
    }
    // The project decides where the object lands, so its index is asked for afterwards.
    const int index = project->GetObjectIndex(GetObjectKind(), object);
    if (indexOut)
        *indexOut = index;
    Report(WM_OBJ_ADDED, WPARAM(index), lParam, send);
    return object;
}

CDvdProjObj* CWndProjObjEditor::DuplicateObject(int index, LPARAM lParam, BOOL send)
{
    CDvdProject* project = Project();
    CDvdProjObj* source = GetObjectAt(index);
    if (!source)
        return nullptr;
    // A source was found, which proves that the project exists; no separate null test is needed.
    CDvdProjObj* object = project->AddObject(GetObjectKind(), -1, source);
    if (!object) {
        OnAddFailed();
        return nullptr;
    }
    Report(WM_OBJ_ADDED, WPARAM(project->GetObjectIndex(GetObjectKind(), object)), lParam, send);
    return object;
}

int CWndProjObjEditor::DeleteObject(int index, LPARAM lParam, BOOL send)
{
    CDvdProjObj* object = GetObjectAt(index);
    if (!object)
        return 0;
    // The object pointer is not used past this call; the report names only the index it had before
    // the deletion.
    Project()->DeleteObject(GetObjectKind(), object);
    Report(WM_OBJ_REMOVED, WPARAM(index), lParam, send);
    return 1;
}

int CWndProjObjEditor::RenameObject(int index, LPCTSTR name, LPARAM lParam, BOOL send)
{
    CDvdProjObj* object = GetObjectAt(index);
    // A null, empty or unchanged name returns 0 and reports nothing, so listeners are not stirred
    // by an edit that changed nothing.
    if (!object || !name || !*name || CString(object->GetName()) == CString(name))
        return 0;
    object->SetName(name);
    Report(WM_OBJ_RENAMED, WPARAM(index), lParam, send);
    return 1;
}

void CWndProjObjEditor::SelectObject(int index, LPARAM lParam, BOOL send)
{
    // Neither checks the index nor touches the project: making the object current is left to those
    // who receive the report.
    Report(WM_OBJ_SELECTED, WPARAM(index), lParam, send);
}

int CWndProjObjEditor::GetCurrentIndex()
{
    CDvdProject* project = Project();
    if (!project)
        return -1;
    return project->GetObjectIndex(GetObjectKind(), project->GetCurrent(GetObjectKind()));
}

void CWndProjObjEditor::ChangeObject(WPARAM wParam, LPARAM lParam, BOOL send)
{
    // wParam becomes the parameter of the broadcast hint, unless the editor's MessageToParam
    // replaces it.
    Report(WM_OBJ_CHANGED, wParam, lParam, send);
}
