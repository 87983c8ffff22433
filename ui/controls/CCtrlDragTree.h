#pragma once
// CCtrlDragTree: a tree whose items the user drags inside the tree. A drag
// image follows the mouse, the item under it is highlighted as the target,
// the tree scrolls near its top and bottom edges, Esc cancels, and the
// release asks DropItem to perform the drop (the base moves the branch under
// the target). The drag stays in the tree and carries no payload: released
// outside the tree it drops nothing, and no item is the target while the
// pointer is outside.

#include "platform/win/CTreeCtrl.h"
#include "platform/win/WinMsgMap.h"

class CImageList;

class CCtrlDragTree : public CTreeCtrl {
public:
    static constexpr UINT_PTR kScrollTimer = 1;

    CCtrlDragTree() = default;
    ~CCtrlDragTree() override;

    virtual BOOL CanDrag(HTREEITEM item);
    /// The item that becomes the drop target for the item under the pointer,
    /// or null: not the dragged item nor anything below it.
    virtual HTREEITEM CanDropOn(HTREEITEM item, int flag);
    /// Moves the dragged branch as the target's last child and selects it.
    virtual void DropItem(HTREEITEM dragged, HTREEITEM target, int after);

    HTREEITEM InsertItemCopy(HTREEITEM source, HTREEITEM parent, HTREEITEM anchor, BOOL after);
    HTREEITEM CopyBranch(HTREEITEM source, HTREEITEM parent, HTREEITEM anchor, BOOL after);
    BOOL PreTranslateMessage(MSG* msg) override;

    bool IsDragging() const { return m_dragging != 0; }
    HTREEITEM GetDropTarget() const { return m_target; }

    int m_allowDropOnNothing = 0;

protected:
    BOOL OnBeginDrag(NMHDR* notify, LRESULT* result);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    void StopDrag();
    /// Drop-highlights item (null: none).
    void SelectDropTarget(HTREEITEM item);
    bool IsBelow(HTREEITEM item, HTREEITEM ancestor) const;
    /// Whether the client point lies inside the tree's client area.
    bool IsInside(POINT point) const;

    CImageList* m_dragImage = nullptr;  // owned during a drag
    int m_dragging = 0;
    HTREEITEM m_dragged = nullptr;
    HTREEITEM m_target = nullptr;
    DWORD m_lastButtonDown = 0;
    UINT_PTR m_timer = 0;
    int m_ticks = 0;
    int m_before = 0;

    DECLARE_MESSAGE_MAP()
};
