#include "ui/editors/CWndProjTree.h"

#include "core/state/CDvdKindTag.h"
#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinResources.h"
#include "ui/controls/TargetMenus.h"
#include "ui/shell/FileCommands.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// What each object kind's group shows and which hints concern it. Kinds are
// the project's object types: 0 menus, 1 tracks, 2 play lists.
struct KindHints {
    UINT text;       // the group's text
    int groupImage;
    int objectImage;
    UINT added;
    UINT removed;
    UINT renamed;
    UINT selected;
    UINT moved;
    UINT groupMenu;  // the group's context menu
    UINT moveStep;   // the name of a move's undo step
};

const KindHints& HintsOf(int type)
{
    using H = ChangeHint;
    static const KindHints kinds[3] = {
        {168, CWndProjTree::IMG_MENUS, CWndProjTree::IMG_MENU, H::MENU_ADDED, H::MENU_REMOVED, H::MENU_RENAMED,
         H::MENU_SELECTED, H::MENUS_RENUMBERED, 30, 902},
        {208, CWndProjTree::IMG_TRACKS, CWndProjTree::IMG_TRACK, H::TRACK_ADDED, H::TRACK_REMOVED, H::TRACK_RENAMED,
         H::TRACK_SELECTED, H::TRACKS_RENUMBERED, 34, 903},
        {185, CWndProjTree::IMG_PLAYLISTS, CWndProjTree::IMG_PLAYLIST, H::PLAYLIST_ADDED, H::PLAYLIST_REMOVED,
         H::PLAYLIST_RENAMED, H::PLAYLIST_SELECTED, H::PLAYLISTS_RENUMBERED, 32, 904},
    };
    return kinds[type];
}

// The kind a hint patches, or -1.
int KindOfHint(UINT hint)
{
    for (int type = 0; type < 3; ++type) {
        const KindHints& k = HintsOf(type);
        if (hint == k.added || hint == k.removed || hint == k.renamed || hint == k.selected)
            return type;
    }
    return -1;
}

constexpr UINT kRootText = 210;
constexpr UINT kFirstPlayText = 155;
// The image list's bitmaps, in image order; white is transparent.
constexpr UINT kBitmaps[] = {3, 4, 4, 8, 8, 6, 6};

}  // namespace

// ---- popup ----------------------------------------------------------------

void CWndProjTreePopup::OnPopupMenu(CDvdProjObj* object, int, int, CExtPopupMenuWnd* menu)
{
    auto* project = dynamic_cast<CDvdProject*>(object);
    if (!project || !menu)
        return;
    m_targets.clear();
    const std::unique_ptr<CMenu> targets =
        BuildTargetPopupMenu(ID_FIRST_TARGET, ID_TARGET_HEADING, m_targets, 0, nullptr, project->GetFirstPlay(), nullptr);
    if (!targets)
        return;
    CExtPopupMenuWnd* submenu = menu->ItemInsertSubmenu(CLangModule::Get().LoadString(kFirstPlayText), 0);
    if (!submenu)
        return;
    submenu->UpdateFromMenu(m_hWnd, targets.get());
    menu->ItemInsert(0, 1);
}

BOOL CWndProjTreePopup::HandlesCommand(UINT id)
{
    // Every entry of the list can be chosen, however long it is; the entry
    // after the targets is none.
    if (id < ID_FIRST_TARGET || m_targets.empty())
        return FALSE;
    const std::size_t index = id - ID_FIRST_TARGET;
    if (index > m_targets.size())
        return FALSE;
    auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
    if (!project)
        return TRUE;
    CDvdTgtProjObj* target = index < m_targets.size() ? dynamic_cast<CDvdTgtProjObj*>(m_targets[index]) : nullptr;
    if (index < m_targets.size() && !target)
        return TRUE;
    if (target != project->GetFirstPlay()) {
        project->SetFirstPlay(target);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::PROJECT_TARGETS, 0);
    }
    return TRUE;
}

