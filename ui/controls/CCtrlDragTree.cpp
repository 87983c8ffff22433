#include "ui/controls/CCtrlDragTree.h"

#include "platform/msg/MsgCore.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinUser.h"

#include <array>

BEGIN_MESSAGE_MAP(CCtrlDragTree, CTreeCtrl)
    ON_NOTIFY_REFLECT_EX(TVN_BEGINDRAGW, OnBeginDrag)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CCtrlDragTree::~CCtrlDragTree()
{
    delete m_dragImage;
}

void CCtrlDragTree::SelectDropTarget(HTREEITEM item)
{
    SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));
}

BOOL CCtrlDragTree::CanDrag(HTREEITEM)
{
    return TRUE;
}

bool CCtrlDragTree::IsBelow(HTREEITEM item, HTREEITEM ancestor) const
{
    for (HTREEITEM walk = item; walk; walk = GetParentItem(walk))
        if (walk == ancestor)
            return true;
    return false;
}

HTREEITEM CCtrlDragTree::CanDropOn(HTREEITEM item, int)
{
    if (!item || IsBelow(item, m_dragged))
        return nullptr;
    return item;
}

HTREEITEM CCtrlDragTree::InsertItemCopy(HTREEITEM source, HTREEITEM parent, HTREEITEM anchor, BOOL after)
{
    std::array<TCHAR, 1024> text{};
    TVITEM item;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    item.hItem = source;
    item.pszText = text.data();
    item.cchTextMax = int(text.size());
    item.stateMask = TVIS_STATEIMAGEMASK;
    if (!GetItem(&item))
        return nullptr;
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    if (after) {
        insert.hInsertAfter = anchor;
    } else {
        HTREEITEM previous = anchor ? GetNextItem(anchor, TVGN_PREVIOUS) : nullptr;
        insert.hInsertAfter = previous ? previous : TVI_FIRST;
    }
    const CString fullText = GetItemText(source);  // never cut to the buffer
    insert.item = item;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    insert.item.pszText = const_cast<LPTSTR>(fullText.GetString());
    insert.item.state = item.state & TVIS_STATEIMAGEMASK;
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    return InsertItem(&insert);
}

HTREEITEM CCtrlDragTree::CopyBranch(HTREEITEM source, HTREEITEM parent, HTREEITEM anchor, BOOL after)
{
    HTREEITEM copy = InsertItemCopy(source, parent, anchor, after);
    if (!copy)
        return nullptr;
    for (HTREEITEM child = GetChildItem(source); child; child = GetNextSiblingItem(child))
        CopyBranch(child, copy, TVI_LAST, TRUE);
    return copy;
}

void CCtrlDragTree::DropItem(HTREEITEM dragged, HTREEITEM target, int)
{
    Expand(target, TVE_EXPAND);
    HTREEITEM copy = CopyBranch(dragged, target, TVI_LAST, TRUE);
    DeleteItem(dragged);
    SelectItem(copy);
}

void CCtrlDragTree::OnLButtonDown(UINT, CPoint)
{
    SetFocus();
    m_lastButtonDown = GetTickCount();
    Default();
}

BOOL CCtrlDragTree::OnBeginDrag(NMHDR* notify, LRESULT* result)
{
    if (GetTickCount() - m_lastButtonDown < 80)
        return TRUE;
    *result = 0;
    const auto* tree = reinterpret_cast<const NMTREEVIEW*>(notify);
    HTREEITEM item = tree->itemNew.hItem;
    if (!CanDrag(item))
        return TRUE;
    m_dragged = item;
    m_target = nullptr;
    m_dragImage = CreateDragImage(item);
    if (!m_dragImage)
        return TRUE;
    m_dragging = 1;
    POINT hot{8, 8};
    const POINT drag = tree->ptDrag;
    // The picture is the item's label as drawn (CreateDragImage): held where
    // the pointer took it, it lies over the item's own place.
    RECT label;
    if (HTREEITEM under = HitTest(drag); under && GetItemRect(under, &label, TRUE)) {
        hot.x = drag.x - label.left;
        hot.y = drag.y - label.top;
    }
    m_dragImage->BeginDrag(0, hot);
    CImageList::DragEnter(this, drag);
    SetCapture();
    m_ticks = 0;
    m_timer = SetTimer(kScrollTimer, 75);
    return TRUE;
}

