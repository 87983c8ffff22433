/*
 * Adapts a menu item to the canvas object interface. Handle queries go straight to the item, while
 * body hits use the cached rectangle, so code that changes the item's bounds elsewhere must call
 * SyncRect. Without an item the object has no handles and its rectangle stays as it was.
 */
#include "ui/editors/CCanvasMenuObj.h"

#include "model/menus/CDvdMenuObj.h"

CCanvasMenuObj::CCanvasMenuObj(CCanvasModel* model, CDvdMenuObj* item) : CCanvasObj(model), m_pItem(item)
{
    SyncRect();
}

RECT CCanvasMenuObj::GetRect(double zoom) const
{
    RECT r;
    CCanvasObj::GetRect(&r, zoom);
    return r;
}

void CCanvasMenuObj::SyncRect()
{
    if (m_pItem)
        m_rect = m_pItem->GetBounds();
}

void CCanvasMenuObj::MoveBy(SIZE offset, BOOL)
{
    if (m_pItem)
        m_pItem->Offset(offset.cx, offset.cy);
    m_rect.OffsetRect(offset.cx, offset.cy);
}

int CCanvasMenuObj::GetHandleCount()
{
    return m_pItem ? m_pItem->GetHandleCount() : 0;
}

BOOL CCanvasMenuObj::GetHandlePoint(int handle, POINT* point)
{
    return m_pItem && m_pItem->GetHandlePoint(handle, point) ? TRUE : FALSE;
}

BOOL CCanvasMenuObj::GetHandleRect(int handle, RECT* rect)
{
    return m_pItem && m_pItem->GetHandleRect(handle, rect) ? TRUE : FALSE;
}

int CCanvasMenuObj::GetHandleCursor(int handle)
{
    return m_pItem ? m_pItem->GetHandleCursor(handle) : 0;
}

void CCanvasMenuObj::MoveHandle(int handle, int x, int y)
{
    if (!m_pItem)
        return;
    // The item decides what the drag does to its bounds, so they are read back instead of computed
    // here.
    m_pItem->MoveHandle(handle, x, y);
    SyncRect();
}

BOOL CCanvasMenuObj::SupportsTool(int)
{
    return TRUE;
}

int CCanvasMenuObj::HitTest(int x, int y, BOOL handles, double)
{
    // The result is 1 for the body, or else the number of the first handle hit, counted from 1; 0
    // means a miss.
    if (!handles)
        return m_rect.PtInRect(POINT{x, y}) ? 1 : 0;
    const int count = GetHandleCount();
    for (int handle = 1; handle <= count; ++handle) {
        RECT r;
        if (GetHandleRect(handle, &r) && CRect(r).PtInRect(POINT{x, y}))
            return handle;
    }
    return 0;
}