BOOL CWndProjTreePopup::IsCommandEnabled(UINT id)
{
    return id != ID_TARGET_HEADING;
}

// ---- tree -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWndProjTree, CCtrlDragTree)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_COMMAND(CWndProjTree::ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(CWndProjTree::ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(CWndProjTree::ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(CWndProjTree::ID_RENAME, OnRename)
    ON_UPDATE_COMMAND_UI(CWndProjTree::ID_EDIT_COPY, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(CWndProjTree::ID_EDIT_CUT, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(CWndProjTree::ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChanged)
    ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITW, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(TVN_ENDLABELEDITW, OnEndLabelEdit)
    ON_NOTIFY_REFLECT(TVN_KEYDOWN, OnKeyDown)
    ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CWndProjTree::CWndProjTree() = default;

CWndProjTree::~CWndProjTree()
{
    if (m_hWnd)
        DestroyWindow();
}

CDvdProject* CWndProjTree::Project()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

int CWndProjTree::OnCreate(LPCREATESTRUCT cs)
{
    if (CCtrlDragTree::OnCreate(cs) == -1)
        return -1;
    m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 7, 1);
    for (UINT id : kBitmaps) {
        CBitmap bitmap;
        if (HBITMAP loaded = ::LoadBitmap(nullptr, MAKEINTRESOURCE(id)))
            bitmap.Attach(loaded);
        m_images.Add(&bitmap, RGB(255, 255, 255));
    }
    SetImageList(&m_images, TVSIL_NORMAL);
    m_popup.Create(this, WS_CHILD);
    CGlobal::Instance().SetListener(this, kListenerSlot);
    return 0;
}

void CWndProjTree::OnDestroy()
{
    if (CGlobal::Instance().GetListener(kListenerSlot) == this)
        CGlobal::Instance().SetListener(nullptr, kListenerSlot);
    CCtrlDragTree::OnDestroy();
}

CDvdProjObj* CWndProjTree::ObjectOf(HTREEITEM item) const
{
    // Items hold their objects' identities, never pointers: an undo or redo
    // replaces every object, and whatever reads an item before the tree is
    // filled again (an idle update of Copy) finds the object that holds the
    // identity now, or none.
    CDvdProject* project = Project();
    if (!item || !project)
        return nullptr;
    if (item == m_root)
        return project;
    HTREEITEM group = GetParentItem(item);
    for (int type = 0; type < 3; ++type)
        if (group && group == m_groups[type])
            return project->FindObject(type, std::uint64_t(GetItemData(item)));
    return nullptr;
}

bool CWndProjTree::IsGroup(HTREEITEM item) const
{
    return item && (item == m_groups[0] || item == m_groups[1] || item == m_groups[2]);
}

void CWndProjTree::SelectQuietly(HTREEITEM item)
{
    const int before = m_notifySelection;
    m_notifySelection = 0;
    SelectItem(item);
    m_notifySelection = before;
}

HTREEITEM CWndProjTree::InsertObject(int type, CDvdProjObj* object, HTREEITEM after)
{
    TVINSERTSTRUCT entry;
    entry.hParent = m_groups[type];
    entry.hInsertAfter = after;
    entry.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    const CString name = object->GetName();
    entry.item.pszText = const_cast<LPTSTR>(name.GetString());
    entry.item.iImage = HintsOf(type).objectImage;
    entry.item.iSelectedImage = entry.item.iImage;
    entry.item.lParam = LPARAM(object->GetIdentity());
    return InsertItem(&entry);
}

HTREEITEM CWndProjTree::ShownItem() const
{
    const CDvdKindTag* tag = CGlobal::Instance().GetCurrentObject();
    if (!tag)
        return nullptr;
    if (tag->GetKind() == 0)
        return m_root;
    // The kinds (CDvdKindTag) of the groups' objects: menu, track, play list.
    constexpr int kKinds[3] = {1, 5, 7};
    int type = -1;
    for (int t = 0; t < 3; ++t)
        if (tag->GetKind() == kKinds[t])
            type = t;
    const auto* object = type >= 0 ? dynamic_cast<const CDvdProjObj*>(tag->GetOwner()) : nullptr;
    if (!object)
        return nullptr;
    for (HTREEITEM child = GetChildItem(m_groups[type]); child; child = GetNextSiblingItem(child))
        if (std::uint64_t(GetItemData(child)) == object->GetIdentity())
            return child;
    return nullptr;
}

void CWndProjTree::Update(UINT hint, LPARAM parameter)
{
    CDvdProject* project = Project();
    if (hint == ChangeHint::REFRESH) {
        const int before = m_notifySelection;
        m_notifySelection = 0;
        // The chosen item stays chosen where its object is still there (an
        // undo or redo brings back objects of the same identities). With
        // nothing chosen, an object an earlier refresh took away is chosen
        // when it comes back (the redo of its adding).
        HTREEITEM chosen = GetSelectedItem();
        const bool rootChosen = chosen && chosen == m_root;
        int chosenType = chosen ? -1 : m_goneType;
        for (int type = 0; type < 3 && chosen && !rootChosen; ++type)
            if (GetParentItem(chosen) == m_groups[type])
                chosenType = type;
        const auto chosenIdentity =
            chosenType < 0 ? 0 : chosen ? std::uint64_t(GetItemData(chosen)) : m_goneIdentity;
        m_goneType = -1;
        m_goneIdentity = 0;
        DeleteAllItems();
        m_root = nullptr;
        for (HTREEITEM& group : m_groups)
            group = nullptr;
        if (project) {
            TVINSERTSTRUCT entry;
            entry.hParent = TVI_ROOT;
            entry.hInsertAfter = TVI_LAST;
            entry.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
            const CString rootText = CLangModule::Get().LoadString(kRootText);
            entry.item.pszText = const_cast<LPTSTR>(rootText.GetString());
            entry.item.iImage = entry.item.iSelectedImage = IMG_DISC;
            entry.item.lParam = 0;  // the root stands for the project (ObjectOf)
            m_root = InsertItem(&entry);
            for (int type = 0; type < 3; ++type) {
                const KindHints& k = HintsOf(type);
                const CString text = CLangModule::Get().LoadString(k.text);
                TVINSERTSTRUCT group;
                group.hParent = m_root;
                group.hInsertAfter = TVI_LAST;
                group.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
                group.item.pszText = const_cast<LPTSTR>(text.GetString());
                group.item.iImage = group.item.iSelectedImage = k.groupImage;
                group.item.lParam = 0;
                m_groups[type] = InsertItem(&group);
                const CDvdProjObj* current = project->GetCurrent(type);
                for (POSITION pos = project->GetFirstPosition(type); pos;) {
                    CDvdProjObj* object = project->GetNext(type, pos);
                    HTREEITEM item = InsertObject(type, object, TVI_LAST);
                    SetItemState(item, object == current ? TVIS_BOLD : 0, TVIS_BOLD);
                }
                Expand(m_groups[type], TVE_EXPAND);
            }
            Expand(m_root, TVE_EXPAND);
            // The properties show the object an undo or redo chose: the tree
            // chooses that one too, so Delete and typing act on the object
            // both show. Where they show none of the tree's objects (a
            // button, a chapter), the chosen item stays chosen.
            HTREEITEM shown = ShownItem();
            if (rootChosen && !shown)
                SelectItem(m_root);
            HTREEITEM found = shown;
            for (HTREEITEM child = !found && chosenType >= 0 ? GetChildItem(m_groups[chosenType]) : nullptr;
                 child && !found; child = GetNextSiblingItem(child))
                if (std::uint64_t(GetItemData(child)) == chosenIdentity)
                    found = child;
            if (found) {
                SelectItem(found);
            } else if (chosenType >= 0) {
                m_goneType = chosenType;
                m_goneIdentity = chosenIdentity;
            }
        }
        m_notifySelection = before;
        return;
    }
    if (hint == ChangeHint::PROJECT_RENAMED) {
        if (m_root && project)
            SetItemText(m_root, project->GetName());
        return;
    }
    const int type = KindOfHint(hint);
    if (type < 0 || !project || !m_groups[type])
        return;
    const KindHints& k = HintsOf(type);
    HTREEITEM group = m_groups[type];
    if (hint == k.added) {
        CDvdProjObj* object = project->GetObjectAt(type, int(parameter));
        if (object) {
            HTREEITEM after = TVI_FIRST;
            if (parameter >= 1) {
                after = GetChildItem(group);
                for (LPARAM i = 1; after && i < parameter; ++i)
                    after = GetNextSiblingItem(after);
                if (!after)
                    after = TVI_LAST;
            }
            HTREEITEM item = InsertObject(type, object, after);
            SelectQuietly(item);
            Expand(group, TVE_EXPAND);
        }
    } else if (hint == k.removed) {
        HTREEITEM child = GetChildItem(group);
        for (LPARAM i = 0; child && i < parameter; ++i)
            child = GetNextSiblingItem(child);
        if (child && parameter >= 0)
            DeleteItem(child);
    }
    RefreshGroup(type);
}

void CWndProjTree::RefreshGroup(int type)
{
    CDvdProject* project = Project();
    if (!project || !m_groups[type])
        return;
    const CDvdProjObj* current = project->GetCurrent(type);
    HTREEITEM currentItem = nullptr;
    for (HTREEITEM child = GetChildItem(m_groups[type]); child; child = GetNextSiblingItem(child)) {
        CDvdProjObj* object = ObjectOf(child);
        if (!object)
            continue;
        SetItemText(child, object->GetName());
        SetItemState(child, object == current ? TVIS_BOLD : 0, TVIS_BOLD);
        if (object == current)
            currentItem = child;
    }
    if (currentItem)
        SelectQuietly(currentItem);
}

void CWndProjTree::OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter)
{
    if (sender == this)
        return;
    Update(hint, parameter);
}