bool CCtrlDragTree::IsInside(POINT point) const
{
    RECT client;
    GetClientRect(&client);
    return point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
}

void CCtrlDragTree::OnMouseMove(UINT, CPoint point)
{
    if (m_dragging) {
        CImageList::DragMove(point);
        CImageList::DragShowNolock(FALSE);
        if (!IsInside(point)) {
            // Outside the tree nothing is offered: a release there drops
            // nothing, so no item stays highlighted as if it would.
            m_target = nullptr;
            SelectDropTarget(nullptr);
            CImageList::DragShowNolock(TRUE);
            Default();
            return;
        }
        HTREEITEM hit = HitTest(point);
        HTREEITEM offered = hit ? CanDropOn(hit, 0) : CanDropOn(m_target, 1);
        if (offered) {
            m_target = offered;
            SelectDropTarget(offered);
            RECT text;
            m_before = GetItemRect(offered, &text, TRUE) && (text.top + text.bottom) / 2 >= point.y ? 1 : 0;
        }
        CImageList::DragShowNolock(TRUE);
    }
    Default();
}

void CCtrlDragTree::OnTimer(UINT_PTR id)
{
    if (!m_dragging || id != kScrollTimer) {
        Default();
        return;
    }
    ++m_ticks;
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CImageList::DragMove(cursor);
    RECT client;
    GetClientRect(&client);
    // The tree scrolls for a pointer beside its top or bottom edge, not for
    // one over another window left or right of it; the edge item becomes the
    // target only while the pointer is inside the tree.
    if (cursor.x < client.left || cursor.x >= client.right) {
        Default();
        return;
    }
    const bool inside = IsInside(cursor);
    const auto every = [](int distance) {
        const int step = distance / 20;
        return step < 6 ? 6 - step : 1;
    };
    if (cursor.y < client.top + 10) {
        if (m_ticks % every(client.top + 10 - cursor.y) == 0) {
            CImageList::DragShowNolock(FALSE);
            SendMessage(WM_VSCROLL, SB_LINEUP, 0);
            m_target = inside ? CanDropOn(GetNextItem(nullptr, TVGN_FIRSTVISIBLE), cursor.y < 1) : nullptr;
            SelectDropTarget(m_target);
            CImageList::DragShowNolock(TRUE);
        }
    } else if (cursor.y > client.bottom - 10) {
        if (m_ticks % every(cursor.y - (client.bottom - 10)) == 0) {
            CImageList::DragShowNolock(FALSE);
            SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
            HTREEITEM last = GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
            for (UINT i = 1; last && i < GetVisibleCount(); ++i) {
                HTREEITEM next = GetNextItem(last, TVGN_NEXTVISIBLE);
                if (!next)
                    break;
                last = next;
            }
            if (!inside) {
                m_target = nullptr;
                SelectDropTarget(nullptr);
            } else if (HTREEITEM offered = CanDropOn(last, cursor.y >= client.bottom)) {
                SelectDropTarget(offered);
                m_target = offered;
            }
            CImageList::DragShowNolock(TRUE);
        }
    }
    Default();
}

void CCtrlDragTree::StopDrag()
{
    m_dragging = 0;
    if (m_timer)
        KillTimer(kScrollTimer);
    m_timer = 0;
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    ReleaseCapture();
    delete m_dragImage;
    m_dragImage = nullptr;
    SelectDropTarget(nullptr);
}

void CCtrlDragTree::OnLButtonUp(UINT, CPoint point)
{
    Default();
    if (!m_dragging)
        return;
    StopDrag();
    // A release over another window (the menu canvas beside the tree) is no
    // drop: the drag carries nothing another window could take.
    if (!IsInside(point))
        return;
    if (!m_target && !m_allowDropOnNothing)
        return;
    if (m_target && IsBelow(m_target, m_dragged))
        return;
    DropItem(m_dragged, m_target, !m_before);
    m_dragged = nullptr;
    m_target = nullptr;
}

BOOL CCtrlDragTree::PreTranslateMessage(MSG* msg)
{
    if (m_dragging && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        StopDrag();
        return TRUE;
    }
    return CTreeCtrl::PreTranslateMessage(msg);
}
