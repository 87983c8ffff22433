#pragma once
// CWndProjTree: the tree of the open project in its pane. The disc at the
// root, under it the menus, tracks and play lists groups, under each the
// objects of that kind in project order, the current one of each kind in
// bold. Selecting an object makes it current everywhere; objects are renamed
// in place (command 32979), deleted with Delete, copied, cut and pasted,
// reordered in their group by dragging, and each item has its context menu.
// The disc's menu carries the first-play submenu.
//
// The tree is the listener in CGlobal slot 0 while its window exists and
// keeps itself in step with the change hints of the kinds it shows. While
// it selects an item itself, no selection is reported.

#include "core/state/CGlobalBinding.h"
#include "platform/win/WinResources.h"
#include "ui/controls/CCtrlDragTree.h"
#include "ui/editors/CWndProjObjPopup.h"

#include <cstdint>
#include <vector>

class CDvdProject;
class CDvdProjObj;

/// The tree's item popup: the router of its context menus' commands, which
/// adds the first-play submenu to the disc's menu and handles its ids.
class CWndProjTreePopup : public CWndProjObjPopup {
public:
    static constexpr UINT ID_FIRST_TARGET = 8193;
    static constexpr UINT ID_TARGET_HEADING = 8192;

    void OnPopupMenu(CDvdProjObj* object, int x, int y, CExtPopupMenuWnd* menu) override;
    /// Ids 8193 .. 8193 + the number of targets (the last: none) set the
    /// project's first play; true for them.
    BOOL HandlesCommand(UINT id) override;
    /// False for the heading 8192.
    BOOL IsCommandEnabled(UINT id) override;

    const std::vector<CObject*>& GetTargets() const { return m_targets; }

private:
    std::vector<CObject*> m_targets;  // not owned; the last first-play submenu's
};

class CWndProjTree : public CCtrlDragTree, public CProjectListener {
public:
    // Images of the image list, in order.
    enum Image : int { IMG_DISC, IMG_MENUS, IMG_MENU, IMG_TRACKS, IMG_TRACK, IMG_PLAYLISTS, IMG_PLAYLIST };
    static constexpr UINT ID_RENAME = 32979;
    static constexpr UINT ID_EDIT_COPY = 57634;
    static constexpr UINT ID_EDIT_CUT = 57635;
    static constexpr UINT ID_EDIT_PASTE = 57637;
    static constexpr int kListenerSlot = 0;

    CWndProjTree();
    ~CWndProjTree() override;

    /// Rebuilds (ChangeHint::REFRESH) or patches the tree for a change hint.
    void Update(UINT hint, LPARAM parameter);

    void OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter) override;

    BOOL CanDrag(HTREEITEM item) override;
    HTREEITEM CanDropOn(HTREEITEM item, int flag) override;
    /// Moves the dragged object after the target in its group.
    void DropItem(HTREEITEM dragged, HTREEITEM target, int after) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    /// CGlobal::WM_COMMIT_EDIT: a name being typed in place is taken (as
    /// Enter takes it) and the answer is 1; otherwise the message goes on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    HTREEITEM GetRootItemOfProject() const { return m_root; }
    HTREEITEM GetGroupItem(int type) const { return type >= 0 && type < 3 ? m_groups[type] : nullptr; }
    CWndProjTreePopup& GetPopup() { return m_popup; }
    CImageList& GetImages() { return m_images; }
    /// The project object an item stands for, found by the identity the item
    /// keeps (the project for the root), or null.
    CDvdProjObj* ObjectOf(HTREEITEM item) const;

    /// Selects the item and shows its context menu at the screen point.
    void ShowContextMenu(HTREEITEM item, POINT screen);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnRename();
    /// Deletes the selected item's object (the Delete key).
    void DeleteSelected();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnUpdateEditCopy(CCmdUI* state);
    void OnUpdateEditPaste(CCmdUI* state);
    void OnSelChanged(NMHDR* notify, LRESULT* result);
    void OnBeginLabelEdit(NMHDR* notify, LRESULT* result);
    void OnEndLabelEdit(NMHDR* notify, LRESULT* result);
    void OnKeyDown(NMHDR* notify, LRESULT* result);
    void OnRightClick(NMHDR* notify, LRESULT* result);
    /// From the keyboard (the point -1, -1): the selected item's menu, at the item.
    void OnContextMenu(CWnd* wnd, CPoint screen);

    bool IsGroup(HTREEITEM item) const;
    /// True while the focus is in the label editor of an item.
    bool EditsName() const;
    /// The group item of a project type (0 menus, 1 tracks, 2 play lists).
    HTREEITEM InsertObject(int type, CDvdProjObj* object, HTREEITEM after);
    /// Object texts and bold marks of one group; selects the current one
    /// without reporting it.
    void RefreshGroup(int type);
    void SelectQuietly(HTREEITEM item);
    /// The item of the object the properties show (CGlobal's current
    /// object): the root for the project, a menu, track or play list by its
    /// identity; null for any other object.
    HTREEITEM ShownItem() const;
    static CDvdProject* Project();

    HTREEITEM m_groups[3] = {};
    HTREEITEM m_root = nullptr;
    HTREEITEM m_rightClicked = nullptr;
    int m_notifySelection = 1;
    // The object chosen when a refresh took it away (an undo of its adding):
    // chosen again when a later refresh brings it back, unless the user has
    // chosen another item meanwhile. Type -1: none.
    int m_goneType = -1;
    std::uint64_t m_goneIdentity = 0;
    CImageList m_images;
    CWndProjTreePopup m_popup;
    bool m_forwardingKey = false;

    DECLARE_MESSAGE_MAP()
};