void CWndProjTree::OnSelChanged(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    if (!m_notifySelection)
        return;
    HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(notify)->itemNew.hItem;
    CDvdProject* project = Project();
    if (!item || IsGroup(item) || !project)
        return;
    if (item == m_root) {
        CGlobal::Instance().SetCurrentObject(project->GetProjectTag());
        return;
    }
    CDvdProjObj* object = ObjectOf(item);
    const int type = CDvdProject::GetObjectType(object);
    if (type < 0)
        return;
    HTREEITEM parent = GetParentItem(item);
    for (HTREEITEM sibling = GetChildItem(parent); sibling; sibling = GetNextSiblingItem(sibling))
        SetItemState(sibling, sibling == item ? TVIS_BOLD : 0, TVIS_BOLD);
    project->SetCurrent(type, object);
    CGlobal::Instance().NotifyChange(this, HintsOf(type).selected, project->GetObjectIndex(type, object));
}

void CWndProjTree::OnRename()
{
    HTREEITEM item = GetSelectedItem();
    if (item && !IsGroup(item))
        EditLabel(item);
}

void CWndProjTree::OnBeginLabelEdit(NMHDR* notify, LRESULT* result)
{
    // Non-zero refuses the edit: groups keep their names.
    *result = IsGroup(reinterpret_cast<NMTVDISPINFO*>(notify)->item.hItem) ? 1 : 0;
}

void CWndProjTree::OnEndLabelEdit(NMHDR* notify, LRESULT* result)
{
    // The item shows the trimmed name already; the control must not take the
    // typed text over.
    *result = 0;
    const TVITEM& edited = reinterpret_cast<NMTVDISPINFO*>(notify)->item;
    if (!edited.pszText || IsGroup(edited.hItem))
        return;
    CString text(edited.pszText);
    text.Trim();
    CDvdProjObj* object = ObjectOf(edited.hItem);
    if (text.IsEmpty() || !object || CString(object->GetName()) == text)
        return;
    SetItemText(edited.hItem, text);
    object->SetName(text);
    // The change reads as the editor header's rename does: the object's
    // kind and its index, so each list renames that entry.
    UINT hint = ChangeHint::PROJECT_RENAMED;
    LPARAM index = 0;
    const int type = CDvdProject::GetObjectType(object);
    if (CDvdProject* project = Project(); type >= 0 && project) {
        hint = HintsOf(type).renamed;
        index = project->GetObjectIndex(type, object);
    }
    CGlobal::Instance().NotifyChange(this, hint, index);
}

void CWndProjTree::DeleteSelected()
{
    // A name typed for the object and not yet taken is its own undo step
    // first: the delete undone gives the object back as last seen.
    CGlobal::Instance().CommitPendingEdit();
    CDvdProject* project = Project();
    CDvdProjObj* object = ObjectOf(GetSelectedItem());
    const int type = CDvdProject::GetObjectType(object);
    if (!project || type < 0)
        return;  // the root and the groups stay
    const int index = project->GetObjectIndex(type, object);
    project->DeleteObject(type, object);
    const UINT hint = HintsOf(type).removed;
    Update(hint, index);
    CGlobal::Instance().NotifyChange(this, hint, index);
}

void CWndProjTree::OnKeyDown(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    if (reinterpret_cast<NMTVKEYDOWN*>(notify)->wVKey == VK_DELETE)
        DeleteSelected();
}

void CWndProjTree::OnEditCopy()
{
    CopyProjObj(ObjectOf(GetSelectedItem()));
}

void CWndProjTree::OnEditCut()
{
    if (CDvdProject::GetObjectType(ObjectOf(GetSelectedItem())) < 0)
        return;
    CGlobal::Instance().CommitPendingEdit();  // the copy holds what was typed
    CopyProjObj(ObjectOf(GetSelectedItem()), true);
    DeleteSelected();
}

void CWndProjTree::OnEditPaste()
{
    PasteProjObj();
}

void CWndProjTree::OnUpdateEditCopy(CCmdUI* state)
{
    state->Enable(CDvdProject::GetObjectType(ObjectOf(GetSelectedItem())) >= 0);
}

void CWndProjTree::OnUpdateEditPaste(CCmdUI* state)
{
    state->Enable(CanPasteProjObj());
}

void CWndProjTree::OnRightClick(NMHDR*, LRESULT* result)
{
    *result = 1;
    POINT screen;
    ::GetCursorPos(&screen);
    POINT client = screen;
    ScreenToClient(&client);
    HTREEITEM item = HitTest(client);
    if (item)
        ShowContextMenu(item, screen);
}

void CWndProjTree::OnContextMenu(CWnd*, CPoint screen)
{
    POINT at{screen.x, screen.y};
    HTREEITEM item = nullptr;
    if (screen.x == -1 && screen.y == -1) {
        // The menu key or Shift+F10: the menu opens under the selected item's text.
        item = GetSelectedItem();
        RECT rect;
        if (!item || !EnsureVisible(item) || !GetItemRect(item, &rect, TRUE))
            return;
        at = POINT{rect.left, rect.bottom};
        ClientToScreen(&at);
    } else {
        POINT client = at;
        ScreenToClient(&client);
        item = HitTest(client);
    }
    if (item)
        ShowContextMenu(item, at);
}

void CWndProjTree::ShowContextMenu(HTREEITEM item, POINT screen)
{
    m_rightClicked = item;
    SelectItem(item);
    for (int type = 0; type < 3; ++type) {
        if (item == m_groups[type]) {
            m_popup.ShowMenu(HintsOf(type).groupMenu, screen.x, screen.y);
            return;
        }
    }
    m_popup.ShowObjectMenu(ObjectOf(item), screen.x, screen.y);
}

BOOL CWndProjTree::CanDrag(HTREEITEM item)
{
    return item && item != m_root && !IsGroup(item);
}

HTREEITEM CWndProjTree::CanDropOn(HTREEITEM item, int flag)
{
    HTREEITEM target = CCtrlDragTree::CanDropOn(item, flag);
    if (!target)
        return nullptr;
    const CDvdProjObj* dragged = ObjectOf(m_dragged);
    const CDvdProjObj* over = ObjectOf(target);
    const int type = CDvdProject::GetObjectType(dragged);
    if (!dragged || !over || type < 0 || type != CDvdProject::GetObjectType(over))
        return nullptr;
    return target;
}

void CWndProjTree::DropItem(HTREEITEM dragged, HTREEITEM target, int)
{
    CDvdProject* project = Project();
    CDvdProjObj* object = ObjectOf(dragged);
    const int type = CDvdProject::GetObjectType(object);
    if (!project || type < 0 || !target)
        return;
    HTREEITEM group = GetParentItem(dragged);
    // Removing the dragged item selects a neighbour by itself: quietly, or
    // the neighbour would become current behind the move and the editors
    // would show it under the moved object's name.
    const int before = m_notifySelection;
    m_notifySelection = 0;
    HTREEITEM copy = CopyBranch(dragged, group, target, TRUE);
    if (copy)
        DeleteItem(dragged);
    m_notifySelection = before;
    if (!copy)
        return;
    SelectQuietly(copy);
    int position = 0;
    for (HTREEITEM child = GetChildItem(group); child && child != copy; child = GetNextSiblingItem(child))
        ++position;
    project->MoveObject(type, object, position);
    CGlobal::Instance().NotifyChange(this, HintsOf(type).moved, position,
                                     CLangModule::Get().LoadString(HintsOf(type).moveStep));
    // The tree shows the moved object chosen: so do the editors and the properties.
    if (project->GetCurrent(type) != object) {
        project->SetCurrent(type, object);
        RefreshGroup(type);
        CGlobal::Instance().NotifyChange(this, HintsOf(type).selected, position);
    }
}

bool CWndProjTree::EditsName() const
{
    QWidget* focus = QApplication::focusWidget();
    WinHost* host = WinHost::FromWnd(this);
    return host && focus && focus != host->Widget() && host->Widget()->isAncestorOf(focus);
}

LRESULT CWndProjTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A name typed in place and not yet taken is the edit in progress: it is
    // taken as Enter takes it, before the command that asked goes on.
    if (message == CGlobal::WM_COMMIT_EDIT() && EditsName()) {
        SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
        return 1;
    }
    return CCtrlDragTree::WindowProc(message, wParam, lParam);
}

BOOL CWndProjTree::PreTranslateMessage(MSG* msg)
{
    // Escape during a drag ends the drag (the base stops it), before it is
    // taken as the tree's own key below.
    if (IsDragging() && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return CCtrlDragTree::PreTranslateMessage(msg);
    // Delete, Escape and, while a name is edited, Enter belong to the tree or
    // its label editor, not to the frame's accelerators.
    if (msg->message == WM_KEYDOWN && !m_forwardingKey) {
        QWidget* focus = QApplication::focusWidget();
        const bool editing = EditsName();
        const bool ours = msg->wParam == VK_DELETE || msg->wParam == VK_ESCAPE || (msg->wParam == VK_RETURN && editing);
        if (ours) {
            if (editing) {
                static const int keys[] = {Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Return};
                const int key = msg->wParam == VK_DELETE ? keys[0] : msg->wParam == VK_ESCAPE ? keys[1] : keys[2];
                m_forwardingKey = true;
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(focus, &press);
                m_forwardingKey = false;
            } else {
                SendMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
            }
            return TRUE;
        }
    }
    return CCtrlDragTree::PreTranslateMessage(msg);
}
